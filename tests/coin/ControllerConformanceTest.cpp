#include <gtest/gtest.h>

#include <deque>

#include "coin/CoinFixture.h"
#include "doudizhu/controller/TableController.h"

namespace SorrelDesktop::Coin::Testing {
namespace {

// The real table controller against the real service in one process: every
// request it writes goes to the service, every reply comes back through the
// controller's own reader and checks.
class ControllerConformanceTest : public CoinTest {
  public:
    void SetUp() override {
        CoinTest::SetUp();
        table = std::make_unique<TableController>(game, false, false, nullptr);
        table->CoinTransport = [this](const std::string& request) { outbox.push_back(request); };
        table->Speak = [this](const std::string& text) { spoken.push_back(text); };
    }

    // Hands the requests in flight to the service and its replies back, as the
    // host does on a later frame.
    void Deliver() {
        while (!outbox.empty()) {
            const std::string request = outbox.front();
            outbox.pop_front();
            const CoinReply reply = CoinReplyReader::Read(service->Handle(request, now));
            EXPECT_TRUE(AcceptedComputerReply(reply)) << request;
            if (reply.ok && reply.game && reply.game->phase == DoudizhuGame::END) {
                finalDelta = reply.game->deltas[0];
            }
            if (reply.computerSteps) {
                for (const auto& step : *reply.computerSteps) {
                    if (step->game->phase == DoudizhuGame::END) {
                        finalDelta = step->game->deltas[0];
                    }
                }
            }
            table->AcceptCoins(reply, now);
        }
    }

    bool PlayersTurn() const {
        return !table->CoinBusy && !table->CoinRetry && game.turn == 0 &&
               (game.phase == DoudizhuGame::BID || game.phase == DoudizhuGame::DOUBLE ||
                game.phase == DoudizhuGame::PLAY);
    }

    // The player's word on the turn: the highest bid on a strong hand, always a
    // double, and the computer's own choice of cards, lifted and confirmed.
    void Decide() {
        if (game.phase == DoudizhuGame::BID) {
            table->BidIndex =
                game.aiBid(0) > 0 ? static_cast<int>(game.choiceOptions().size()) - 1 : 0;
            table->Command("confirm", now);
        } else if (game.phase == DoudizhuGame::DOUBLE) {
            table->BidIndex = 1;
            table->Command("confirm", now);
        } else {
            const Cards cards = game.chooseAiCards(0);
            if (DoudizhuGame::count(cards) == 0) {
                table->Command("pass", now);
            } else {
                game.selected = cards;
                table->Command("confirm", now);
            }
        }
    }

    // Runs frames until the round has ended and its result was told.
    void PlayRound() {
        for (int frame = 0; frame < 20000; ++frame) {
            now += 0.05;
            Deliver();
            table->Tick(now);
            Deliver();
            if (game.phase == DoudizhuGame::END && !table->CoinBusy) {
                return;
            }
            if (PlayersTurn()) {
                Decide();
            }
        }
        FAIL() << "the round did not end";
    }

    DoudizhuGame game{7};
    std::unique_ptr<TableController> table;
    std::deque<std::string> outbox;
    std::vector<std::string> spoken;
    std::int64_t finalDelta = 0;
};

TEST_F(ControllerConformanceTest, RoundsAgainstTheComputerRunFromStartToResult) {
    table->Command("resume", now);
    std::int64_t balance = 10000;
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        spoken.clear();
        table->Command("confirm", now);  // a new round: "start"
        PlayRound();
        ASSERT_EQ(game.phase, DoudizhuGame::END);
        EXPECT_FALSE(table->CoinRetry);
        balance += finalDelta;
        EXPECT_EQ(table->CoinDelta, finalDelta);
        EXPECT_EQ(table->CoinBalance, balance);
        const std::string coins = (finalDelta < 0 ? "扣除" : "获得") +
                                  std::to_string(finalDelta < 0 ? -finalDelta : finalDelta) +
                                  "金币，余额" + std::to_string(balance) + "金币。";
        ASSERT_FALSE(spoken.empty());
        EXPECT_NE(spoken.back().find(coins), std::string::npos) << spoken.back();
        for (const std::string& line : spoken) {
            EXPECT_EQ(line.find("金币同步失败"), std::string::npos) << line;
            EXPECT_EQ(line.find("牌局连续回执不完整"), std::string::npos) << line;
        }
    }
}

}  // namespace
}  // namespace SorrelDesktop::Coin::Testing
