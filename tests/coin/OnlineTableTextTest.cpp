/*
 * Checks that an online table can be kept as text and rebuilt at any of the steps taken here
 * without a seat or the lobby noticing. The tests drive OnlineTable directly, without the service,
 * and pass the time into its calls. After a step, RoundTrip writes the table out, reads it back,
 * compares the two and goes on with the rebuilt one, so an error in the text also spoils the play
 * that follows. Coins are not in that chain: they stay in the accounts, which are handed to the
 * table when it is built or read back.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <string>

#include "coin/CoinAccounts.h"
#include "coin/CoinRules.h"
#include "coin/OnlineTable.h"
#include "coin/SqliteCoinStore.h"

namespace SorrelDesktop::Coin::Testing {
namespace {

// Given to the store and returned by the accounts' clock, so their time stands still while the
// table's own now moves on.
constexpr std::int64_t March1 = 1709251200;

class OnlineTableTextTest : public ::testing::Test {
  public:
    void SetUp() override {
        // Random numbers in the name keep test processes running side by side out of each other's
        // database.
        std::random_device device;
        dir = std::filesystem::temp_directory_path() /
              ("sorrel-table-text-" + std::to_string(device()) + "-" + std::to_string(device()));
        std::filesystem::create_directories(dir);
        accounts = std::make_unique<CoinAccounts>(
            std::make_unique<SqliteCoinStore>((dir / "coins.sqlite").string(), March1),
            [] { return March1; });
    }
    void TearDown() override {
        // The accounts own the store, so they go first: where an open file cannot be deleted, the
        // directory would otherwise stay behind. The error code keeps a failed removal from
        // throwing.
        accounts.reset();
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }

    // Replaces the table by the one its text gives back, which must look the
    // same to every seat and to the lobby.
    void RoundTrip(std::optional<OnlineTable>& table, double now) {
        OnlineTable back = OnlineTable::FromText(table->Text(), *accounts);
        EXPECT_EQ(back.Text(), table->Text());
        EXPECT_EQ(back.Listing(), table->Listing());
        EXPECT_EQ(back.DueAt(), table->DueAt());
        EXPECT_EQ(back.Playing(), table->Playing());
        for (int seat = 0; seat < 3; ++seat) {
            EXPECT_EQ(back.Events(seat, 0), table->Events(seat, 0));
            EXPECT_EQ(back.InRound(seat), table->InRound(seat));
            // State is asked for only when the seat is in a round; before the deal there is
            // nothing to compare.
            if (table->InRound(seat)) {
                EXPECT_EQ(back.State(seat, now), table->State(seat, now));
            }
        }
        table.reset();
        // emplace builds the table in place from back, so it needs move construction but no
        // assignment. By then the comparisons with the old table are done.
        table.emplace(std::move(back));
    }

    // Three seated and a round dealt, its preview over, kept as text throughout.
    std::optional<OnlineTable> Dealt(double& now) {
        std::optional<OnlineTable> table;
        table.emplace(1, *accounts, 30);
        RoundTrip(table, now);
        // With nobody seated there is no silent seat to release and no turn to end, so no work is
        // due.
        EXPECT_EQ(table->DueAt(), OnlineTable::Never);
        for (const char* account : {"a", "b", "c"}) {
            EXPECT_GE(table->Sit(account, std::string("玩家") + account, now), 0);
            RoundTrip(table, now);
        }
        // Outside a round the next work is freeing a silent seat; once the round starts, the end
        // of the preview takes its place.
        EXPECT_EQ(table->DueAt(), now + OnlineTable::SilentSeconds);
        EXPECT_EQ(table->Start(now, 7), "");
        RoundTrip(table, now);
        EXPECT_EQ(table->DueAt(), now + OnlineTable::PreviewSeconds);
        now = table->DueAt();
        table->Advance(now);
        RoundTrip(table, now);
        // The 30 is the turn length given to the constructor, which has to survive the text as
        // well.
        EXPECT_EQ(table->DueAt(), now + 30);
        return table;
    }

    // The seat that took the landlord's part by bidding 3.
    int BidThree(std::optional<OnlineTable>& table, double now) {
        for (int seat = 0; seat < 3; ++seat) {
            // Move answers with a message when it refuses and with nothing when it accepts, so
            // trying the seats in turn finds the one whose bid it is.
            if (table->Move(seat, OnlineAction{"bid", 3, {}}, now).empty()) {
                RoundTrip(table, now);
                return seat;
            }
        }
        ADD_FAILURE() << "no seat could bid";
        return -1;
    }

    std::int64_t Coins(const std::string& account) { return accounts->Balance(account); }

    std::filesystem::path dir;
    std::unique_ptr<CoinAccounts> accounts;
};

TEST_F(OnlineTableTextTest, ARoundKeptAsTextAfterEveryStepPlaysToItsSettlement) {
    double now = 100;
    std::optional<OnlineTable> table = Dealt(now);
    const std::string roundId = table->RoundId();
    const int landlord = BidThree(table, now);
    ASSERT_GE(landlord, 0);

    // Every later turn runs out: timeouts, then the computer plays the seats.
    int steps = 0;
    while (table->Playing() && ++steps < 400) {
        // Jumping to the due moment makes Advance do work at each step. The step limit ends the
        // loop if the round stops making progress.
        now = table->DueAt();
        table->Advance(now);
        RoundTrip(table, now);
        if (steps == 5) {
            // Seat 0 reports back in the middle of the round, so the text must carry that change
            // too.
            table->Attend(0, now);
            RoundTrip(table, now);
        }
    }
    ASSERT_FALSE(table->Playing());
    EXPECT_EQ(accounts->RoundStatus(roundId), "settled");
    // Accounts a, b and c sat down in that order, so the seat is the offset of the letter: seat 1
    // is account b.
    const std::int64_t landlordCoins = Coins(std::string(1, static_cast<char>('a' + landlord)));
    EXPECT_NE(landlordCoins, CoinRules::StartingCoins);
    EXPECT_EQ(Coins("a") + Coins("b") + Coins("c"), 3 * CoinRules::StartingCoins);
    // Outside a round the next due work is the release of silent seats.
    EXPECT_EQ(table->DueAt(), now + OnlineTable::SilentSeconds);
    EXPECT_NE(table->Events(0, 0).find("\"kind\":\"finished\""), std::string::npos);
}

TEST_F(OnlineTableTextTest, ARoundEndedByALeaveStaysEndedInItsText) {
    struct Case {
        bool landlordKnown;
        std::string status;
        std::string reason;
    };
    for (const Case& c :
         {Case{true, "settled", "离席，按认输结算"}, Case{false, "abandoned", "离席，本局结束"}}) {
        SCOPED_TRACE(c.status);
        // The framework runs these once per test, so they are repeated by hand to give the second
        // case fresh balances. The previous pass's table is local to the loop and gone before its
        // accounts are.
        TearDown();
        SetUp();
        double now = 100;
        std::optional<OnlineTable> table = Dealt(now);
        const std::string roundId = table->RoundId();
        // Without a bid seat 0 leaves during the bidding, when there is no landlord and the round
        // is abandoned instead of settled.
        const int leaver = c.landlordKnown ? BidThree(table, now) : 0;
        table->Leave(leaver, now);
        RoundTrip(table, now);
        EXPECT_FALSE(table->Playing());
        EXPECT_EQ(accounts->RoundStatus(roundId), c.status);
        const std::string events = table->Events((leaver + 1) % 3, 0);
        EXPECT_NE(events.find(c.reason), std::string::npos) << events;
        const std::string leaverAccount(1, static_cast<char>('a' + leaver));
        // The leaver has lost coins exactly when the landlord was known.
        EXPECT_EQ(Coins(leaverAccount) < CoinRules::StartingCoins, c.landlordKnown);
        // The others can sit again and start afresh from the text.
        EXPECT_EQ(table->Sit("d", "", now), leaver);
        RoundTrip(table, now);
        EXPECT_EQ(table->Count(), 3);
    }
}

TEST_F(OnlineTableTextTest, TextItDidNotWriteIsAStoreError) {
    double now = 100;
    std::optional<OnlineTable> table = Dealt(now);
    ASSERT_GE(BidThree(table, now), 0);
    const std::string text = table->Text();
    // Changes the first match and leaves the rest as it was written, so a case has a single fault.
    // A pattern that is not found fails the test, which happens when the format changes.
    const auto replaced = [&](const std::string& from, const std::string& to) {
        const std::size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return text.substr(0, at) + to + text.substr(at + from.size());
    };
    // They run from text that is no JSON at all to small faults in a real one: another version, a
    // seat too many, a move the deal refuses, and 14 card counts where 15 are written.
    for (const std::string& bad : {
             std::string(),
             std::string("not json"),
             std::string("{}"),
             replaced("\"version\":1", "\"version\":2"),
             replaced("\"seats\":[", "\"seats\":[[],"),
             // A move the deal refuses: the same bid again.
             replaced("\"moves\":[",
                      "\"moves\":[{\"kind\":\"bid\",\"player\":3,\"value\":3,"
                      "\"cards\":[0,0,0,0,0,0,0,0,0,0,0,0,0,0,0]},"),
             replaced("\"cards\":[0,0,0,0,0,0,0,0,0,0,0,0,0,0,0]",
                      "\"cards\":[0,0,0,0,0,0,0,0,0,0,0,0,0,0]"),
         }) {
        // Starting at 0 is allowed for the empty text too, so the label can be cut without a
        // check.
        SCOPED_TRACE(bad.substr(0, 60));
        EXPECT_THROW(OnlineTable::FromText(bad, *accounts), CoinStoreError);
    }
}

}  // namespace
}  // namespace SorrelDesktop::Coin::Testing
