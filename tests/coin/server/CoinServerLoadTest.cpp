/*
 * Plays many rounds at the same time over real HTTP and then checks the stored coins against what
 * the players were told. SetUp stacks an HTTP server on a service and an account store, and Raw,
 * overridden here, carries the requests of the fixture's ComputerPlayer and OnlinePlayer to that
 * server. A test first calls Join for its players, then lets threads play, joins them, calls
 * CloseStore and reads the result with Query. The tokens map has no lock, so every Join must be
 * done before the threads start.
 */
#include <gtest/gtest.h>
#include <httplib.h>
#include <sqlite3.h>

#include <atomic>
#include <barrier>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "coin/CoinFixture.h"
#include "coin/postgres/PgPlayerStore.h"
#include "coin/server/CoinHttpServer.h"
#include "coin/server/PlayerAccounts.h"

namespace SorrelDesktop::Coin::Testing {
namespace {

// A reply with every replay mark taken off: the text first sent.
std::string AsFirstSent(std::string reply) {
    // The mark is the only thing expected to differ between a first reply and its repeats, so
    // replies can be compared as whole texts once it is reset.
    const std::string mark = "\"replayed\":true";
    // The search resumes at the spot just rewritten, which no longer matches, so each pass moves
    // on to a later mark and the loop ends.
    for (auto at = reply.find(mark); at != std::string::npos; at = reply.find(mark, at)) {
        reply.replace(at, mark.size(), "\"replayed\":false");
    }
    return reply;
}

// The rounds of the service tests, played by many players at once through a
// real server on a loopback port; the database is read afterwards.
class CoinServerLoadTest : public CoinTest {
  public:
    void SetUp() override {
        CoinTest::SetUp();
        // The base class has already made a service. It is dropped before its replacement is
        // built, so the two never have the same store open together.
        service.reset();
        CoinServiceOptions options = Options();
        options.groupCommit = true;
        service = std::make_unique<CoinService>(options);
        // Accounts live in Postgres when the run has a test database, and otherwise in a SQLite
        // file beside the coin store.
        players = database
                      ? std::make_unique<PlayerAccounts>(
                            std::make_unique<PgPlayerStore>(database->Open()))
                      : std::make_unique<PlayerAccounts>((dir / "players.sqlite").string(), true);
        CoinHttpSettings settings;
        settings.clock = [this] { return clock.load(); };
        settings.utcSeconds = [this] { return utc; };
        settings.registrationsPerHour = 1000;
        // Raw expects status 200 each time, so the request rate is set far above what the threads
        // can reach.
        settings.accountRequestsPerSecond = 100000;
        settings.threads = 8;
        server = std::make_unique<CoinHttpServer>(*service, *players, settings);
        port = server->Start();
    }

    void TearDown() override {
        // The server works on *service and *players, so it must be gone before either of them.
        server.reset();
        players.reset();
        CoinTest::TearDown();
    }

    // A registered player; its token is kept here for Raw.
    CoinCaller Join(const std::string& nickname) {
        // Registers directly with the account store, without an HTTP request, so the hourly
        // registration limit plays no part.
        const auto made = players->Register(nickname, utc);
        tokens[made->account] = made->token;
        return {made->account, nickname};
    }

    std::string Raw(const std::string& request, const CoinCaller& caller) override {
        // One client per thread lets senders run side by side instead of queueing for a shared
        // connection. The port is the key because the main thread lives on into the next test,
        // whose server may listen on another port.
        thread_local std::map<int, std::unique_ptr<httplib::Client>> clients;
        auto& client = clients[port];
        if (!client) {
            client = std::make_unique<httplib::Client>("127.0.0.1", port);
            client->set_read_timeout(20);
        }
        const httplib::Result result = client->Post(
            "/v1/coins",
            {{"Authorization", "Bearer " + caller.account + "." + tokens.at(caller.account)}},
            request, "application/json");
        EXPECT_TRUE(result && result->status == 200);
        return result ? result->body : "";
    }

    // Closes the store and reads one number from it.
    std::int64_t Query(const std::string& sql) {
        // Opens its own connection on each call and leaves shutting the service down to
        // CloseStore, which the tests call first.
        if (database) {
            const PgRows rows = PgConnection(database->Conninfo()).Run(sql.c_str());
            return rows.Count() > 0 && !rows.Null(0, 0) ? rows.Integer(0, 0) : -1;
        }
        sqlite3* db = nullptr;
        EXPECT_EQ(sqlite3_open((dir / "coins.sqlite").string().c_str(), &db), SQLITE_OK);
        sqlite3_stmt* statement = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr), SQLITE_OK) << sql;
        // Stays -1 when the statement gives no row, so a missing row is not taken for a count of
        // zero.
        std::int64_t value = -1;
        if (sqlite3_step(statement) == SQLITE_ROW) {
            value = sqlite3_column_int64(statement, 0);
        }
        sqlite3_finalize(statement);
        sqlite3_close(db);
        return value;
    }

    // The server goes first so that no request reaches a service that is being torn down. Raw
    // cannot be used after this.
    void CloseStore() {
        server.reset();
        service.reset();
    }

    // Atomic because server threads read it for the time while a test thread moves it forward.
    std::atomic<double> clock{100};
    std::unique_ptr<PlayerAccounts> players;
    std::unique_ptr<CoinHttpServer> server;
    std::map<std::string, std::string> tokens;
    int port = 0;
};

TEST_F(CoinServerLoadTest, ManyPlayersAtOnceAndEveryCoinIsAccountedFor) {
    constexpr int ComputerPlayers = 12;
    constexpr int RoundsEach = 3;
    constexpr int Tables = 3;
    std::vector<CoinCaller> soloists;
    for (int i = 0; i < ComputerPlayers; ++i) {
        soloists.push_back(Join("独" + std::to_string(i)));
    }
    std::vector<std::array<CoinCaller, 3>> trios;
    for (int t = 0; t < Tables; ++t) {
        trios.push_back({Join("甲" + std::to_string(t)), Join("乙" + std::to_string(t)),
                         Join("丙" + std::to_string(t))});
    }

    std::map<std::string, std::int64_t> lastCoins;
    std::mutex lastMutex;
    std::vector<std::thread> threads;
    for (const CoinCaller& caller : soloists) {
        threads.emplace_back([&, caller] {
            ComputerPlayer player(*this, caller);
            for (int round = 0; round < RoundsEach; ++round) {
                // A failed ASSERT leaves only this thread's function. Its player then has no entry
                // in lastCoins, and the size check after the joins stops the test.
                ASSERT_TRUE(player.Act("start").ok);
                player.PlayToEnd();
            }
            std::lock_guard lock(lastMutex);
            lastCoins[caller.account] = player.coins;
        });
    }
    // The look at the cards ends for every table at once.
    std::barrier dealt(Tables, [this]() noexcept { clock = clock + 21; });
    for (int t = 0; t < Tables; ++t) {
        // t is copied because the loop goes on changing it while this thread runs; the rest is
        // shared by reference and outlives the joins.
        threads.emplace_back([&, t] {
            std::vector<std::unique_ptr<OnlinePlayer>> seated;
            for (const CoinCaller& caller : trios[t]) {
                seated.push_back(std::make_unique<OnlinePlayer>(*this, caller));
                ASSERT_TRUE(seated.back()->Send("online.sit", t + 1).ok);
            }
            ASSERT_TRUE(seated[0]->Send("online.start").ok);
            dealt.arrive_and_wait();
            // The bound turns a game that never ends into a failed check after the loop instead of
            // a hang.
            for (int guard = 0; guard < 300; ++guard) {
                for (auto& p : seated) {
                    ASSERT_TRUE(p->Poll().ok);
                }
                if (!seated[0]->state || seated[0]->state->phase == DoudizhuGame::END) {
                    break;
                }
                for (auto& p : seated) {
                    // Turn is counted from each player's own seat, so 0 means "mine" in whichever
                    // state it is read. The first match moves and the loop breaks, because the
                    // other states are out of date until the next Poll.
                    if (p->state->turn == 0) {
                        const CoinReply moved = p->MyMove(guard == 0 ? 1 : 0);
                        ASSERT_TRUE(moved.ok) << moved.message;
                        break;
                    }
                }
            }
            ASSERT_TRUE(seated[0]->state && seated[0]->state->phase == DoudizhuGame::END);
            std::lock_guard lock(lastMutex);
            for (auto& p : seated) {
                lastCoins[p->caller.account] = p->coins;
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    // 12 soloists and 3 tables of 3 make 21 accounts.
    ASSERT_EQ(lastCoins.size(), static_cast<std::size_t>(ComputerPlayers + 3 * Tables));
    CloseStore();

    EXPECT_EQ(Query("SELECT COUNT(*) FROM rounds WHERE kind = 'computer' AND status = 'settled'"),
              ComputerPlayers * RoundsEach);
    EXPECT_EQ(Query("SELECT COUNT(*) FROM rounds WHERE kind = 'online' AND status = 'settled'"),
              Tables);
    // Online rounds move coins between their players only.
    EXPECT_EQ(Query("SELECT COUNT(*) FROM (SELECT SUM(s.delta) AS total FROM settlements s "
                    "JOIN rounds r ON r.id = s.round_id WHERE r.kind = 'online' "
                    "GROUP BY s.round_id) AS sums WHERE total != 0"),
              0);
    // Two separate checks: the stored balance is what the last reply told the player, and it is
    // the starting 10000 plus the recorded settlements. A delta of -20 taken twice from the
    // balance would leave 9960 against 9980. COALESCE covers an account without settlements, where
    // SUM gives NULL.
    for (const auto& [account, coins] : lastCoins) {
        SCOPED_TRACE(account);
        const std::int64_t stored =
            Query("SELECT coins FROM accounts WHERE id = '" + account + "'");
        EXPECT_EQ(stored, coins);
        EXPECT_EQ(stored, 10000 + Query("SELECT COALESCE(SUM(delta), 0) FROM settlements "
                                        "WHERE account = '" +
                                        account + "'"));
    }
}

TEST_F(CoinServerLoadTest, EveryRequestSentFourTimesAtOnceIsAppliedOnce) {
    ComputerPlayer player(*this, Join("阿明"));
    // Sends one request text from four threads and expects one reply without the replay mark and
    // three with it, otherwise equal. It then sends the text a fifth time through player, which
    // brings the player's own state up to date from the kept reply.
    const auto atOnce = [&](const std::string& request) {
        std::vector<std::string> replies(4);
        std::vector<std::thread> senders;
        for (std::string& reply : replies) {
            // Each thread writes to its own slot. The vector has its full size from the start, so
            // the slots do not move, and they are read only after the joins.
            senders.emplace_back([&, request] { reply = Raw(request, player.caller); });
        }
        for (auto& sender : senders) {
            sender.join();
        }
        int applied = 0;
        for (const std::string& reply : replies) {
            const CoinReply read = CoinReplyReader::Read(reply);
            EXPECT_TRUE(read.ok) << read.message;
            applied += read.replayed ? 0 : 1;
            EXPECT_TRUE(AsFirstSent(reply) == AsFirstSent(replies[0]));
        }
        EXPECT_EQ(applied, 1);
        return player.Send(request);
    };
    atOnce(player.Request("start"));
    const std::string dealt = player.roundId;
    // Taken after the deal and before any settlement, so the difference at the end is this one
    // round's delta.
    const std::int64_t before = player.coins;
    for (int guard = 0; guard < 400 && player.state->phase != DoudizhuGame::END; ++guard) {
        const CoinReply reply =
            atOnce(player.state->turn != 0 ? player.Request("computer") : player.MyMoveRequest());
        ASSERT_TRUE(reply.ok) << reply.message;
    }
    ASSERT_EQ(player.state->phase, DoudizhuGame::END);
    // The same id as at the start: the repeated "start" requests opened no further round.
    EXPECT_EQ(player.roundId, dealt);
    const std::int64_t after = player.coins;
    CloseStore();
    EXPECT_EQ(Query("SELECT COUNT(*) FROM settlements"), 1);
    // Only one player joined, so the table needs no WHERE clause here.
    EXPECT_EQ(Query("SELECT coins FROM accounts"), after);
    EXPECT_EQ(after - before, Query("SELECT delta FROM settlements"));
}

}  // namespace
}  // namespace SorrelDesktop::Coin::Testing
