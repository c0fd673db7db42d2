/*
 * Runs table controllers against the coin service in one process and checks that what the players
 * see and hear agrees with what the service settled. A controller's request lands in an outbox;
 * Deliver takes it to the service, reads and checks the reply and gives it back through
 * AcceptCoins. Time is the fixture's clock, moved by hand in steps of 0.05 s, so timeouts need no
 * real waiting. One fixture plays a single player against the computer, the other seats three
 * players who share the service and the clock but nothing else.
 */
#include <gtest/gtest.h>

#include <deque>
#include <functional>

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
        // The transport only queues, so a reply never arrives inside the controller call that sent
        // the request.
        table->CoinTransport = [this](const std::string& request) { outbox.push_back(request); };
        table->Speak = [this](const std::string& text) { spoken.push_back(text); };
    }

    // Hands the requests in flight to the service and its replies back, as the
    // host does on a later frame.
    void Deliver() {
        while (!outbox.empty()) {
            // Copied and popped before the reply is accepted: AcceptCoins may queue a further
            // request, which this same loop then picks up.
            const std::string request = outbox.front();
            outbox.pop_front();
            const CoinReply reply = CoinReplyReader::Read(service->Handle(request, now));
            EXPECT_TRUE(AcceptedComputerReply(reply)) << request;
            // The result is taken from the service's reply before the controller sees it, so the
            // test can hold the controller's CoinDelta against a separate value. Index 0 is the
            // player's own seat.
            if (reply.ok && reply.game && reply.game->phase == DoudizhuGame::END) {
                finalDelta = reply.game->deltas[0];
            }
            // A reply can also carry a chain of computer moves, and the round may end inside that
            // chain, so each step is searched for the final result too.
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

    // Seat 0 is the player. While a request is in flight or waits for a retry the turn does not
    // count as open, which keeps Decide from acting twice on one turn.
    bool PlayersTurn() const {
        return !table->CoinBusy && !table->CoinRetry && game.turn == 0 &&
               (game.phase == DoudizhuGame::BID || game.phase == DoudizhuGame::DOUBLE ||
                game.phase == DoudizhuGame::PLAY);
    }

    // The player's word on the turn: the highest bid on a strong hand, always a
    // double, and the computer's own choice of cards, lifted and confirmed.
    void Decide() {
        if (game.phase == DoudizhuGame::BID) {
            // BidIndex is a position in choiceOptions, not a bid: with four options a strong hand
            // picks 3, the last one, and a weak hand picks 0.
            table->BidIndex =
                game.aiBid(0) > 0 ? static_cast<int>(game.choiceOptions().size()) - 1 : 0;
            table->Command("confirm", now);
        } else if (game.phase == DoudizhuGame::DOUBLE) {
            table->BidIndex = 1;
            table->Command("confirm", now);
        } else {
            const Cards cards = game.chooseAiCards(0);
            // An empty choice means no play, and that has its own command; confirm is used only
            // with cards lifted.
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
        // The bound is 20000 frames of 0.05 s, or 1000 s of game time, so a round that stalls
        // fails instead of hanging the run.
        for (int frame = 0; frame < 20000; ++frame) {
            now += 0.05;
            // Delivers what the last command sent, so Tick works on its answer; the second Deliver
            // does the same for requests Tick itself made, before the phase is looked at.
            Deliver();
            table->Tick(now);
            Deliver();
            // The end phase alone is not enough: while a request is still open, the balance and
            // the spoken result may not be final.
            if (game.phase == DoudizhuGame::END && !table->CoinBusy) {
                return;
            }
            if (PlayersTurn()) {
                Decide();
            }
        }
        FAIL() << "the round did not end";
    }

    // Declared before the table, which works on this very object, so the game is built first and
    // destroyed last.
    DoudizhuGame game{7};
    std::unique_ptr<TableController> table;
    std::deque<std::string> outbox;
    std::vector<std::string> spoken;
    std::int64_t finalDelta = 0;
};

TEST_F(ControllerConformanceTest, RoundsAgainstTheComputerRunFromStartToResult) {
    table->EnableModeSelection();
    table->Command("resume", now);
    // Running total kept by the test. It carries over from round to round, so a delta lost or
    // booked twice shows up in the next comparison.
    std::int64_t balance = 10000;
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        spoken.clear();
        if (round == 0) {
            table->LobbyIndex = 0;  // "人机对战"
        }
        table->Command("confirm", now);  // a new round: "start"
        EXPECT_EQ(table->LobbyStage, "");
        PlayRound();
        ASSERT_EQ(game.phase, DoudizhuGame::END);
        EXPECT_FALSE(table->CoinRetry);
        balance += finalDelta;
        EXPECT_EQ(table->CoinDelta, finalDelta);
        EXPECT_EQ(table->CoinBalance, balance);
        // The sign chooses the word and the amount is spoken without it: a delta of -20 from 10000
        // gives "扣除20金币，余额9980金币。".
        const std::string coins = (finalDelta < 0 ? "扣除" : "获得") +
                                  std::to_string(finalDelta < 0 ? -finalDelta : finalDelta) +
                                  "金币，余额" + std::to_string(balance) + "金币。";
        // Must stop the test when nothing was said, since back() on an empty vector is undefined.
        ASSERT_FALSE(spoken.empty());
        EXPECT_NE(spoken.back().find(coins), std::string::npos) << spoken.back();
        for (const std::string& line : spoken) {
            EXPECT_EQ(line.find("金币同步失败"), std::string::npos) << line;
            EXPECT_EQ(line.find("牌局连续回执不完整"), std::string::npos) << line;
        }
    }
}

// One online player: a table controller of its own, talking to the shared
// service under its own account.
struct OnlineSeat {
    // The callbacks capture this, so a seat must stay at one address; the fixture therefore holds
    // seats by unique_ptr. They are set in the body, once outbox and spoken exist.
    OnlineSeat(CoinTest& test, CoinCaller who, std::uint32_t seed)
        : caller(std::move(who)), game(seed), table(game, false, false, nullptr) {
        table.CoinTransport = [this](const std::string& request) { outbox.push_back(request); };
        table.Speak = [this](const std::string& text) { spoken.push_back(text); };
        (void)test;
    }

    CoinCaller caller;
    DoudizhuGame game;
    TableController table;
    std::deque<std::string> outbox;
    std::vector<std::string> spoken;
};

// The service's refusal is one sentence the table ends itself: the player hears
// it with a single full stop.
TEST_F(ControllerConformanceTest, ARefusedStartIsToldAsOneSentence) {
    table->Command("resume", now);
    table->Command("confirm", now);
    Deliver();
    // The running service is dropped before the balance is changed, and Open provides the one used
    // below. With 9 coins the player is one short of the 10 a start needs.
    service.reset();
    SetCoins(9);
    Open();
    game.finishSession();
    spoken.clear();
    table->Command("confirm", now);
    // Exactly one request must be waiting, because front() is read directly. It bypasses Deliver,
    // which expects an accepted reply.
    ASSERT_EQ(outbox.size(), 1u);
    table->AcceptCoins(CoinReplyReader::Read(service->Handle(outbox.front(), now)), now);
    // Comparing the whole list also fails on a second full stop or any extra line.
    EXPECT_EQ(spoken, std::vector<std::string>{"金币不足10，不能开局。"});
}

class OnlineConformanceTest : public CoinTest {
  public:
    void SetUp() override {
        CoinTest::SetUp();
        seats.push_back(std::make_unique<OnlineSeat>(*this, CoinCaller{"alice", "阿明"}, 11));
        seats.push_back(std::make_unique<OnlineSeat>(*this, CoinCaller{"bob", "小雨"}, 12));
        seats.push_back(std::make_unique<OnlineSeat>(*this, CoinCaller{"carol", "小林"}, 13));
    }

    // Each seat's outbox is emptied in turn under that seat's own account, including requests
    // queued while its replies are accepted.
    void Deliver() {
        for (auto& seat : seats) {
            while (!seat->outbox.empty()) {
                const std::string request = seat->outbox.front();
                seat->outbox.pop_front();
                const CoinReply reply =
                    CoinReplyReader::Read(service->Handle(seat->caller, request, now));
                EXPECT_TRUE(AcceptedOnlineReply(reply)) << request;
                seat->table.AcceptCoins(reply, now);
            }
        }
    }

    // Moves the clock one frame for everyone.
    void Frame() {
        now += 0.05;
        // The service moves first, so requests the tables send in this frame are answered from its
        // state at the new time.
        service->Tick(now);
        for (auto& seat : seats) {
            seat->table.Tick(now);
        }
        Deliver();
    }

    void Command(OnlineSeat& seat, const std::string& word) {
        seat.table.Command(word, now);
        Deliver();
    }

    // Runs frames until every table shows the stage.
    void FramesUntil(const std::function<bool()>& done) {
        // The condition is tested before each frame, so one that already holds costs no time. The
        // limit of 4000 frames is 200 s, enough for the 81 s the idle test waits.
        for (int frame = 0; frame < 4000 && !done(); ++frame) {
            Frame();
        }
        ASSERT_TRUE(done());
    }

    // Unlike PlayersTurn, a busy table may still act when the open request is only a poll;
    // otherwise the regular polling would keep hiding the player's turn.
    static bool Acting(const OnlineSeat& seat) {
        const DoudizhuGame& g = seat.game;
        return seat.table.LobbyStage.empty() && g.turn == 0 &&
               (g.phase == DoudizhuGame::BID || g.phase == DoudizhuGame::DOUBLE ||
                g.phase == DoudizhuGame::PLAY) &&
               (!seat.table.CoinBusy || seat.table.OnlinePolling()) && !seat.table.CoinRetry;
    }

    // The player's word on the own turn, read from the own view of the table.
    static void Decide(OnlineSeat& seat, double now) {
        DoudizhuGame& g = seat.game;
        if (g.phase == DoudizhuGame::BID) {
            // Chooses option 1 while highBid is 0 and option 0 once it has reached 1.
            seat.table.BidIndex = g.highBid < 1 ? 1 : 0;
        } else if (g.phase == DoudizhuGame::DOUBLE) {
            seat.table.BidIndex = 1;
        } else {
            // The strategy gets the seat's own cards and only the card counts of the others. Each
            // table numbers its own player 0, so the same call fits all three seats.
            const Cards cards = DoudizhuStrategy::Choose(
                g.hands[0], g.target, g.targetPlayer, 0, g.landlord,
                {g.handCount(0), g.handCount(1), g.handCount(2)}, g.discarded);
            if (DoudizhuGame::count(cards) == 0) {
                seat.table.Command("pass", now);
                return;
            }
            g.selected = cards;
        }
        seat.table.Command("confirm", now);
    }

    // All three choose online play, sit at table 3, and the host starts.
    void SitAndStart() {
        for (auto& seat : seats) {
            seat->table.EnableModeSelection();
            Command(*seat, "resume");
            seat->table.LobbyIndex = 1;  // "联网对战"
            Command(*seat, "confirm");
            ASSERT_EQ(seat->table.LobbyStage, "tables");
            ASSERT_EQ(seat->table.Tables.size(), 5u);
            // The list counts from 0 and table ids from 1, so index 2 gives TableId 3.
            seat->table.LobbyIndex = 2;  // table 3
            Command(*seat, "confirm");
            ASSERT_EQ(seat->table.LobbyStage, "detail");
            Command(*seat, "confirm");  // "坐下"
            ASSERT_EQ(seat->table.TableId, 3);
            ASSERT_EQ(seat->table.LobbyStage, "waiting");
        }
        OnlineSeat& host = *seats[0];
        ASSERT_TRUE(host.table.IsHost);
        // The others sat down through their own controllers; the host learns of them only over
        // later frames, so the start waits until its own list shows three.
        FramesUntil([&] { return host.table.Tables[2].count == 3; });
        host.table.LobbyIndex = 0;  // "开始游戏"
        Command(host, "confirm");
        FramesUntil([&] {
            return std::all_of(seats.begin(), seats.end(),
                               [](const auto& s) { return s->table.LobbyStage.empty(); });
        });
    }

    std::vector<std::unique_ptr<OnlineSeat>> seats;
};

TEST_F(OnlineConformanceTest, ThreeControllersSitPlayAndSettleAnOnlineRound) {
    SitAndStart();
    for (auto& seat : seats) {
        EXPECT_EQ(seat->game.phase, DoudizhuGame::PREVIEW);
        EXPECT_EQ(DoudizhuGame::count(seat->game.hands[0]), 17);
        EXPECT_EQ(seat->game.handCount(1), 17);
    }

    bool ended = false;
    for (int frame = 0; frame < 40000 && !ended; ++frame) {
        Frame();
        for (auto& seat : seats) {
            if (Acting(*seat)) {
                Decide(*seat, now);
                Deliver();
            }
        }
        // Both conditions are needed: the round has ended and the table has gone back to its
        // waiting stage.
        ended = std::all_of(seats.begin(), seats.end(), [](const auto& s) {
            return s->game.phase == DoudizhuGame::END && s->table.LobbyStage == "waiting";
        });
    }
    ASSERT_TRUE(ended);

    std::int64_t total = 0;
    for (auto& seat : seats) {
        SCOPED_TRACE(seat->caller.account);
        // Coins only change hands between the three, so deltas such as 40, -20 and -20 must add up
        // to 0.
        total += seat->table.CoinDelta;
        EXPECT_NE(seat->table.CoinDelta, 0);
        EXPECT_EQ(seat->table.CoinBalance, 10000 + seat->table.CoinDelta);
        const std::int64_t delta = seat->table.CoinDelta;
        const std::string result = (delta < 0 ? "扣除" : "获得") +
                                   std::to_string(delta < 0 ? -delta : delta) + "金币，余额" +
                                   std::to_string(seat->table.CoinBalance) + "金币。";
        // Any line may hold the result, since the table can speak again after returning to the
        // waiting stage.
        const bool told = std::any_of(
            seat->spoken.begin(), seat->spoken.end(),
            [&](const std::string& line) { return line.find(result) != std::string::npos; });
        EXPECT_TRUE(told) << result;
        for (const std::string& line : seat->spoken) {
            // Neither a sync failure nor a timeout takeover may be announced, as every seat acts
            // as soon as its turn opens.
            EXPECT_EQ(line.find("联网同步暂未完成"), std::string::npos) << line;
            EXPECT_EQ(line.find("超时托管"), std::string::npos) << line;
        }
    }
    EXPECT_EQ(total, 0);
}

TEST_F(OnlineConformanceTest, EveryControllerTellsATurnTheServiceTookForAnIdlePlayer) {
    SitAndStart();
    for (auto& seat : seats) {
        seat->spoken.clear();
    }
    // Nobody acts: the look at the cards ends after 20 s. Table 3 is a slow
    // table, so the first turn is still open after 30 s and taken after 60 s.
    const double started = now;
    // Adds one second of slack to each limit, for the tables to catch up. At 51 s the first turn
    // is still open; at 81 s it was taken at about 80 s, and the next has until about 140 s, so
    // bidCount is exactly 1.
    FramesUntil([&] { return now > started + 20 + 30 + 1; });
    for (auto& seat : seats) {
        EXPECT_EQ(seat->game.bidCount, 0);
    }
    FramesUntil([&] { return now > started + 20 + 60 + 1; });
    for (auto& seat : seats) {
        SCOPED_TRACE(seat->caller.account);
        EXPECT_EQ(seat->game.phase, DoudizhuGame::BID);
        EXPECT_EQ(seat->game.bidCount, 1);
        // All three seats must hear the takeover, not just the one whose turn was taken.
        const bool told = std::any_of(seat->spoken.begin(), seat->spoken.end(), [](const auto& l) {
            return l.find("超时托管。") != std::string::npos;
        });
        EXPECT_TRUE(told);
        EXPECT_FALSE(seat->table.CoinRetry);
    }
}

}  // namespace
}  // namespace SorrelDesktop::Coin::Testing
