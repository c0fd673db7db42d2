/*
 * Drives the coin service in tests through the same request text and reply reader a client uses.
 * The fixture owns a fresh database, the clocks and the deal seeds, and passes requests straight
 * to the service's handler. Two player classes sit on top of it, one for rounds against the
 * computer and one for the online lobby. They build a request from the identifiers they last
 * received, send it through the fixture, check an accepted reply against the client's rules and
 * then store its state for the next request. A test must therefore take replies in order, or its
 * next request carries an old revision.
 */
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <string>

#include "coin/CoinService.h"
#include "coin/TestDatabase.h"
#include "doudizhu/controller/CoinRecords.h"
#include "doudizhu/controller/CoinReplyReader.h"
#include "doudizhu/controller/CoinReplyRules.h"
#include "doudizhu/controller/CoinRequestWriter.h"
#include "doudizhu/rules/DoudizhuGame.h"
#include "doudizhu/rules/DoudizhuStrategy.h"

namespace SorrelDesktop::Coin::Testing {

using Cards = DoudizhuGame::Cards;

// 2024-03-01 00:00:00 UTC, 08:00 in Beijing.
constexpr std::int64_t March1 = 1709251200;

// Copies up to the shorter of the two lengths; ranks the list does not reach stay 0 and surplus
// entries are dropped.
inline Cards ToCards(const std::vector<std::int32_t>& counts) {
    Cards cards{};
    for (std::size_t r = 0; r < cards.size() && r < counts.size(); ++r) {
        cards[r] = counts[r];
    }
    return cards;
}

// Sets every account's balance in a database file the service has closed.
inline void SetFileCoins(const std::filesystem::path& file, std::int64_t coins) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.string().c_str(), &db), SQLITE_OK);
    const std::string sql = "UPDATE accounts SET coins = " + std::to_string(coins);
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}

// What the client accepts: every ok reply must pass the table controller's
// own validation rules.
inline ::testing::AssertionResult AcceptedComputerReply(const CoinReply& reply) {
    if (!reply.ok) {
        return ::testing::AssertionFailure() << "failed: " << reply.message;
    }
    if (!CoinReplyRules::ValidCoinState(reply.game)) {
        return ::testing::AssertionFailure() << "state refused";
    }
    // The steps are checked together with the reply they follow, after the reply's own state has
    // passed.
    if (!CoinReplyRules::ValidComputerSteps(reply, reply.computerSteps)) {
        return ::testing::AssertionFailure() << "following steps refused";
    }
    return ::testing::AssertionSuccess();
}

// The online counterpart: an ok reply must pass the lobby rules, while a failed one is reported
// with the service's message.
inline ::testing::AssertionResult AcceptedOnlineReply(CoinReply reply) {
    if (!reply.ok) {
        return ::testing::AssertionFailure() << "failed: " << reply.message;
    }
    if (!CoinReplyRules::ValidLobby(reply)) {
        return ::testing::AssertionFailure() << "online reply refused";
    }
    return ::testing::AssertionSuccess();
}

// A service on a fresh database (a file, or a schema of the test database),
// with a wall clock and deal seeds the test sets.
class CoinTest : public ::testing::Test {
  public:
    void SetUp() override {
        std::random_device device;
        // Two random numbers in the name keep test processes that run at the same time out of each
        // other's folder.
        dir = std::filesystem::temp_directory_path() /
              ("sorrel-coin-" + std::to_string(device()) + "-" + std::to_string(device()));
        std::filesystem::create_directories(dir);
        Open();
    }

    void TearDown() override {
        // The service goes first so that its database is closed before the folder is removed.
        service.reset();
        std::error_code ignored;
        // The error_code form keeps a failed removal from throwing out of the teardown.
        std::filesystem::remove_all(dir, ignored);
    }

    CoinServiceOptions Options() {
        CoinServiceOptions options;
        options.databasePath = (dir / "coins.sqlite").string();
        // The lambdas read the fixture's members when called, so a test can move utc while the
        // service runs.
        options.utcSeconds = [this] { return utc; };
        // Deals take the seeds 1, 2, 3 and so on. The counter lives in the fixture, so a restarted
        // service continues the sequence instead of repeating deals.
        options.dealSeed = [this] { return seed++; };
        options.tableCount = 5;
        // With a test database present, the service opens its store there through this hook.
        if (database) {
            options.openStore = [this] { return database->OpenStore(); };
        }
        // Few playouts and time enough for them: the expert seats repeat their choices.
        options.expertSearch.playouts = 40;
        options.expertSearch.budgetMs = 60'000;
        return options;
    }

    // Every account's balance, while the service is closed.
    void SetCoins(std::int64_t coins) {
        if (database) {
            database->SetCoins(coins);
        } else {
            SetFileCoins(dir / "coins.sqlite", coins);
        }
    }

    void Open() { service = std::make_unique<CoinService>(Options()); }
    void Restart() {
        // The old service is destroyed before the new one opens the same database; calling Open
        // alone would build the second while the first still holds it.
        service.reset();
        Open();
    }

    // The single way to the service: Send and both player classes go through it, so a derived
    // fixture can override it to carry requests differently.
    virtual std::string Raw(const std::string& request, const CoinCaller& caller = {"local", ""}) {
        return service->Handle(caller, request, now);
    }

    CoinReply Send(const std::string& request, const CoinCaller& caller = {"local", ""}) {
        return CoinReplyReader::Read(Raw(request, caller));
    }

    std::filesystem::path dir;
    // Created with the fixture object, before SetUp opens the service. It is null unless the
    // Postgres test database is in use, and the other methods choose their path by that.
    std::unique_ptr<TestDatabase> database =
        TestDatabase::Postgres() ? std::make_unique<TestDatabase>() : nullptr;
    std::int64_t utc = March1;
    std::uint32_t seed = 1;
    // Handed to the service with each request and separate from utc; it stands still until a test
    // changes it.
    double now = 100;
    // Declared last so that it is destroyed before the members its option lambdas refer to.
    std::unique_ptr<CoinService> service;
};

// One player's side of rounds against the computer, kept the way the table
// controller keeps it: the round and revision last received, and the state
// after the last following step.
class ComputerPlayer {
  public:
    // Keeps a reference to the fixture, which must outlive the player.
    explicit ComputerPlayer(CoinTest& owner, CoinCaller who = {"local", ""})
        : test(owner), caller(std::move(who)) {}

    // Builds a request without sending it. Each call makes a new request id, so a test that
    // repeats a request must resend the same string, which lastRequest keeps. The level goes along
    // with "start" alone.
    std::string Request(const std::string& kind, int value = 0, const Cards& cards = {}) {
        lastRequest =
            CoinRequestWriter::Round(kind, CoinRequestWriter::NewRequestId(), roundId, revision,
                                     value, cards, kind == "start" ? level : std::string());
        return lastRequest;
    }

    // Sends and takes the reply as the client would.
    CoinReply Send(const std::string& request) {
        lastReply = test.Raw(request, caller);
        CoinReply reply = CoinReplyReader::Read(lastReply);
        // A refused reply leaves round, revision and state as they were, so the player can go on
        // from the last accepted one.
        if (reply.ok) {
            EXPECT_TRUE(AcceptedComputerReply(reply));
            Take(reply);
        }
        return reply;
    }

    CoinReply Act(const std::string& kind, int value = 0, const Cards& cards = {}) {
        return Send(Request(kind, value, cards));
    }

    // The player's own move by a plain policy: bid the lowest allowed value
    // when the hand is strong, always double, play what the computer would.
    CoinReply MyMove() { return Send(MyMoveRequest()); }

    std::string MyMoveRequest() {
        // Needs a state from an earlier accepted reply; calling this before a round has started
        // would dereference an empty optional.
        const CoinState& g = *state;
        if (g.phase == DoudizhuGame::BID) {
            // A scratch game holding just this hand and the current high bid lets the computer's
            // bidding rule decide for seat 0.
            DoudizhuGame probe(1);
            probe.hands[0] = ToCards(g.hand0);
            probe.highBid = g.highBid;
            return Request("bid", probe.aiBid(0));
        }
        if (g.phase == DoudizhuGame::DOUBLE) {
            return Request("double", 1);
        }
        // The target stays empty when there is nothing to beat, which tells the strategy that this
        // seat leads.
        std::optional<DoudizhuGame::Move> target;
        if (g.targetPlayer >= 0 && g.target) {
            target = DoudizhuGame::Move(ToCards(g.target->cards), g.target->type, g.target->high,
                                        g.target->span);
        }
        // The card counts are taken from all three hands, which the state of a computer round
        // carries.
        const std::array<int, 3> counts{DoudizhuGame::count(ToCards(g.hand0)),
                                        DoudizhuGame::count(ToCards(g.hand1)),
                                        DoudizhuGame::count(ToCards(g.hand2))};
        const Cards cards = DoudizhuStrategy::Choose(ToCards(g.hand0), target, g.targetPlayer, 0,
                                                     g.landlord, counts, ToCards(g.discarded));
        // An empty choice means the strategy found nothing to play, and the service expects that
        // as a pass.
        if (DoudizhuGame::count(cards) == 0) {
            return Request("pass");
        }
        return Request("play", 0, cards);
    }

    // Plays from the current state to the end of the round.
    void PlayToEnd() {
        // The limit turns a round that never finishes into a failed check below instead of an
        // endless loop.
        for (int guard = 0; guard < 400 && state->phase != DoudizhuGame::END; ++guard) {
            // Seat 0 is the player; on another seat's turn the "computer" request asks the service
            // to move.
            const CoinReply reply = state->turn == 0 ? MyMove() : Act("computer");
            ASSERT_TRUE(reply.ok) << reply.message;
        }
        ASSERT_EQ(state->phase, DoudizhuGame::END);
    }

    void Take(const CoinReply& reply) {
        roundId = reply.roundId;
        revision = reply.revision;
        state = reply.game;
        coins = reply.coins;
        // The steps come after the reply's own state and are applied in order, so the last one
        // wins: a reply at revision 5 with steps 6 and 7 leaves 7, which the next request must
        // name.
        if (reply.computerSteps) {
            for (const auto& step : *reply.computerSteps) {
                revision = step->revision;
                state = step->game;
                coins = step->coins;
                steps += 1;
            }
        }
    }

    CoinTest& test;
    CoinCaller caller;
    // How the computer seats play from the next "start" on ("": not said).
    std::string level;
    std::string roundId;
    int revision = 0;
    std::optional<CoinState> state;
    std::int64_t coins = 0;
    std::string lastRequest;
    std::string lastReply;
    int steps = 0;
};

// One player's side of the online lobby, kept the way the table controller
// keeps it: table, seat token, round, revision and the last event told.
class OnlinePlayer {
  public:
    OnlinePlayer(CoinTest& owner, CoinCaller who) : test(owner), caller(std::move(who)) {}

    CoinReply Send(const std::string& kind, int table = 0, const std::string& action = "") {
        // A table of 0 means the one the player is at. Seat token, round, revision and last event
        // come from the last reply taken.
        lastRequest = CoinRequestWriter::Online(kind, CoinRequestWriter::NewRequestId(),
                                                table > 0 ? table : tableId, seatToken, roundId,
                                                revision, afterEvent, action);
        CoinReply reply = CoinReplyReader::Read(test.Raw(lastRequest, caller));
        if (reply.ok) {
            EXPECT_TRUE(AcceptedOnlineReply(reply)) << caller.account << " " << kind;
            Take(reply, kind);
        }
        return reply;
    }

    CoinReply Move(const std::string& kind, int value = 0, const Cards& cards = {}) {
        return Send("online.move", 0, CoinRequestWriter::OnlineAction(kind, value, cards));
    }
    CoinReply Poll() { return Send("online.poll"); }

    // The move this player's own view suggests: the computer's choice.
    CoinReply MyMove(int bid = 0) {
        const CoinState& g = *state;
        if (g.phase == DoudizhuGame::BID) {
            // Bids the given value if it tops the high bid and otherwise sends 0: a 2 goes out
            // against 1, but becomes 0 against 2.
            return Move("bid", bid > g.highBid ? bid : 0);
        }
        if (g.phase == DoudizhuGame::DOUBLE) {
            return Move("double", 0);
        }
        std::optional<DoudizhuGame::Move> target;
        if (g.targetPlayer >= 0 && g.target) {
            target = DoudizhuGame::Move(ToCards(g.target->cards), g.target->type, g.target->high,
                                        g.target->span);
        }
        // The counts come from the remaining numbers instead of the other players' hands, so the
        // choice rests on what this player's view holds.
        const std::array<int, 3> counts{g.remaining[0], g.remaining[1], g.remaining[2]};
        const Cards cards = DoudizhuStrategy::Choose(ToCards(g.hand0), target, g.targetPlayer, 0,
                                                     g.landlord, counts, ToCards(g.discarded));
        return DoudizhuGame::count(cards) == 0 ? Move("pass") : Move("play", 0, cards);
    }

    void Take(const CoinReply& reply, const std::string& kind) {
        // A reply for the same table with a lower revision is dropped whole: holding 7, a late 6
        // must not bring back the old state. An equal revision is taken, since it can still bring
        // events.
        if (tableId > 0 && reply.tableId == tableId && reply.revision < revision) {
            return;
        }
        int told = afterEvent;
        // This must run before tableId is overwritten. Sitting down starts at 0, so the events in
        // that reply are heard; another change of table starts at the reply's last event and skips
        // what came before.
        if (reply.tableId != tableId) {
            told = kind == "online.sit" ? 0 : reply.eventSeq;
        }
        tableId = reply.tableId;
        seatToken = reply.seatToken;
        revision = reply.revision;
        roundId = reply.roundId;
        host = reply.host;
        seat = reply.seat;
        coins = reply.coins;
        state = reply.game;
        tables = reply.tables;
        for (const auto& event : reply.events) {
            // Replies may repeat events already told: with told at 4, events 3, 4 and 5 add just
            // 5.
            if (event && event->seq > told) {
                heard.push_back(*event);
            }
        }
        // Does not move back while the player stays at a table, and returns to 0 without one, as
        // event numbers are followed per table.
        afterEvent = tableId == 0 ? 0 : std::max(told, reply.eventSeq);
    }

    // Events told since the last call, as "kind:nickname" (reason for "finished").
    std::vector<std::string> Heard() {
        std::vector<std::string> out;
        for (const LobbyEvent& event : heard) {
            out.push_back(event.kind + ":" +
                          (event.kind == "finished" ? event.reason : event.nickname));
        }
        // Emptied after copying, so the next call reports newer events alone.
        heard.clear();
        return out;
    }

    CoinTest& test;
    CoinCaller caller;
    int tableId = 0;
    int seat = 0;
    bool host = false;
    std::string seatToken;
    std::string roundId;
    int revision = 0;
    int afterEvent = 0;
    std::int64_t coins = 0;
    // Empty until a reply brings a game, and emptied again by one without; MyMove needs it set.
    std::optional<CoinState> state;
    std::vector<std::optional<LobbyTable>> tables;
    std::vector<LobbyEvent> heard;
    std::string lastRequest;
};

}  // namespace SorrelDesktop::Coin::Testing
