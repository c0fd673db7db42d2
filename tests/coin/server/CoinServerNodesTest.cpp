/*
 * Runs three server processes on one Postgres database and checks that rounds, tables and balances
 * carry over when a player changes server, a server is killed or a request arrives twice. Raw
 * plays the part of the proxy: it looks up the caller's server in route and passes the request to
 * RawAt, and SendTo changes that entry. Tokens and route are shared by the player threads under
 * routeMutex, while nodes and ports are changed by Start on the main thread when no player thread
 * runs. Query reads the database directly, with servers still up.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "coin/CoinFixture.h"
#include "coin/CoinRules.h"
#include "coin/server/ServerProcess.h"

namespace SorrelDesktop::Coin::Testing {
namespace {

// Three server programs on one database, each player sent to one of them as
// a proxy hashing on the credential would.
class CoinServerNodesTest : public CoinTest {
  public:
    static constexpr int Nodes = 3;

    // The servers can share their state only through Postgres, so without it the skip leaves SetUp
    // at once and the test body does not run.
    void SetUp() override {
        if (!TestDatabase::Postgres()) {
            GTEST_SKIP() << "no test database (scripts/pg-cluster run)";
        }
        CoinTest::SetUp();
        // Drops the service inside the test program, leaving the work on the database to the
        // server processes.
        service.reset();
        for (int n = 0; n < Nodes; ++n) {
            Start(n);
        }
    }

    // Also used to bring a killed server back. Port 0 lets the system choose, so the port is read
    // from the line the server prints, and ports[n] is written anew because it may differ from the
    // one before. Waiting for that line also keeps requests from being sent before the server has
    // announced itself.
    void Start(int n) {
        nodes[n] = std::make_unique<ServerProcess>(std::vector<std::string>{
            "--port", "0", "--database", database->Conninfo(), "--threads", "4",
            "--registrations-per-hour", "1000", "--account-requests", "100000"});
        const std::optional<std::string> serving = nodes[n]->Line();
        ASSERT_TRUE(serving && serving->find("serving http://") != std::string::npos);
        ports[n] = ServerProcess::Port(*serving);
    }

    // Registers over HTTP at the given server and routes the player there until SendTo says
    // otherwise.
    CoinCaller Join(const std::string& nickname, int node) {
        httplib::Client client("127.0.0.1", ports[node]);
        const httplib::Result made = client.Post(
            "/v1/register", nlohmann::json{{"nickname", nickname}}.dump(), "application/json");
        EXPECT_TRUE(made && made->status == 201);
        // With no reply at all an empty object is parsed, so the failed check above is reported
        // and the function still returns.
        const auto body = nlohmann::json::parse(made ? made->body : "{}");
        // Taken after the request, so the lock is held for the map updates and not while waiting
        // on the network.
        std::lock_guard lock(routeMutex);
        const std::string account = body.value("account", "");
        tokens[account] = body.value("token", "");
        route[account] = node;
        return {account, nickname};
    }

    void SendTo(const CoinCaller& caller, int node) {
        std::lock_guard lock(routeMutex);
        route[caller.account] = node;
    }

    std::string Raw(const std::string& request, const CoinCaller& caller) override {
        int node = 0;
        {
            // The block ends the lock before RawAt, which locks the same mutex again; a std::mutex
            // must not be locked twice by one thread. It also lets other players send while this
            // request is under way.
            std::lock_guard lock(routeMutex);
            node = route.at(caller.account);
        }
        return RawAt(node, request, caller);
    }

    // Goes to the given server whatever route says, which is how one request can reach two
    // servers. A new client on each call picks up the current port after a restart.
    std::string RawAt(int node, const std::string& request, const CoinCaller& caller) {
        std::string token;
        {
            std::lock_guard lock(routeMutex);
            token = tokens.at(caller.account);
        }
        httplib::Client client("127.0.0.1", ports[node]);
        client.set_read_timeout(20);
        const httplib::Result result =
            client.Post("/v1/coins", {{"Authorization", "Bearer " + caller.account + "." + token}},
                        request, "application/json");
        EXPECT_TRUE(result && result->status == 200);
        return result ? result->body : "";
    }

    // Gives -1 for no row or a NULL, so neither passes for a zero.
    std::int64_t Query(const char* sql, const std::vector<std::string>& parameters = {}) {
        const PgRows rows = PgConnection(database->Conninfo()).Run(sql, parameters);
        return rows.Count() > 0 && !rows.Null(0, 0) ? rows.Integer(0, 0) : -1;
    }

    std::unique_ptr<ServerProcess> nodes[Nodes];
    int ports[Nodes] = {};
    std::mutex routeMutex;
    std::map<std::string, std::string> tokens;
    std::map<std::string, int> route;
};

TEST_F(CoinServerNodesTest, PlayersGoOnAtAnotherServerWhenOneIsKilledMidRound) {
    constexpr int Players = 6;
    std::vector<CoinCaller> callers;
    for (int i = 0; i < Players; ++i) {
        // Registered at one server, playing at another.
        callers.push_back(Join("节点" + std::to_string(i), i % Nodes));
        // Player 0 registers at server 0 and plays at 1, player 5 registers at 2 and plays at 0.
        // The second server can know the account and its token only from the database.
        SendTo(callers.back(), (i + 1) % Nodes);
    }
    std::map<std::string, std::int64_t> lastCoins;
    std::mutex lastMutex;
    std::vector<std::thread> threads;
    for (const CoinCaller& caller : callers) {
        threads.emplace_back([&, caller] {
            ComputerPlayer player(*this, caller);
            for (int round = 0; round < 2; ++round) {
                ASSERT_TRUE(player.Act("start").ok);
                player.PlayToEnd();
            }
            std::lock_guard lock(lastMutex);
            lastCoins[caller.account] = player.coins;
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    ASSERT_EQ(lastCoins.size(), static_cast<std::size_t>(Players));

    // A round in the middle of play when its server is killed.
    const CoinCaller& victim = callers[0];
    const int killedNode = 1;
    SendTo(victim, killedNode);
    // A new ComputerPlayer for an old account starts without any local state, so what it knows
    // comes from the server's replies.
    ComputerPlayer player(*this, victim);
    ASSERT_TRUE(player.Act("start").ok);
    const std::string cutRound = player.roundId;
    // Moves the round past its opening phases, playing the player's own turns and asking the
    // server to play the others.
    while (player.state->phase != DoudizhuGame::PLAY) {
        ASSERT_TRUE((player.state->turn == 0 ? player.MyMove() : player.Act("computer")).ok);
    }
    const std::int32_t cutRevision = player.revision;
    // SIGKILL cannot be caught, so the server has no chance to save anything on its way out.
    // Whatever the next server knows was already in the database.
    nodes[killedNode]->Signal(SIGKILL);
    // Returns once the process is gone, so it cannot still be answering when the player turns up
    // elsewhere.
    nodes[killedNode]->Wait();
    // The round goes on at another server, from where it stood.
    SendTo(victim, 2);
    // "sync" asks for the state without making a move, so an equal revision means that no step was
    // lost and none was added.
    ASSERT_TRUE(player.Act("sync").ok);
    EXPECT_EQ(player.roundId, cutRound);
    EXPECT_EQ(player.revision, cutRevision);
    // The cut round is not settled yet, so the balance is still the one after the first two
    // rounds.
    EXPECT_EQ(player.coins, lastCoins[victim.account]);
    player.PlayToEnd();
    lastCoins[victim.account] = player.coins;

    // The killed server comes back and knows the balance the others settled.
    Start(killedNode);
    SendTo(victim, killedNode);
    ComputerPlayer back(*this, victim);
    // Opens a new round at the restarted server, and its reply carries the balance. This round is
    // left unfinished.
    ASSERT_TRUE(back.Act("start").ok);
    EXPECT_EQ(back.coins, lastCoins[victim.account]);

    // Every coin accounted for: each balance is its start plus its settlements.
    for (const auto& [account, coins] : lastCoins) {
        EXPECT_EQ(Query("SELECT coins FROM accounts WHERE id = $1", {account}), coins);
        EXPECT_EQ(Query("SELECT 10000 + COALESCE(SUM(delta), 0) FROM settlements "
                        "WHERE account = $1",
                        {account}),
                  coins);
    }
    // Six players with two rounds each and the cut round make 13. The round opened after the
    // restart is not settled, so it is not counted.
    EXPECT_EQ(Query("SELECT COUNT(*) FROM rounds WHERE status = 'settled'"), 2 * Players + 1);
    EXPECT_EQ(Query("SELECT COUNT(*) FROM settlements WHERE round_id = $1", {cutRound}), 1);
}

// Every request of a round sent to two servers at once, as a client whose
// proxy retried on another server would: each is applied once and both
// servers give the same reply.
TEST_F(CoinServerNodesTest, ARequestSentToTwoServersAtOnceIsAppliedOnceWithOneReply) {
    const CoinCaller caller = Join("两处", 0);
    ComputerPlayer player(*this, caller);
    const std::int64_t before = CoinRules::StartingCoins;
    // Sends one text to servers 0 and 2 together and then a third time through player, whose route
    // is server 0. That last reply is again a repeat and brings the player's state up to date for
    // the next request.
    const auto both = [&](const std::string& request) {
        std::string replies[2];
        std::thread other([&] { replies[1] = RawAt(2, request, caller); });
        replies[0] = RawAt(0, request, caller);
        // The other thread writes replies[1], so it must be joined before the comparison.
        other.join();
        const auto fresh = [](std::string reply) {
            const std::string mark = R"("replayed":true)";
            if (const auto at = reply.find(mark); at != std::string::npos) {
                reply.replace(at, mark.size(), R"("replayed":false)");
            }
            return reply;
        };
        EXPECT_EQ(fresh(replies[0]), fresh(replies[1]));
        // The texts agree once the mark is reset, so a difference here means that exactly one of
        // them carries "replayed":true. Two fresh replies would be equal and fail, as would two
        // repeats.
        EXPECT_NE(replies[0], replies[1]) << "one of them is the kept reply";
        return player.Send(request);
    };
    ASSERT_TRUE(both(player.Request("start")).ok);
    for (int guard = 0; guard < 400 && player.state->phase != DoudizhuGame::END; ++guard) {
        const CoinReply reply =
            both(player.state->turn == 0 ? player.MyMoveRequest() : player.Request("computer"));
        ASSERT_TRUE(reply.ok) << reply.message;
    }
    ASSERT_EQ(player.state->phase, DoudizhuGame::END);
    EXPECT_EQ(Query("SELECT COUNT(*) FROM settlements WHERE round_id = $1", {player.roundId}), 1);
    EXPECT_EQ(Query("SELECT coins FROM accounts WHERE id = $1", {caller.account}), player.coins);
    // The request was applied once, so the starting coins plus the round's single delta must give
    // the balance the player was told.
    EXPECT_EQ(Query("SELECT $2::bigint + delta FROM settlements WHERE round_id = $1",
                    {player.roundId, std::to_string(before)}),
              player.coins);
}

TEST_F(CoinServerNodesTest, ThreePlayersAtThreeServersPlayOneTableThoughOneServerIsKilled) {
    std::vector<std::unique_ptr<OnlinePlayer>> players;
    for (int n = 0; n < Nodes; ++n) {
        // Player n registers at server n and stays routed there, so the three meet at the table
        // only through the database.
        players.push_back(
            std::make_unique<OnlinePlayer>(*this, Join("桌友" + std::to_string(n), n)));
    }
    OnlinePlayer& host = *players[0];
    const auto pollAll = [&] {
        for (const auto& p : players) {
            ASSERT_TRUE(p->Poll().ok) << p->caller.account;
        }
    };
    // Turn is counted from the host's seat, so the seat to act is their sum modulo 3: with the
    // host in seat 1 and turn 2 it is (1 + 2) % 3 = 0. This reads the host's last state, so
    // pollAll must run after each move before it is called again.
    const auto toAct = [&]() -> OnlinePlayer& {
        const int seat = (host.seat + host.state->turn) % 3;
        for (const auto& p : players) {
            if (p->seat == seat) {
                return *p;
            }
        }
        ADD_FAILURE() << "nobody sits in the seat to act";
        // A reference has to be returned even after the failure is recorded.
        return host;
    };
    for (const auto& p : players) {
        ASSERT_TRUE(p->Send("online.sit", 2).ok);
    }
    ASSERT_TRUE(host.Send("online.start").ok);
    // The look at the cards lasts 20 seconds of the servers' clock.
    for (int wait = 0; wait < 120 && host.state->phase == DoudizhuGame::PREVIEW; ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        pollAll();
    }
    ASSERT_NE(host.state->phase, DoudizhuGame::PREVIEW);
    const std::string roundId = host.roundId;
    for (const auto& p : players) {
        EXPECT_EQ(p->tableId, 2);
        EXPECT_EQ(p->roundId, roundId);
    }
    ASSERT_TRUE(toAct().MyMove(3).ok);
    pollAll();

    // A server killed mid-round: its player goes on at another.
    const int killedNode = 1;
    nodes[killedNode]->Signal(SIGKILL);
    nodes[killedNode]->Wait();
    // Must come before the next pollAll, which would otherwise send this player to the dead
    // server.
    SendTo(players[killedNode]->caller, 2);
    pollAll();
    for (int guard = 0; guard < 300 && host.state->phase != DoudizhuGame::END; ++guard) {
        const CoinReply moved = toAct().MyMove();
        ASSERT_TRUE(moved.ok) << moved.message;
        pollAll();
    }
    ASSERT_EQ(host.state->phase, DoudizhuGame::END);
    std::int64_t total = 0;
    for (const auto& p : players) {
        // deltas is also counted from the player's own seat, so entry 0 is the player's own gain
        // or loss. Adding up the three entries therefore counts each seat once, and the sum must
        // be zero.
        EXPECT_EQ(p->coins, 10000 + p->state->deltas[0]);
        EXPECT_EQ(Query("SELECT coins FROM accounts WHERE id = $1", {p->caller.account}), p->coins);
        total += p->state->deltas[0];
    }
    EXPECT_EQ(total, 0);
    // One settlement for each of the three players, the one who changed servers included.
    EXPECT_EQ(Query("SELECT COUNT(*) FROM settlements WHERE round_id = $1", {roundId}), 3);
    EXPECT_EQ(Query("SELECT COUNT(DISTINCT account) FROM online_seats WHERE table_id = 2"), 3);

    // Back, the killed server serves the same table.
    Start(killedNode);
    SendTo(players[killedNode]->caller, killedNode);
    // The restarted server took no part in the end of the round, so the table and round it reports
    // come from the database.
    ASSERT_TRUE(players[killedNode]->Poll().ok);
    EXPECT_EQ(players[killedNode]->tableId, 2);
    EXPECT_EQ(players[killedNode]->roundId, roundId);
}

}  // namespace
}  // namespace SorrelDesktop::Coin::Testing
