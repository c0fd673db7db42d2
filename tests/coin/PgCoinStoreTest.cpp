/*
 * Runs the PostgreSQL-backed coin, player and table stores against a real database and checks that
 * servers sharing it agree on balances, rounds, kept replies and seats. The fixture gives each
 * test its own TestDatabase; several stores opened on it stand for several servers, and a bare
 * PgConnection plays the outsider that changes rows or ends sessions behind their backs.
 * Transactions are tested by failing them halfway and then reading what stayed. Reads that do not
 * block are driven by PollLoop, which runs their callbacks on the test's own thread.
 */
#include <gtest/gtest.h>
#include <poll.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include "coin/CoinAccounts.h"
#include "coin/SecureToken.h"
#include "coin/TestDatabase.h"
#include "coin/postgres/PgPlayerStore.h"
#include "coin/postgres/PgTables.h"

namespace SorrelDesktop::Coin {
namespace {

using Testing::TestDatabase;

// A thread's event loop in small: it waits on every descriptor at once and
// runs what became ready, so that reads out at the same time show it.
class PollLoop {
  public:
    // The returned function holds a pointer to this loop, so the loop has to outlive the reads it
    // is given to. A registration is good for one wake-up: a reader that needs more has to ask
    // again from its callback.
    DescriptorWait Wait() {
        return [this](int descriptor, bool writable, std::function<void()> ready) {
            waiting.push_back({descriptor, writable, std::move(ready)});
        };
    }
    // Counts the descriptors waited on, not the reads asked for: a read held back behind another
    // one does not show here.
    std::size_t Waiting() const { return waiting.size(); }
    // Until nothing waits.
    void Run() {
        while (!waiting.empty()) {
            std::vector<pollfd> watched;
            for (const Waiter& waiter : waiting) {
                watched.push_back(
                    {waiter.descriptor, static_cast<short>(waiter.writable ? POLLOUT : POLLIN), 0});
            }
            // The wait is bounded at 10000 ms, so an answer that never comes fails the test
            // instead of hanging it. Both 0 (timeout) and -1 (error) fail the check. ASSERT leaves
            // only this method, so the calling test goes on with the waiters still listed.
            ASSERT_GT(poll(watched.data(), watched.size(), 10000), 0);
            std::vector<Waiter> ready;
            std::vector<Waiter> still;
            // watched[i] was built from waiting[i], so the index pairs them. Any event counts,
            // including POLLERR and POLLHUP, which poll reports unasked: a reader whose connection
            // broke has to be woken to find out.
            for (std::size_t i = 0; i < watched.size(); ++i) {
                (watched[i].revents != 0 ? ready : still).push_back(std::move(waiting[i]));
            }
            // The list is replaced before a callback runs, because a callback may register again
            // and append to it. The other way round, those new waiters would be overwritten and
            // their reads never finish.
            waiting = std::move(still);
            for (Waiter& waiter : ready) {
                waiter.ready();
            }
        }
    }

  private:
    struct Waiter {
        int descriptor;
        bool writable;
        std::function<void()> ready;
    };
    std::vector<Waiter> waiting;
};

// A server's view of players p and q: p has 100 coins and sits at table 1.
struct TwoPlayers {
    // Members are built in the order they are declared, so accounts exists before tables, which is
    // given it and whose first table is built with it. Player q gets a credential but neither an
    // account nor a seat; the tests use that to check how an absence is remembered.
    TwoPlayers(const std::shared_ptr<PgDatabase>& server, const std::string& digestP,
               const std::string& digestQ)
        : players(server),
          store(server),
          accounts(std::make_unique<PgCoinStore>(server), [] { return std::int64_t{1}; }),
          tables(server, OneTable(accounts), accounts) {
        EXPECT_TRUE(players.Add("p", {"甲", digestP}, 1, std::nullopt));
        EXPECT_TRUE(players.Add("q", {"乙", digestQ}, 1, std::nullopt));
        store.CreateAccount("p", 100, 1, 1);
        tables.At(
            1,
            [](OnlineTable& table, OnlineTables::Seating& seating) {
                // What Sit returns is handed to Took under the account's id, the same id that
                // tables.Find is asked for later.
                seating.Took("p", table.Sit("p", "甲", 5));
            },
            true);
    }

    static std::vector<OnlineTable> OneTable(CoinAccounts& accounts) {
        std::vector<OnlineTable> fresh;
        fresh.emplace_back(1, accounts, 30);
        return fresh;
    }

    PgPlayerStore players;
    PgCoinStore store;
    CoinAccounts accounts;
    PgTables tables;
};

class PgCoinStoreTest : public ::testing::Test {
  public:
    // GTEST_SKIP returns from SetUp and keeps the test body from running, so no test meets the
    // null database. gtest makes a new fixture object for each test, hence a new TestDatabase as
    // well.
    void SetUp() override {
        if (!TestDatabase::Postgres()) {
            GTEST_SKIP() << "no test database (scripts/pg-cluster run)";
        }
        database = std::make_unique<TestDatabase>();
    }

    std::unique_ptr<TestDatabase> database;
};

TEST_F(PgCoinStoreTest, TheSchemaIsMadeFromNothingAndFromTheVersionBefore) {
    // Long enough to be stored compressed.
    std::string olderReply;
    std::string newerReply;
    // Each pass adds 28 bytes of UTF-8, so a reply ends at about 5600 bytes, past the roughly 2 kB
    // row size at which PostgreSQL begins to compress. The different moduli, 3 and 7, keep the two
    // replies from being equal.
    for (int i = 0; i < 200; ++i) {
        olderReply += R"({"seat":)" + std::to_string(i % 3) + R"(,"cards":"红桃" })";
        newerReply += R"({"seat":)" + std::to_string(i % 7) + R"(,"cards":"黑桃" })";
    }
    {
        const auto empty = database->Open();
        EXPECT_EQ(empty->Version(), 0);
        // Stops one version short, so that the rows below are written under the older schema and
        // there is a real step left to take.
        empty->Migrate(PgDatabase::SchemaVersion - 1);
        EXPECT_EQ(empty->Version(), PgDatabase::SchemaVersion - 1);
        // What the older schema held stays.
        PgConnection older(database->Conninfo());
        older.Run(
            "INSERT INTO accounts(id, coins, grant_day, created_utc) VALUES('old', 77, 1, 1)");
        older.Run(
            "INSERT INTO kept_replies(account, family, request_id, request, reply, utc) "
            "VALUES('old', 'computer', 'older', 'request', $1, 4)",
            {olderReply});
        // Pins the starting point: without this check, the lz4 found further down could have been
        // the compression all along.
        ASSERT_EQ(older.Run("SELECT pg_column_compression(reply) FROM kept_replies").Text(0, 0),
                  "pglz");
        PgPlayerStore(database->Open()).Add("older", {"老玩家", "digest"}, 1, std::nullopt);
    }
    // Open alone does not migrate, as the version 0 above shows; by the time a store has been
    // constructed the schema must have reached SchemaVersion.
    PgCoinStore store(database->Open());
    EXPECT_EQ(database->Open()->Version(), PgDatabase::SchemaVersion);
    EXPECT_EQ(store.FindAccount("old")->coins, 77);
    // The account's round and last reply, the one kept before read back whole.
    store.Shared()->Run("old", "computer", "older", [&](SharedRequests::Request& request) {
        EXPECT_EQ(request.LastReply()->reply, olderReply);
        EXPECT_FALSE(request.Round());
        request.KeepRound({"round", "state"});
        request.KeepReply({"id", "request", newerReply, 5});
    });
    // A second Run reads back what the first one kept, so the values have been through the
    // database. It has to use the id given to KeepReply, since a reply is handed only to the
    // request it was kept for.
    store.Shared()->Run("old", "computer", "id", [&](SharedRequests::Request& request) {
        EXPECT_EQ(request.Round()->state, "state");
        EXPECT_EQ(request.LastReply()->reply, newerReply);
    });
    // Replies written from now on take the cheaper compression, and their
    // rows leave room for the next version on the same page.
    PgConnection after(database->Conninfo());
    EXPECT_EQ(after.Run("SELECT pg_column_compression(reply) FROM kept_replies").Text(0, 0), "lz4");
    EXPECT_EQ(
        after.Run("SELECT reloptions::text FROM pg_class WHERE oid = 'kept_replies'::regclass")
            .Text(0, 0),
        "{fillfactor=50}");
    PgPlayerStore players(database->Open());
    EXPECT_EQ(players.Find("older")->nickname, "老玩家");
    EXPECT_TRUE(players.Add("p", {"name", "digest"}, 1, std::nullopt));
    EXPECT_EQ(players.Find("p")->nickname, "name");
    // Opening again changes nothing.
    PgCoinStore again(database->Open());
    EXPECT_EQ(again.FindAccount("old")->coins, 77);
    EXPECT_EQ(database->Open()->Version(), PgDatabase::SchemaVersion);
}

TEST_F(PgCoinStoreTest, TheOnlineTablesAreMadeOnceAndKeptForEveryServer) {
    CoinAccounts accounts(std::make_unique<PgCoinStore>(database->Open()),
                          [] { return std::int64_t{1}; });
    std::vector<OnlineTable> fresh;
    fresh.emplace_back(1, accounts, 30);
    fresh.emplace_back(2, accounts, 60);
    PgTables first(database->Open(), fresh, accounts);
    first.At(
        2,
        [](OnlineTable& table, OnlineTables::Seating& seating) {
            seating.Took("old", table.Sit("old", "老玩家", 5));
        },
        true);
    // A second server starting with fresh tables finds the kept ones.
    PgTables second(database->Open(), fresh, accounts);
    ASSERT_TRUE(second.Find("old"));
    EXPECT_EQ(second.Find("old")->table, 2);
    const std::string listing = second.Listing(nullptr);
    // A single Sit is expected to leave table 2 at revision 2 with one player. The whole listing
    // is printed on failure, since a bare npos would not tell what differed.
    EXPECT_NE(listing.find(R"("id":2,"revision":2,"count":1)"), std::string::npos) << listing;
    EXPECT_NE(listing.find(R"("nickname":"老玩家")"), std::string::npos) << listing;
    // The same account cannot take a second seat, at any server.
    EXPECT_THROW(second.At(
                     1,
                     [](OnlineTable& table, OnlineTables::Seating& seating) {
                         seating.Took("old", table.Sit("old", "老玩家", 6));
                     },
                     true),
                 CoinStoreError);
    // The refused call must leave nothing behind: had the Sit been kept without its seat, table 1
    // would count 1 here.
    second.At(
        1, [](OnlineTable& table, OnlineTables::Seating&) { EXPECT_EQ(table.Count(), 0); }, true);
}

TEST_F(PgCoinStoreTest, ANewerSchemaIsRefused) {
    // Migrating first makes schema_version exist with a row to overwrite. The store then has to
    // throw from its constructor, so a server with an older schema never gets a store object to
    // work with.
    database->Open()->Migrate();
    PgConnection(database->Conninfo()).Run("UPDATE schema_version SET version = 99");
    EXPECT_THROW(PgCoinStore(database->Open()), CoinStoreError);
}

// Two servers on one database: a round settles once whichever asks, balances
// move in full or not at all.
TEST_F(PgCoinStoreTest, TwoServersSettlingTheSameRoundsPayOnce) {
    PgCoinStore first(database->Open());
    PgCoinStore second(database->Open());
    constexpr int Rounds = 40;
    first.CreateAccount("alice", 1000, 0, 0);
    first.CreateAccount("bob", 1000, 0, 0);
    std::vector<std::string> ids;
    for (int i = 0; i < Rounds; ++i) {
        // Rounds are begun alternately at the two servers, while every thread settles all of them,
        // so half of what a store settles was begun at the other one.
        ids.push_back(SecureToken::NewHex());
        (i % 2 == 0 ? first : second).BeginRound(ids.back(), "online", 0);
    }
    std::atomic<int> settled{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // All four threads walk the ids in the same order, which brings them onto the same round
        // at about the same time. t is captured by value because the loop goes on changing it;
        // what is captured by reference lives until after the joins.
        threads.emplace_back([&, t] {
            CoinStore& store = t % 2 == 0 ? static_cast<CoinStore&>(first) : second;
            for (const std::string& id : ids) {
                // Each settlement asked by four threads on two servers at once.
                if (store.Settle(id, {{"alice", 3}, {"bob", -3}}, std::nullopt, 0)) {
                    settled += 1;
                }
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    // Settle is called 160 times, four times for each of 40 rounds, and must return true exactly
    // 40 times. Alice then holds 1000 + 3 * 40 = 1120 and bob 880.
    EXPECT_EQ(settled.load(), Rounds);
    EXPECT_EQ(second.FindAccount("alice")->coins, 1000 + 3 * Rounds);
    EXPECT_EQ(first.FindAccount("bob")->coins, 1000 - 3 * Rounds);
    EXPECT_EQ(second.RoundStatus(ids[0]), "settled");
    // One that would take a balance below zero changes nothing.
    const std::string overdrawn = SecureToken::NewHex();
    // Bob holds 880, so taking 5000 would leave him at -4120. The settlement must be refused as a
    // whole and the round stay running.
    first.BeginRound(overdrawn, "online", 0);
    EXPECT_THROW(second.Settle(overdrawn, {{"alice", 5000}, {"bob", -5000}}, std::nullopt, 0),
                 CoinStoreError);
    EXPECT_EQ(first.RoundStatus(overdrawn), "running");
    EXPECT_EQ(first.FindAccount("bob")->coins, 1000 - 3 * Rounds);
}

TEST_F(PgCoinStoreTest, AReplyKeptForARequestIsFoundByEveryServerAndKeptOnce) {
    PgCoinStore first(database->Open());
    PgCoinStore second(database->Open());
    first.CreateAccount("alice", 1000, 0, 0);
    first.BeginRound("round", "computer", 0);
    const CoinStore::Receipt receipt{"alice", "request", "the reply"};
    ASSERT_TRUE(first.Settle("round", {{"alice", 40}}, receipt, 0));
    CoinStore::Settlement again;
    // The outcome is checked right after this call, so the test relies on the callback having run
    // before SettleLater returns. The repeat reports settled as false and brings back the kept
    // reply, and alice stays at 1000 + 40 = 1040.
    second.SettleLater("round", {{"alice", 40}}, receipt, 0,
                       [&](const CoinStore::Settlement& outcome) { again = outcome; });
    EXPECT_FALSE(again.settled);
    EXPECT_EQ(again.keptReply, "the reply");
    EXPECT_EQ(second.FindReceipt("round", "alice", "request"), "the reply");
    EXPECT_EQ(second.FindAccount("alice")->coins, 1040);
    // A daily grant is paid once, whichever server sees the day first.
    EXPECT_TRUE(second.Grant("alice", 5, 5000, 0));
    EXPECT_FALSE(first.Grant("alice", 5, 5000, 0));
    // 1040 + 5000 = 6040: the second grant for day 5 added nothing.
    EXPECT_EQ(first.FindAccount("alice")->coins, 6040);
}

// A request's own write and its settlement commit together or not at all.
TEST_F(PgCoinStoreTest, ASettlementInsideAnotherTransactionCommitsOrFailsWithIt) {
    const auto db = database->Open();
    PgCoinStore store(db);
    store.CreateAccount("alice", 1000, 0, 0);
    store.BeginRound("kept", "online", 0);
    store.BeginRound("dropped", "online", 0);
    // Updates the round and settles it on the same connection, so both belong to one transaction.
    // The round's id doubles as the receipt's request id, and note is both the new kind and the
    // kept reply. With fail set, the throw comes after both writes have gone through, which is
    // when a half commit would show.
    const auto settleWith = [&](const std::string& round, const std::string& note, bool fail) {
        CoinStore::Settlement outcome;
        db->Transact(PgDatabase::Isolation::Serializable, PgDatabase::Durability::Synchronous,
                     [&](PgConnection& connection) {
                         connection.Run("UPDATE rounds SET kind = $2 WHERE id = $1", {round, note});
                         outcome =
                             PgCoinStore::SettleWithin(connection, round, {{"alice", 25}},
                                                       CoinStore::Receipt{"alice", round, note}, 0);
                         if (fail) {
                             throw CoinStoreError("the request failed after settling");
                         }
                     });
        return outcome;
    };
    EXPECT_THROW(settleWith("dropped", "written", true), CoinStoreError);
    EXPECT_EQ(store.RoundStatus("dropped"), "running");
    EXPECT_EQ(store.FindReceipt("dropped", "alice", "dropped"), std::nullopt);
    EXPECT_EQ(store.FindAccount("alice")->coins, 1000);
    // A connection of its own sees only what was committed: the kind must still be the "online"
    // that BeginRound was given, not "written".
    EXPECT_EQ(PgConnection(database->Conninfo())
                  .Run("SELECT kind FROM rounds WHERE id = 'dropped'")
                  .Text(0, 0),
              "online");

    EXPECT_TRUE(settleWith("kept", "written", false).settled);
    EXPECT_EQ(store.FindAccount("alice")->coins, 1025);
    EXPECT_EQ(PgConnection(database->Conninfo())
                  .Run("SELECT kind FROM rounds WHERE id = 'kept'")
                  .Text(0, 0),
              "written");
    // Asked again, nothing moves and the kept reply comes back.
    const CoinStore::Settlement again = settleWith("kept", "written", false);
    EXPECT_FALSE(again.settled);
    EXPECT_EQ(again.keptReply, "written");
    EXPECT_EQ(store.FindAccount("alice")->coins, 1025);
}

// A store call inside a request's transaction that fails fails the request,
// even when the failure was caught on the way: nothing half done commits.
TEST_F(PgCoinStoreTest, ARequestWhoseStoreCallFailedCommitsNothing) {
    PgCoinStore store(database->Open());
    store.CreateAccount("alice", 1000, 0, 0);
    store.BeginRound("round", "computer", 0);
    EXPECT_THROW(
        store.Shared()->Run("alice", "computer", "settling",
                            [&](SharedRequests::Request& request) {
                                // Written before the failure, this is the half-done work that the
                                // last check looks for: the next request must find no round.
                                request.KeepRound({"round", "state"});
                                // Bob has no account: the settlement fails.
                                CoinStore::Settlement outcome;
                                store.SettleLater(
                                    "round", {{"alice", 5}, {"bob", -5}}, std::nullopt, 0,
                                    [&](const CoinStore::Settlement& done) { outcome = done; });
                                // The failure arrives as a value in the outcome, and the lambda
                                // returns normally. Run must throw all the same, or the caller
                                // would take the request for done.
                                EXPECT_TRUE(outcome.error);
                            }),
        CoinStoreError);
    EXPECT_EQ(store.RoundStatus("round"), "running");
    EXPECT_EQ(store.FindAccount("alice")->coins, 1000);
    store.Shared()->Run("alice", "computer", "next",
                        [](SharedRequests::Request& request) { EXPECT_FALSE(request.Round()); });
}

TEST_F(PgCoinStoreTest, AKeptReplyIsGivenOnlyToTheRequestItWasMadeFor) {
    PgCoinStore store(database->Open());
    SharedRequests& shared = *store.Shared();
    shared.Run("alice", "computer", "first", [](SharedRequests::Request& request) {
        EXPECT_FALSE(request.LastReply());
        request.KeepRound({"round", "state"});
        request.KeepReply({"first", "asked", "answered", 5});
    });
    shared.Run("alice", "computer", "second", [](SharedRequests::Request& request) {
        // The reply is tied to the request id and withheld from "second", while the round is tied
        // to the account and family and handed to whichever request comes next.
        EXPECT_FALSE(request.LastReply());
        EXPECT_EQ(request.Round()->state, "state");
    });
    // Asked again under the first id, the reply is still there: a request that keeps nothing
    // leaves the earlier reply in place.
    shared.Run("alice", "computer", "first", [](SharedRequests::Request& request) {
        const std::optional<SharedRequests::KeptReply> kept = request.LastReply();
        ASSERT_TRUE(kept);
        EXPECT_EQ(kept->requestId, "first");
        EXPECT_EQ(kept->request, "asked");
        EXPECT_EQ(kept->reply, "answered");
        EXPECT_EQ(kept->utc, 5);
    });
    // Another family's row, and a row not yet holding a reply, give none.
    shared.Run("alice", "online", "first",
               [](SharedRequests::Request& request) { EXPECT_FALSE(request.LastReply()); });
    shared.Run("bob", "computer", "",
               [](SharedRequests::Request& request) { EXPECT_FALSE(request.LastReply()); });
}

// A request against the computer reads its credential in its own
// transaction: what it does in the store joins it and is kept only when the
// whole commits; an unknown player is known without anything left locked.
TEST_F(PgCoinStoreTest, ACredentialReadWithinARequestOpensTheRequestsTransaction) {
    const auto server = database->Open();
    PgPlayerStore players(server);
    PgCoinStore store(server);
    ASSERT_TRUE(players.Add("p", {"甲", "digest"}, 1, std::nullopt));
    PgConnection other(database->Conninfo());
    // Asks from a separate session whether p's row can be locked. NOWAIT is essential: the
    // transaction holding the lock runs on this same thread, so a probe that waited would never
    // return. ROLLBACK gives back a lock that was got and clears the aborted transaction when it
    // was not. A row that is missing or not yet committed counts as free too.
    const auto rowIsFree = [&other] {
        other.Execute("BEGIN");
        bool free = true;
        try {
            other.Run("SELECT 1 FROM kept_replies WHERE account = 'p' FOR UPDATE NOWAIT");
        } catch (const PgError&) {
            free = false;
        }
        other.Execute("ROLLBACK");
        return free;
    };
    // Marks the round and the reply with the id, so that a later read tells which call's writes
    // lasted.
    const auto keep = [&store](const std::string& id) {
        store.Shared()->Run("p", "computer", id, [&id](SharedRequests::Request& request) {
            request.KeepRound({"round", "state " + id});
            request.KeepReply({id, "asked", "answered " + id, 5});
        });
    };

    // The row has to be committed before the probe can mean anything. Had keep("1") inserted it,
    // the other session would not see it yet and rowIsFree would answer true in the middle of the
    // transaction.
    keep("0");
    players.FindWithin("p", [&](const std::optional<PlayerStore::Player>& player) {
        ASSERT_TRUE(player);
        EXPECT_EQ(player->digest, "digest");
        // The Run inside keep joins the transaction that FindWithin has open on this thread,
        // instead of committing one of its own.
        keep("1");
        // The request's row lock lasts until the whole transaction ends.
        EXPECT_FALSE(rowIsFree());
    });
    EXPECT_TRUE(rowIsFree());

    EXPECT_THROW(players.FindWithin("p",
                                    [&](const std::optional<PlayerStore::Player>&) {
                                        // This keep succeeds by itself; the throw after it is what
                                        // undoes it, so the next request still reads "state 1".
                                        keep("2");
                                        throw CoinStoreError("the request failed");
                                    }),
                 CoinStoreError);
    store.Shared()->Run("p", "computer", "3", [](SharedRequests::Request& request) {
        EXPECT_EQ(request.Round()->state, "state 1");
    });

    // An unknown player still gets the callback, exactly once and with an empty optional.
    int asked = 0;
    players.FindWithin("nobody", [&](const std::optional<PlayerStore::Player>& player) {
        ++asked;
        EXPECT_FALSE(player);
    });
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(rowIsFree());
}

// A request is first authenticated; its balance and seat come along with the
// credential, read once, in that thread and outside a transaction only, and
// never past a change the thread made itself.
TEST_F(PgCoinStoreTest, TheBalanceAndSeatReadWithACredentialServeTheNextReadsOnce) {
    const auto server = database->Open();
    TwoPlayers world(server, "digest", "digest");
    PgPlayerStore& players = world.players;
    PgCoinStore& store = world.store;
    PgTables& tables = world.tables;
    // Another server's changes after the credential was read.
    PgConnection other(database->Conninfo());
    const auto elsewhere = [&other](std::int64_t coins) {
        other.Run("UPDATE accounts SET coins = $1::bigint WHERE id = 'p'", {std::to_string(coins)});
    };

    // Find brings p's balance of 100 and the seat at table 1 along with the credential. The
    // changes made next let the checks tell that remembered copy from a fresh read.
    EXPECT_EQ(players.Find("p")->digest, "digest");
    elsewhere(50);
    other.Run("DELETE FROM online_seats WHERE account = 'p'");
    // Another thread has no part in the copy and reads 50. Its read must not use the copy up
    // either: this thread still gets 100 once afterwards, and 50 from then on.
    std::thread([&] { EXPECT_EQ(store.FindAccount("p")->coins, 50); }).join();
    EXPECT_EQ(store.FindAccount("p")->coins, 100);
    // Balance and seat are used up separately: the seat is still served after the balance was
    // taken, and the next Find sees that it is gone.
    EXPECT_EQ(tables.Find("p")->table, 1);
    EXPECT_EQ(store.FindAccount("p")->coins, 50);
    EXPECT_FALSE(tables.Find("p"));

    ASSERT_TRUE(players.Find("p"));
    // The thread's own write drops the remembered 50, so the next read gives 50 + 10 = 60. The
    // grant is due because day 2 comes after the grant day 1 the account was created with.
    EXPECT_TRUE(store.Grant("p", 2, 10, 1));
    EXPECT_EQ(store.FindAccount("p")->coins, 60);

    ASSERT_TRUE(players.Find("p"));
    elsewhere(70);
    // Inside a transaction the remembered 60 is passed over, and the read gives the 70 that is in
    // the database.
    server->Transact(PgDatabase::Isolation::RepeatableRead, PgDatabase::Durability::Behind,
                     [&](PgConnection&) { EXPECT_EQ(store.FindAccount("p")->coins, 70); });

    // Neither account nor seat yet: known to be missing without asking.
    ASSERT_TRUE(players.Find("q"));
    other.Run("INSERT INTO accounts(id, coins, grant_day, created_utc) VALUES('q', 5, 1, 1)");
    // Absence is remembered like a value: the account just inserted is missed by the first read
    // and found with its 5 coins by the second.
    EXPECT_FALSE(store.FindAccount("q"));
    EXPECT_FALSE(tables.Find("q"));
    EXPECT_EQ(store.FindAccount("q")->coins, 5);
}

TEST_F(PgCoinStoreTest, ReadsOutAtOnceOnOneThreadGiveWhatTheBlockingReadGives) {
    const auto server = database->Open();
    TwoPlayers world(server, "digest-p", "digest-q");
    PgPlayerStore& players = world.players;
    PgCoinStore& store = world.store;
    PgTables& tables = world.tables;
    PgConnection other(database->Conninfo());

    const auto told = [](const std::string& account,
                         const std::optional<PlayerStore::Player>& player) {
        return account + ":" + (player ? player->nickname + "/" + player->digest : "-");
    };
    PollLoop loop;
    std::vector<std::string> heard;
    // account and then are captured by value because the callback runs after find has returned.
    // heard and the stores are locals of the test and outlive the loop's run.
    const auto find = [&](const std::string& account, std::function<void()> then) {
        players.FindLater(account, loop.Wait(),
                          [&, account, then](std::optional<PlayerStore::Player> player,
                                             std::exception_ptr failure) {
                              EXPECT_FALSE(failure);
                              heard.push_back(told(account, player));
                              then();
                          });
    };
    // The callback runs on the thread that waits, so what came with the credential serves it just
    // as after a blocking Find: 100 once, then the 50 written elsewhere.
    find("p", [&] {
        // Changed by another server after the credential's read.
        other.Run("UPDATE accounts SET coins = 50 WHERE id = 'p'");
        EXPECT_EQ(store.FindAccount("p")->coins, 100);
        EXPECT_EQ(tables.Find("p")->table, 1);
        EXPECT_EQ(store.FindAccount("p")->coins, 50);
    });
    find("q", [&] {
        other.Run("INSERT INTO accounts(id, coins, grant_day, created_utc) VALUES('q', 5, 1, 1)");
        EXPECT_FALSE(store.FindAccount("q"));
        EXPECT_FALSE(tables.Find("q"));
    });
    find("nobody", [] {});
    // The thread was held up by none of them: one is out, the others go
    // together once it is answered.
    EXPECT_EQ(loop.Waiting(), 1u);
    EXPECT_TRUE(heard.empty());
    loop.Run();
    // Sorting makes the comparison independent of the order in which the callbacks ran.
    std::sort(heard.begin(), heard.end());
    EXPECT_EQ(heard, (std::vector<std::string>{"nobody:-", "p:甲/digest-p", "q:乙/digest-q"}));
    EXPECT_EQ(heard, (std::vector<std::string>{told("nobody", players.Find("nobody")),
                                               told("p", players.Find("p")),
                                               told("q", players.Find("q"))}));
}

TEST_F(PgCoinStoreTest, AReadOutWhenTheDatabaseEndsItsSessionIsAskedAgainAndTheNextServes) {
    const auto server = database->Open(4);
    PgPlayerStore players(server);
    ASSERT_TRUE(players.Add("p", {"甲", "digest-p"}, 1, std::nullopt));
    PollLoop loop;
    std::vector<std::string> heard;
    const auto find = [&] {
        players.FindLater(
            "p", loop.Wait(),
            [&](std::optional<PlayerStore::Player> player, std::exception_ptr failure) {
                EXPECT_FALSE(failure);
                heard.push_back(player ? player->nickname : "-");
            });
    };
    find();
    find();
    // The database ends every other session while one read is out and another waits for it.
    PgConnection(database->Conninfo())
        .Run(
            "SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
            "WHERE pid <> pg_backend_pid() AND datname = current_database()");
    // Both reads must be answered without a failure reaching their callbacks. heard takes one
    // entry per callback, so a read answered twice after being asked again would show as well.
    loop.Run();
    find();
    loop.Run();
    EXPECT_EQ(heard, (std::vector<std::string>{"甲", "甲", "甲"}));
}

TEST_F(PgCoinStoreTest, AReadThatFailsAmongReadsSentTogetherFailsAlone) {
    const auto server = database->Open(4);
    PollLoop loop;
    std::vector<std::string> heard;
    // Turns each answer into one word in heard. The failure is rethrown so that its type is
    // checked too: a CoinStoreError is noted as "failed", while an exception of another type would
    // escape.
    const auto read = [&](const char* sql, const std::string& value) {
        server->ReadLater(sql, {value}, loop.Wait(),
                          [&](std::shared_ptr<const PgRows> rows, std::exception_ptr failure) {
                              try {
                                  if (failure) {
                                      std::rethrow_exception(failure);
                                  }
                                  heard.push_back(rows->Text(0, 0));
                              } catch (const CoinStoreError&) {
                                  heard.push_back("failed");
                              }
                          });
    };
    read("SELECT $1::text", "first");
    // These two go out together once the first is answered.
    read("SELECT (1 / $1::integer)::text", "0");
    read("SELECT $1::text", "third");
    loop.Run();
    // The list is not sorted, so the answers must come in the order asked. Dividing 1 by 0 is an
    // error in PostgreSQL, and it may cost only the middle read although the third went out with
    // it.
    EXPECT_EQ(heard, (std::vector<std::string>{"first", "failed", "third"}));
}

// A request's balance comes along with its account's row lock; every read of
// it inside the request is what the request's own snapshot and writes say.
TEST_F(PgCoinStoreTest, ABalanceReadInARequestIsTheOneItsOwnWritesLeft) {
    const auto server = database->Open();
    PgPlayerStore players(server);
    PgCoinStore store(server);
    ASSERT_TRUE(players.Add("p", {"甲", "digest"}, 1, std::nullopt));
    store.CreateAccount("p", 100, 1, 1);
    store.BeginRound("round", "computer", 1);
    // Leaves a remembered balance of 100 on this thread, which the request below has to ignore in
    // favour of 90.
    ASSERT_TRUE(players.Find("p"));
    // Changed by another server after the credential's read, before the request.
    PgConnection(database->Conninfo()).Run("UPDATE accounts SET coins = 90 WHERE id = 'p'");
    store.Shared()->Run("p", "computer", "settle", [&](SharedRequests::Request&) {
        // The balance that came with the row lock may serve the first read and a query the second;
        // both have to say 90.
        EXPECT_EQ(store.FindAccount("p")->coins, 90);
        EXPECT_EQ(store.FindAccount("p")->coins, 90);
        EXPECT_TRUE(store.Settle("round", {{"p", -30}}, std::nullopt, 1));
        // 90 - 30 = 60: a balance fetched with the lock must not outlive the request's own write.
        EXPECT_EQ(store.FindAccount("p")->coins, 60);
    });
    store.Shared()->Run("p", "computer", "grant", [&](SharedRequests::Request&) {
        EXPECT_TRUE(store.Grant("p", 2, 5, 1));
        EXPECT_EQ(store.FindAccount("p")->coins, 65);
    });
    // 60 + 5 = 65, and it reads the same outside the request once that has committed.
    EXPECT_EQ(store.FindAccount("p")->coins, 65);
}

TEST_F(PgCoinStoreTest, LostConnectionsAreMadeAgainAndAnUnreachableDatabaseIsAStoreError) {
    PgCoinStore store(database->Open(4));
    store.CreateAccount("alice", 1000, 0, 0);
    ASSERT_TRUE(store.FindAccount("alice"));
    // The database ends every other session, as a restart of it would.
    PgConnection(database->Conninfo())
        .Run(
            "SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
            "WHERE pid <> pg_backend_pid() AND datname = current_database()");
    // The first call after the cut must succeed without the caller noticing the lost session, and
    // the write after it must go through too.
    EXPECT_EQ(store.FindAccount("alice")->coins, 1000);
    EXPECT_TRUE(store.Grant("alice", 2, 5000, 0));
    // The service answers this with its retryable failure.
    EXPECT_THROW(PgDatabase("postgresql:///sorrel?host=/nonexistent", 1), CoinStoreError);
}

}  // namespace
}  // namespace SorrelDesktop::Coin
