/*
 * Checks which command words turn into a JSON request for the coin service and which are answered
 * or dropped locally. CoinTransport is replaced by a recorder, so nothing answers and the table
 * stays in its waiting state after a send. The tests then look at CoinBusy, PendingCoinRequest and
 * CoinRetry to see that one open request blocks the next, and that the game itself is left for the
 * service to change.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>

#include "TableFixture.h"

namespace SorrelDesktop::Testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::MatchesRegex;

// The dispatcher's side of a table backed by the coin service: what it sends
// and what it refuses before anything leaves. The round is set up on the game
// directly, as the service's states would leave it.
class CoinPathTest : public TableTest {
  protected:
    // The recorder is attached after Open and before the first word, so the list holds every send.
    // It is not emptied here, so a test that opens a second table clears it itself.
    void OpenWithTransport(std::int64_t seed) {
        Open(seed);
        table->CoinTransport = [this](const std::string& text) { sent.push_back(text); };
        Do("resume");
    }

    // Drives the game itself until the play starts, the player landlord or not.
    void ReachPlay(bool playerIsLandlord) {
        // Moving the game directly keeps the table's dispatcher out of it, so nothing is sent on
        // the way. The player bids 3 or refuses and never doubles. If all seats refuse, the loop
        // simply goes on with the new deal.
        game->start();
        while (game->phase != DoudizhuGame::PLAY) {
            if (game->turn != 0) {
                game->stepComputer();
            } else if (game->phase == DoudizhuGame::BID) {
                game->bid(0, playerIsLandlord ? 3 : 0);
            } else {
                game->chooseDouble(0, 0);
            }
        }
        // A landlord player leads and this loop does nothing; otherwise the computers play until
        // the player has a turn.
        while (game->turn != 0) {
            game->stepComputer();
        }
    }

    // The result is a regular expression because the request id differs each time, which is why
    // braces and brackets are escaped. The cards argument is fifteen counts, one for each rank.
    static std::string Request(const std::string& kind, int value, const std::string& cards) {
        return "\\{\"kind\":\"" + kind +
               "\",\"rulesVersion\":2,\"pipelineVersion\":2,\"requestId\":\"[0-9a-f]{32}\","
               "\"roundId\":\"\",\"revision\":0,\"value\":" +
               std::to_string(value) + ",\"cards\":\\[" + cards + "\\]\\}";
    }

    std::vector<std::string> sent;
};

const std::string Zeros = "0,0,0,0,0,0,0,0,0,0,0,0,0,0,0";

TEST_F(CoinPathTest, ConfirmAtTheStartAsksTheServiceAndThenWaits) {
    OpenWithTransport(1);
    const auto stops = speechStops;
    effects.clear();
    Do("confirm");
    ASSERT_EQ(sent.size(), 1U);
    EXPECT_THAT(sent[0], MatchesRegex(Request("start", 0, Zeros)));
    EXPECT_EQ(table->PendingCoinRequest, sent[0]);
    EXPECT_TRUE(table->CoinBusy);
    EXPECT_EQ(speechStops, stops + 1);
    EXPECT_THAT(effects, ElementsAre("click"));
    EXPECT_EQ(game->phase, DoudizhuGame::IDLE);  // the service deals

    spoken.clear();
    // While a request is open these words are dropped without a sound, and only "confirm" is told
    // to wait.
    for (const char* dropped : {"pass", "left", "group", "clear"}) {
        Do(dropped);
    }
    EXPECT_THAT(spoken, IsEmpty());
    Do("confirm");
    EXPECT_THAT(spoken, ElementsAre("正在同步牌局，请稍候。"));
    EXPECT_EQ(sent.size(), 1U);
}

TEST_F(CoinPathTest, PlayIsSentOnlyWhenTheSelectionCanBeatTheTable) {
    OpenWithTransport(2);
    ReachPlay(true);
    // With no play to beat, one lifted card is already a valid lead.
    ASSERT_FALSE(game->target);

    effects.clear();
    Do("confirm");  // nothing lifted
    EXPECT_EQ(Last(), "选牌无效或不能压过上一手，请重新选牌。");
    EXPECT_THAT(effects, ElementsAre("invalid"));
    EXPECT_THAT(sent, IsEmpty());

    Do("home");
    Do("up");
    const int rank = game->cursor;
    Do("confirm");
    ASSERT_EQ(sent.size(), 1U);
    std::string cards;
    // Builds the expected counts with a single 1 at the lifted rank, so rank 2 gives 0,0,1
    // followed by twelve zeros.
    for (int r = 0; r < 15; ++r) {
        cards += (r ? "," : "") + std::string(r == rank ? "1" : "0");
    }
    EXPECT_THAT(sent[0], MatchesRegex(Request("play", 0, cards)));
    EXPECT_EQ(game->selected[rank], 1);  // kept until the service answers

    // Browsing the hand still works while the reply is awaited.
    spoken.clear();
    Do("right");
    EXPECT_THAT(spoken, ElementsAre(game->currentCard()));
}

TEST_F(CoinPathTest, BidAndPassCarryTheirValuesAndCards) {
    OpenWithTransport(3);
    game->start();
    while (game->turn != 0) {
        Do("confirm");
        EXPECT_EQ(Last(), "还没轮到你。");
        game->stepComputer();
    }
    EXPECT_THAT(sent, IsEmpty());
    Do("left");  // the last option, 3
    Do("confirm");
    ASSERT_EQ(sent.size(), 1U);
    EXPECT_THAT(sent[0], MatchesRegex(Request("bid", 3, Zeros)));

    OpenWithTransport(4);
    sent.clear();
    ReachPlay(false);
    // A pass needs a play to answer, so the case only means something when a target exists.
    ASSERT_TRUE(game->target);
    Do("home");
    Do("up");  // a pass never carries lifted cards
    Do("pass");
    ASSERT_EQ(sent.size(), 1U);
    EXPECT_THAT(sent[0], MatchesRegex(Request("pass", 0, Zeros)));
}

TEST_F(CoinPathTest, AComputerSeatDueAsksTheServiceQuietly) {
    OpenWithTransport(5);
    game->start();
    // If the player opens, a refusal hands the turn to a computer seat.
    while (game->turn == 0) {
        game->bid(0, 0);
    }
    // The game was moved behind the table's back, so a word goes through the table before its due
    // time is read.
    Do("turn");
    ASSERT_DOUBLE_EQ(table->NextComputer, now + 0.8);
    const auto stops = speechStops;
    effects.clear();
    TickAt(now + 0.8);
    ASSERT_EQ(sent.size(), 1U);
    EXPECT_THAT(sent[0], MatchesRegex(Request("computer", 0, Zeros)));
    EXPECT_EQ(speechStops, stops);
    EXPECT_THAT(effects, IsEmpty());
    // With the due time cleared, later ticks do not ask for the same move again.
    EXPECT_EQ(table->NextComputer, TableController::Never);
}

TEST_F(CoinPathTest, AFailedRequestIsResentUnchangedByConfirmOnly) {
    OpenWithTransport(6);
    ReachPlay(true);
    // The failed state is set by hand. The text is deliberately shorter than a real request, so
    // finding it unchanged in the list shows that confirm resends the stored text and builds
    // nothing new.
    table->PendingCoinRequest = "{\"kind\":\"play\"}";
    table->CoinRetry = true;

    spoken.clear();
    Do("pass");
    Do("home");
    EXPECT_THAT(sent, IsEmpty());
    Do("right");  // the hand can still be browsed
    EXPECT_EQ(spoken.size(), 2U);

    Do("confirm");
    EXPECT_THAT(sent, ElementsAre("{\"kind\":\"play\"}"));
    EXPECT_TRUE(table->CoinBusy);
    EXPECT_FALSE(table->CoinRetry);
}

TEST_F(CoinPathTest, RoundIdentifiersFromTheServiceCannotBreakTheRequest) {
    OpenWithTransport(7);
    // The identifier holds a quote and a backslash. Each must gain a backslash in the JSON, or the
    // quote would end the string early.
    table->RoundId = "r\"1\\";
    Do("confirm");
    ASSERT_EQ(sent.size(), 1U);
    EXPECT_NE(sent[0].find("\"roundId\":\"r\\\"1\\\\\","), std::string::npos) << sent[0];
}

}  // namespace
}  // namespace SorrelDesktop::Testing
