/*
 * Runs three CoinService objects over one PostgreSQL database and checks that a table stays one
 * table whichever of them answers. Raw hands a player's request to the node named in route, so a
 * test moves a player by changing the route, while ticks go to a chosen node directly. All of them
 * are given the same hand-moved clock. The checks read each player's own view, so PollAll comes
 * between a change made through another player or a tick and the reading of it.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <thread>
#include <vector>

#include "coin/CoinFixture.h"

namespace SorrelDesktop::Coin::Testing {
namespace {

// Three services on one database, as three servers would be, each player
// sent to one of them; the test's clock is theirs.
class SharedTablesTest : public CoinTest {
  public:
    static constexpr int Nodes = 3;

    void SetUp() override {
        // GTEST_SKIP returns from SetUp at once, and the test body is then not run, so nothing
        // below is needed without PostgreSQL.
        if (!TestDatabase::Postgres()) {
            GTEST_SKIP() << "no test database (scripts/pg-cluster run)";
        }
        CoinTest::SetUp();
        // Drops the base fixture's own service, leaving the three nodes as the ones that serve the
        // players.
        service.reset();
        for (auto& node : nodes) {
            node = std::make_unique<CoinService>(Options());
        }
        // Alice starts at node 0, Bob at node 1 and Carol at node 2.
        for (int p = 0; p < 3; ++p) {
            route[players[p]->caller.account] = p;
        }
    }

    // The players are built on this fixture, and this override spreads their requests over the
    // nodes. An account without a route makes at() throw, and the routed node must still exist.
    std::string Raw(const std::string& request, const CoinCaller& caller) override {
        return nodes[route.at(caller.account)]->Handle(caller, request, now);
    }

    // Everyone seated at table 2 through their own server, a round dealt and
    // its look at the cards over, taken by whichever server ticks.
    void StartRound() {
        for (OnlinePlayer* p : players) {
            ASSERT_TRUE(p->Send("online.sit", 2).ok);
        }
        ASSERT_TRUE(a.Send("online.start").ok);
        // Alice's start went to node 0, yet node 2 takes the step that 20 seconds on the clock
        // have made due.
        now += 20;
        nodes[2]->Tick(now);
        PollAll();
    }

    void PollAll() {
        for (OnlinePlayer* p : players) {
            ASSERT_TRUE(p->Poll().ok) << p->caller.account;
        }
    }

    // Finds the player whose turn it is. Each view counts turn from its own seat, so seat plus
    // turn modulo 3 gives the seat at the table: seat 1 with turn 2 is seat 0. The three views
    // must agree on it, which needs a PollAll after the last move.
    OnlinePlayer& ToAct() {
        const int seat = (a.seat + a.state->turn) % 3;
        for (OnlinePlayer* p : players) {
            EXPECT_EQ((p->seat + p->state->turn) % 3, seat);
            if (p->seat == seat) {
                return *p;
            }
        }
        // A failure that does not stop the test; some player must still be returned for the
        // reference to be valid.
        ADD_FAILURE() << "nobody sits in the seat to act";
        return a;
    }

    // Counts the automatic actions this player heard of, in whichever seat they fell, so a turn
    // taken twice would count as 2.
    int AutomaticActs(const OnlinePlayer& p) const {
        int acts = 0;
        for (const LobbyEvent& event : p.heard) {
            acts += event.kind == "action" && event.automatic ? 1 : 0;
        }
        return acts;
    }

    // Reads one number over a connection of its own, which sees only what the nodes have
    // committed. No row or a null gives -1, which no COUNT can equal.
    std::int64_t Query(const char* sql, const std::vector<std::string>& parameters = {}) {
        const PgRows rows = PgConnection(database->Conninfo()).Run(sql, parameters);
        return rows.Count() > 0 && !rows.Null(0, 0) ? rows.Integer(0, 0) : -1;
    }

    std::unique_ptr<CoinService> nodes[Nodes];
    OnlinePlayer a{*this, {"alice", "阿明"}};
    OnlinePlayer b{*this, {"bob", "小雨"}};
    OnlinePlayer c{*this, {"carol", ""}};
    std::vector<OnlinePlayer*> players{&a, &b, &c};
    std::map<std::string, int> route;
};

TEST_F(SharedTablesTest, ThreePlayersAtThreeServersPlayOneTableThoughOneServerStops) {
    StartRound();
    for (OnlinePlayer* p : players) {
        EXPECT_EQ(p->tableId, 2);
        EXPECT_EQ(p->roundId, a.roundId);
        ASSERT_TRUE(p->state);
    }
    ASSERT_TRUE(ToAct().MyMove(3).ok);
    PollAll();

    // The first server goes away mid-round; its player goes on at another.
    nodes[0].reset();
    // Must come before Alice's next poll, as Raw would otherwise go through the pointer just
    // emptied.
    route[a.caller.account] = 1;
    PollAll();
    EXPECT_EQ(a.tableId, 2);
    // The guard ends the loop after 300 moves if the round never finishes, and the check of the
    // phase below then reports it. Everyone polls after each move because ToAct reads all three
    // views.
    for (int guard = 0; guard < 300 && a.state->phase != DoudizhuGame::END; ++guard) {
        const CoinReply moved = ToAct().MyMove();
        ASSERT_TRUE(moved.ok) << moved.message;
        PollAll();
    }
    ASSERT_EQ(a.state->phase, DoudizhuGame::END);
    std::int64_t total = 0;
    for (OnlinePlayer* p : players) {
        // Entry 0 of deltas is the player's own result: a delta of -200 must leave 9800 both in
        // the player's view and in the stored account.
        EXPECT_EQ(p->coins, 10000 + p->state->deltas[0]);
        EXPECT_EQ(Query("SELECT coins FROM accounts WHERE id = $1", {p->caller.account}), p->coins);
        total += p->state->deltas[0];
    }
    EXPECT_EQ(total, 0);
    // Without this, a round that settled nothing would also add up to zero.
    EXPECT_NE(a.state->deltas[0], 0);
    // One row per player: the settlement was written once, though two servers were still at work.
    EXPECT_EQ(Query("SELECT COUNT(*) FROM settlements WHERE round_id = $1", {a.roundId}), 3);

    // One seat per account across all servers: a second table refuses it.
    const CoinReply again = b.Send("online.sit", 3);
    EXPECT_FALSE(again.ok);
    EXPECT_EQ(again.message, "你已在第2桌就座，请先离席");
    EXPECT_EQ(Query("SELECT COUNT(*) FROM online_seats"), 3);
    EXPECT_EQ(Query("SELECT COUNT(DISTINCT account) FROM online_seats"), 3);
}

TEST_F(SharedTablesTest, ATurnThatRunsOutIsTakenOnceWhileEveryServerTicks) {
    StartRound();
    const int seat = (a.seat + a.state->turn) % 3;
    // Brings the clock exactly to the deadline of the turn.
    now += 30;
    std::vector<std::thread> tickers;
    for (const auto& node : nodes) {
        // Fifteen ticks compete for one expired turn. The clock is only read while the threads
        // run, so they all see the same time.
        tickers.emplace_back([&, server = node.get()] {
            for (int tick = 0; tick < 5; ++tick) {
                server->Tick(now);
            }
        });
    }
    for (auto& ticker : tickers) {
        ticker.join();
    }
    PollAll();
    for (OnlinePlayer* p : players) {
        // A second automatic act would mean that two ticks had both taken the same turn.
        EXPECT_EQ(AutomaticActs(*p), 1) << p->caller.account;
    }
    // The next seat's turn began at the deadline: its full time is left.
    EXPECT_EQ((a.seat + a.state->turn) % 3, (seat + 1) % 3);
    EXPECT_EQ(a.state->turnRemainingMs, 30'000);
}

TEST_F(SharedTablesTest, WhileTheDatabaseFailsTicksWaitAndRequestsMayBeRetried) {
    StartRound();
    // Statements that name the table now fail as they would on a broken database, while its rows
    // are kept for the way back.
    PgConnection(database->Conninfo()).Execute("ALTER TABLE online_tables RENAME TO away");
    now += 30;
    for (const auto& node : nodes) {
        // A failing database must not throw out of the tick, since the turn can still be taken
        // later.
        EXPECT_NO_THROW(node->Tick(now));
    }
    const CoinReply failed = a.Poll();
    EXPECT_FALSE(failed.ok);
    EXPECT_TRUE(failed.retry);
    EXPECT_EQ(failed.message, "金币数据保存失败，请稍后重试");

    // Back: the turn that ran out meanwhile is taken once, by the next tick.
    PgConnection(database->Conninfo()).Execute("ALTER TABLE away RENAME TO online_tables");
    nodes[1]->Tick(now);
    PollAll();
    for (OnlinePlayer* p : players) {
        EXPECT_EQ(AutomaticActs(*p), 1) << p->caller.account;
    }
}

TEST_F(SharedTablesTest, ARequestResentToAnotherServerGetsTheReplyItEarnedAndActsOnce) {
    for (OnlinePlayer* p : players) {
        ASSERT_TRUE(p->Send("online.sit", 2).ok);
    }
    // Carol sat down last, through node 2, so her request now meets a server that has not seen it
    // and then the one that answered it.
    for (const auto& node : {nodes[1].get(), nodes[2].get()}) {
        const CoinReply again = CoinReplyReader::Read(node->Handle(c.caller, c.lastRequest, now));
        EXPECT_TRUE(again.ok) << again.message;
        EXPECT_TRUE(again.replayed);
        EXPECT_EQ(again.seat, c.seat);
        EXPECT_EQ(again.seatToken, c.seatToken);
    }
    EXPECT_EQ(Query("SELECT COUNT(*) FROM online_seats WHERE table_id = 2"), 3);
    ASSERT_TRUE(a.Send("online.start").ok);
    now += 20;
    nodes[2]->Tick(now);
    PollAll();

    OnlinePlayer& mover = ToAct();
    const CoinReply moved = mover.MyMove(3);
    ASSERT_TRUE(moved.ok) << moved.message;
    const std::string move = mover.lastRequest;
    const int home = route.at(mover.caller.account);
    // The mover's own server replays first, and the other two must give the very same text. With
    // home 2, the others are nodes 0 and 1.
    const std::string replayed = nodes[home]->Handle(mover.caller, move, now);
    EXPECT_TRUE(CoinReplyReader::Read(replayed).replayed) << replayed;
    EXPECT_EQ(nodes[(home + 1) % Nodes]->Handle(mover.caller, move, now), replayed);
    EXPECT_EQ(nodes[(home + 2) % Nodes]->Handle(mover.caller, move, now), replayed);

    PollAll();
    int actions = 0;
    for (const LobbyEvent& event : a.heard) {
        actions += event.kind == "action" ? 1 : 0;
    }
    // The move was sent four times and must appear as one action.
    EXPECT_EQ(actions, 1);
    EXPECT_EQ(a.revision, moved.revision);

    // The same identifier on other text is refused at every server.
    std::string other = move;
    const std::string after = R"("afterEvent":)";
    // Puts a digit in front of the number, so 4 becomes 94: the text is still valid and keeps its
    // identifier, but is another request.
    other.insert(other.find(after) + after.size(), "9");
    const CoinReply refused =
        CoinReplyReader::Read(nodes[(home + 1) % Nodes]->Handle(mover.caller, other, now));
    EXPECT_FALSE(refused.ok);
    // Sending the same text again could not help, so the reply must not invite it.
    EXPECT_FALSE(refused.retry);
    EXPECT_EQ(refused.message, "请求标识已被另一个请求使用");
}

TEST_F(SharedTablesTest, ARequestThatMayBeRetriedIsWorkedOutAfreshAtTheNextServer) {
    // Written once and sent twice, so both nodes see the same identifier.
    const std::string sit = CoinRequestWriter::Online(
        "online.sit", CoinRequestWriter::NewRequestId(), 2, "", "", 0, 0, "");
    PgConnection(database->Conninfo()).Execute("ALTER TABLE online_tables RENAME TO away");
    const CoinReply failed = CoinReplyReader::Read(nodes[0]->Handle(a.caller, sit, now));
    EXPECT_FALSE(failed.ok);
    EXPECT_TRUE(failed.retry);
    PgConnection(database->Conninfo()).Execute("ALTER TABLE away RENAME TO online_tables");

    const CoinReply sat = CoinReplyReader::Read(nodes[1]->Handle(a.caller, sit, now));
    EXPECT_TRUE(sat.ok) << sat.message;
    // The failure was not kept as the answer to this identifier; a replay here would have locked
    // the player out of the seat.
    EXPECT_FALSE(sat.replayed);
    EXPECT_EQ(sat.tableId, 2);
}

}  // namespace
}  // namespace SorrelDesktop::Coin::Testing
