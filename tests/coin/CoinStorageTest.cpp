/*
 * Exercises the storage side of the coin service, from the in-memory reply cache to the SQLite
 * store with its group-committing writer and its checkpointer. The store tests follow one pattern:
 * act from one or many threads, compare balances and callbacks, then close the store and reopen
 * the file to see that what was reported is what was kept. The inner scopes matter, because a
 * second store on the same file is refused while the first is open. Other tests go below the store
 * and use shared connections directly to look at the log, the query plan or the number of commits.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <future>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "coin/ReplyCache.h"
#include "coin/SecureToken.h"
#include "coin/SqliteCheckpointer.h"
#include "coin/SqliteCoinStore.h"
#include "coin/SqliteStatement.h"
#include "coin/SqliteWriter.h"

namespace SorrelDesktop::Coin {
namespace {

// The last argument of Store and Find is the current time in seconds, passed in by hand so that
// expiry can be tested without waiting.
TEST(ReplyCacheTest, KeepsTheLastReplyOfEachAccountAndFamilyForAWhile) {
    ReplyCache cache;
    cache.Store("alice", "computer", "id1", "start", "dealt", 0);
    cache.Store("alice", "online", "id2", "sit", "seated", 0);
    cache.Store("bob", "computer", "id1", "start", "bob dealt", 0);

    const auto hit = cache.Find("alice", "computer", "id1", "start", 1);
    ASSERT_TRUE(hit);
    EXPECT_TRUE(hit->sameRequest);
    EXPECT_EQ(hit->reply, "dealt");
    // The identifier matches but the request text does not, so there is a hit with sameRequest
    // false. That differs from a miss and lets a caller refuse a reused identifier.
    EXPECT_FALSE(cache.Find("alice", "computer", "id1", "play", 1)->sameRequest);
    EXPECT_EQ(cache.Find("alice", "online", "id2", "sit", 1)->reply, "seated");
    EXPECT_EQ(cache.Find("bob", "computer", "id1", "start", 1)->reply, "bob dealt");
    // Alice used id1 in the computer family, so looking in the online family must miss.
    EXPECT_FALSE(cache.Find("alice", "online", "id1", "start", 1));

    // A newer request of the same family takes the place of the older one.
    cache.Store("alice", "computer", "id3", "bid", "bid taken", 2);
    EXPECT_FALSE(cache.Find("alice", "computer", "id1", "start", 3));
    EXPECT_EQ(cache.Find("alice", "computer", "id3", "bid", 3)->reply, "bid taken");

    // Then they go once their time is over.
    EXPECT_TRUE(cache.Find("alice", "computer", "id3", "bid", 2 + ReplyCache::KeepSeconds));
    // The reply was stored at second 2: at 2 + KeepSeconds it is still found, one second later it
    // is gone.
    EXPECT_FALSE(cache.Find("alice", "computer", "id3", "bid", 3 + ReplyCache::KeepSeconds));
    // The entries stored at second 0 have run out as well, so no bytes may remain counted.
    EXPECT_EQ(cache.Bytes(3 + ReplyCache::KeepSeconds), 0u);
}

TEST(ReplyCacheTest, ManyAccountsNeverHoldMoreThanItsBytes) {
    constexpr std::size_t Budget = 64 * 1024;
    ReplyCache cache(Budget);
    const std::string reply(1000, 'r');
    // Ten million bytes of replies pass through a budget of 65536, which has room for at most 65
    // of them. The limit is checked after each store, not just at the end.
    for (int i = 0; i < 10000; ++i) {
        cache.Store("player" + std::to_string(i), "computer", "id", "start", reply, 0);
        ASSERT_LE(cache.Bytes(0), Budget);
    }
    // Rules out a cache that keeps within its budget by throwing everything away: over half must
    // still be in use, with the newest reply present and the oldest gone.
    EXPECT_GT(cache.Bytes(0), Budget / 2);
    EXPECT_TRUE(cache.Find("player9999", "computer", "id", "start", 0));
    EXPECT_FALSE(cache.Find("player0", "computer", "id", "start", 0));
}

class SqliteCoinStoreTest : public ::testing::Test {
  public:
    void SetUp() override {
        std::random_device random;
        // Two random draws in the name keep test processes that run at the same time out of each
        // other's folders.
        dir = std::filesystem::temp_directory_path() /
              ("sorrel-store-" + std::to_string(random()) + std::to_string(random()));
        std::filesystem::create_directories(dir);
    }
    void TearDown() override {
        std::error_code ignored;
        // The error_code overload reports a failed removal without throwing, so leftovers cannot
        // fail a test that passed. Stores local to a test body are already closed by now.
        std::filesystem::remove_all(dir, ignored);
    }
    std::string File() const { return (dir / "coins.sqlite").string(); }

    std::filesystem::path dir;
};

// Sixteen threads each settle 40 rounds against one shared bank account and mix in 40 settlements
// that must fail, to show that sharing a sync neither loses nor spreads a result.
TEST_F(SqliteCoinStoreTest, SettlementsFromManyThreadsShareSyncsAndEachStandsAlone) {
    constexpr int Threads = 16;
    constexpr int Each = 40;
    std::atomic<int> refused{0};
    std::uint64_t commitsBefore = 0;
    {
        SqliteCoinStore store(File(), 0, true);
        for (int t = 0; t < Threads; ++t) {
            store.CreateAccount("p" + std::to_string(t), 100000, 0, 0);
        }
        store.CreateAccount("bank", 1000000000, 0, 0);
        // Taken after the accounts exist, so that their commits do not count towards the limit
        // checked below.
        commitsBefore = store.Commits();
        std::vector<std::thread> threads;
        for (int t = 0; t < Threads; ++t) {
            threads.emplace_back([&, t] {
                const std::string player = "p" + std::to_string(t);
                for (int i = 0; i < Each; ++i) {
                    const std::string round = SecureToken::NewHex();
                    store.BeginRound(round, "online", 0);
                    EXPECT_TRUE(store.Settle(round, {{player, 7}, {"bank", -7}}, std::nullopt, 0));
                    // The same round settled again returns false and moves nothing; otherwise the
                    // final balances would be too high.
                    EXPECT_FALSE(store.Settle(round, {{player, 7}, {"bank", -7}}, std::nullopt, 0));
                    // A settlement that cannot stand fails alone, whatever shares its sync.
                    const std::string broken = SecureToken::NewHex();
                    store.BeginRound(broken, "online", 0);
                    try {
                        // There is no account "nobody", so the whole settlement has to fail,
                        // including the coin for the player. A coin that slipped through would
                        // show in the exact balance below.
                        store.Settle(broken, {{player, 1}, {"nobody", -1}}, std::nullopt, 0);
                    } catch (const CoinStoreError&) {
                        refused += 1;
                    }
                    // The failed settlement leaves the round open rather than half finished.
                    EXPECT_EQ(store.RoundStatus(broken), "running");
                }
            });
        }
        for (auto& thread : threads) {
            thread.join();
        }
        EXPECT_EQ(refused.load(), Threads * Each);
        for (int t = 0; t < Threads; ++t) {
            // 100000 + 7 × 40 = 100280 for each player. The bank gives 7 × 640 = 4480 in total.
            EXPECT_EQ(store.FindAccount("p" + std::to_string(t))->coins, 100000 + 7 * Each);
        }
        EXPECT_EQ(store.FindAccount("bank")->coins, 1000000000 - 7 * Each * Threads);
        // Five calls a settlement: many went to disk together.
        EXPECT_LT(store.Commits() - commitsBefore, static_cast<std::uint64_t>(5 * Each * Threads));
    }
    // What was said is what the file holds.
    SqliteCoinStore reopened(File(), 0);
    // Reopening is possible because the scope above has closed the first store; the figures now
    // come from the file.
    EXPECT_EQ(reopened.FindAccount("p3")->coins, 100000 + 7 * Each);
    EXPECT_EQ(reopened.FindAccount("bank")->coins, 1000000000 - 7 * Each * Threads);
}

TEST_F(SqliteCoinStoreTest, ASettlementAskedTwiceWithoutWaitingSettlesOnceAndFindsItsReply) {
    std::vector<CoinStore::Settlement> outcomes;
    std::mutex outcomesMutex;
    std::condition_variable told;
    // The callback may run on a thread of the store, so the list is guarded. List, mutex and
    // condition variable are declared before the store and therefore outlive it and its callbacks.
    const auto settled = [&](const CoinStore::Settlement& outcome) {
        std::lock_guard lock(outcomesMutex);
        outcomes.push_back(outcome);
        told.notify_all();
    };
    {
        SqliteCoinStore store(File(), 0, true);
        store.CreateAccount("alice", 1000, 0, 0);
        store.BeginRound("round", "computer", 0);
        const CoinStore::Receipt receipt{"alice", "request", "the reply"};
        // The same request twice before either is on disk, and a stranger's.
        store.SettleLater("round", {{"alice", 40}}, receipt, 0, settled);
        // Asked before the first is known to be done, this must not pay again but come back with
        // the receipt's reply.
        store.SettleLater("round", {{"alice", 40}}, receipt, 0, settled);
        store.SettleLater("round", {{"alice", 40}}, CoinStore::Receipt{"alice", "other", "x"}, 0,
                          settled);
        // Unknown rounds fail instead of passing for settled ones.
        store.SettleLater("unknown", {{"alice", 40}}, receipt, 0, settled);
        std::unique_lock lock(outcomesMutex);
        // Waiting for four outcomes, the failed one included, means no callback is outstanding
        // when the balance is read: 1000 + 40, paid once.
        told.wait(lock, [&] { return outcomes.size() == 4; });
        EXPECT_EQ(store.FindAccount("alice")->coins, 1040);
    }
    ASSERT_EQ(outcomes.size(), 4u);
    // Checking by index also requires that outcomes are told in the order the settlements were
    // asked.
    EXPECT_TRUE(outcomes[0].settled);
    EXPECT_FALSE(outcomes[1].settled);
    EXPECT_EQ(outcomes[1].keptReply, "the reply");
    EXPECT_FALSE(outcomes[2].settled);
    // Another request identifier gets neither the reply nor an error: the round is settled, but
    // not by this request.
    EXPECT_FALSE(outcomes[2].keptReply);
    EXPECT_FALSE(outcomes[2].error);
    EXPECT_TRUE(outcomes[3].error);
    SqliteCoinStore reopened(File(), 0);
    EXPECT_EQ(reopened.FindAccount("alice")->coins, 1040);
}

TEST_F(SqliteCoinStoreTest, AReplyStillGoingOutHoldsUpNoLaterWrite) {
    SqliteCoinStore store(File(), 0, true);
    store.CreateAccount("alice", 1000, 0, 0);
    store.BeginRound("first", "computer", 0);
    store.BeginRound("second", "computer", 0);
    std::promise<void> secondSettled;
    std::shared_future<void> secondDone = secondSettled.get_future().share();
    std::promise<bool> firstSawSecond;
    std::future<bool> sawSecond = firstSawSecond.get_future();
    // The callback of the first settlement blocks until the second is done. If callbacks held up
    // the writer, the second could not finish, the wait would run out after 20 seconds and waited
    // would be false.
    store.SettleLater(
        "first", {{"alice", 40}}, std::nullopt, 0, [&](const CoinStore::Settlement& outcome) {
            // A reply slow to go out: it waits for a settlement asked after it.
            const bool waited =
                secondDone.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
            firstSawSecond.set_value(outcome.settled && waited);
        });
    EXPECT_TRUE(store.Settle("second", {{"alice", 5}}, std::nullopt, 0));
    secondSettled.set_value();
    // Besides the result, this waits until the callback has finished with the locals it captured
    // by reference.
    EXPECT_TRUE(sawSecond.get());
    EXPECT_EQ(store.FindAccount("alice")->coins, 1045);
}

TEST_F(SqliteCoinStoreTest, TheLogIsCopiedBackIntoTheFileUnderGroupCommit) {
    constexpr int Threads = 8;
    constexpr int Each = 80;
    // Ten pages of receipt a settlement, even packed: 6400 pages in all,
    // where the log is copied back every thousand.
    std::mt19937 draw(23);
    std::string reply;
    for (int i = 0; i < 50000; ++i) {
        reply += static_cast<char>('!' + draw() % 94);
    }
    {
        SqliteCoinStore store(File(), 0, true);
        store.CreateAccount("alice", 0, 0, 0);
        std::vector<std::thread> threads;
        for (int t = 0; t < Threads; ++t) {
            threads.emplace_back([&, t] {
                for (int i = 0; i < Each; ++i) {
                    const std::string round = SecureToken::NewHex();
                    store.BeginRound(round, "computer", 0);
                    EXPECT_TRUE(store.Settle(round, {{"alice", 1}},
                                             CoinStore::Receipt{"alice", round, reply}, 0));
                }
            });
        }
        for (auto& thread : threads) {
            thread.join();
        }
        // Measured while the store is open, since SQLite normally removes the log when the last
        // connection closes. A log that was not copied back would have grown past 6400 pages; 2500
        // leaves room for writes that arrive during a copy.
        EXPECT_LT(std::filesystem::file_size(File() + "-wal"), 2500u * 4096u);
        EXPECT_EQ(store.FindAccount("alice")->coins, Threads * Each);
    }
    SqliteCoinStore reopened(File(), 0);
    EXPECT_EQ(reopened.FindAccount("alice")->coins, Threads * Each);
}

TEST_F(SqliteCoinStoreTest, AKeptReplyIsFoundAsItWasGivenAlsoInAFileFromAnEarlierVersion) {
    std::string reply = R"({"ok":true,"message":"这一局已经结算过。","steps":[)";
    // Forty nearly identical steps make a reply that packs well, which the length check further
    // down relies on.
    for (int i = 0; i < 40; ++i) {
        reply +=
            R"({"revision":)" + std::to_string(i) + R"(,"remaining":[17,1,4],"cards":"3456789"},)";
    }
    reply += "{}]}";
    {
        // A file as the version before kept it: replies by account, as text.
        SqliteDatabase file = OpenSharedDatabase(File(), "coin store");
        file.Execute(
            "CREATE TABLE receipts(account TEXT NOT NULL, request_id TEXT NOT NULL, "
            "reply TEXT NOT NULL, PRIMARY KEY(account, request_id));"
            "INSERT INTO receipts VALUES('alice', 'earlier', 'kept as text'), "
            "('alice', 'broken', x'ffffff7f00'), "
            // Packed by zlib itself (level 1), as versions before kept them.
            "('alice', 'deflated', x'360100007801ab56cacf56b22a292a4dd551ca4d2d2e4e4c4f55b2527ab1"
            "7fe6931d0d4f37363cddbee9f9eefee7bb273f5f37fdc5fef6c70d4d4a3a4a29a969398925a9294a56d1"
            "d54a45a9b98999799979e9409ea1b98ea18e49ac8e527262514a31d01c63135333730b4ba55a9de1a430"
            "b6160059dc65cc');"
            "PRAGMA user_version = 2;");
    }
    {
        SqliteCoinStore store(File(), 0, true);
        store.CreateAccount("alice", 1000, 0, 0);
        store.BeginRound("round", "computer", 0);
        ASSERT_TRUE(store.Settle("round", {{"alice", 40}},
                                 CoinStore::Receipt{"alice", "request", reply}, 0));
        // Read back through the store that wrote it; the same lookup is repeated after reopening.
        EXPECT_EQ(store.FindReceipt("round", "alice", "request"), reply);
    }
    {
        SqliteDatabase file = OpenSharedDatabase(File(), "coin store");
        // Looks at the stored bytes directly: they must take less than a quarter of the reply,
        // which shows that it was packed and not kept as plain text.
        SqliteStatement kept(file.get(), "SELECT length(reply) FROM kept_replies");
        ASSERT_TRUE(kept.Step());
        EXPECT_LT(kept.Integer(0), static_cast<std::int64_t>(reply.size() / 4));
        kept.Reset();
    }
    SqliteCoinStore reopened(File(), 0);
    EXPECT_EQ(reopened.FindReceipt("round", "alice", "request"), reply);
    // A reply belongs to its round as well, so the same account and request under another round
    // find nothing.
    EXPECT_EQ(reopened.FindReceipt("other", "alice", "request"), std::nullopt);
    // The old table had no round column, so its rows are found whatever round is named.
    EXPECT_EQ(reopened.FindReceipt("any", "alice", "earlier"), "kept as text");
    std::string deflated = R"({"ok":true,"message":"这一局已经结算过。","deflated":[)";
    for (int i = 0; i < 6; ++i) {
        deflated += std::string(i > 0 ? "," : "") + R"({"remaining":[17,1,4],"cards":"3456789"})";
    }
    EXPECT_EQ(reopened.FindReceipt("any", "alice", "deflated"), deflated + "]}");
    // Bytes that cannot be unpacked must surface as a store error, not as a damaged reply.
    EXPECT_THROW(reopened.FindReceipt("any", "alice", "broken"), CoinStoreError);
}

TEST_F(SqliteCoinStoreTest, StartUpReadsOnlyTheRunningRounds) {
    { SqliteCoinStore store(File(), 0); }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(File().c_str(), &db), SQLITE_OK);
    sqlite3_stmt* plan = nullptr;
    // EXPLAIN QUERY PLAN describes the update without running it, so no round is changed.
    ASSERT_EQ(sqlite3_prepare_v2(db,
                                 "EXPLAIN QUERY PLAN UPDATE rounds SET status = 'aborted', "
                                 "ended_utc = 1 WHERE status = 'running'",
                                 -1, &plan, nullptr),
              SQLITE_OK);
    std::string steps;
    while (sqlite3_step(plan) == SQLITE_ROW) {
        // Column 3 of a plan row holds its readable detail, which names the index used.
        steps += reinterpret_cast<const char*>(sqlite3_column_text(plan, 3));
        steps += '\n';
    }
    // The statement has to go first: sqlite3_close refuses to close a connection that still has
    // one.
    sqlite3_finalize(plan);
    sqlite3_close(db);
    // Without the index, finding the running rounds would mean reading through the finished ones
    // too, and start-up would slow down as the file grows.
    EXPECT_NE(steps.find("USING INDEX running_rounds"), std::string::npos) << steps;
}

TEST_F(SqliteCoinStoreTest, TheCheckpointerCopiesTheLogIntoTheFileOnItsOwnConnection) {
    const FileLock lock(File(), "coin store");
    SqliteDatabase writer = OpenSharedDatabase(File(), "coin store");
    // Only the checkpointer copies the log back here.
    sqlite3_wal_autocheckpoint(writer.get(), 0);
    // Writes 2000 rows of 4000 bytes, each nearly a page, so that the log and the main file differ
    // clearly in size.
    writer.Execute(
        "CREATE TABLE pages(x BLOB);"
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
        "INSERT INTO pages SELECT zeroblob(4000) FROM n;");
    const auto fileSize = [&] { return std::filesystem::file_size(File()); };
    // The main file is still small, so the rows are in the log and later growth can be put down to
    // the checkpointer.
    ASSERT_LT(fileSize(), 100u * 4096u);

    SqliteCheckpointer checkpointer(OpenSharedDatabase(File(), "coin store"));
    checkpointer.Ask();
    // Ask does not wait for the copy, so the test polls the count of finished ones before it
    // measures.
    while (checkpointer.Finished() == 0) {
        std::this_thread::yield();
    }
    EXPECT_GT(fileSize(), 2000u * 4096u);
    // The writer's connection reads and writes on as before.
    writer.Execute("INSERT INTO pages VALUES(zeroblob(10));");
    SqliteStatement count(writer.get(), "SELECT COUNT(*) FROM pages");
    ASSERT_TRUE(count.Step());
    EXPECT_EQ(count.Integer(0), 2001);
}

TEST_F(SqliteCoinStoreTest, WritesNobodyWaitsForShareTheSyncOfTheNextOneSomebodyWaitsFor) {
    SqliteDatabase database = OpenSharedDatabase(File(), "coin store");
    database.Execute("CREATE TABLE written(v INTEGER)");
    SqliteStatement insert(database.get(), "INSERT INTO written(v) VALUES(?1)");
    // Makes a job that reuses the one prepared statement by reference. The statement must
    // therefore outlive both writers, and the jobs must not run at the same time.
    const auto write = [&insert](int v) {
        return [&insert, v] { insert.Reset().Bind(1, v).Run(); };
    };
    {
        // Held as long as it takes for the one that is waited for to come.
        SqliteWriter writer(database.get(), true, nullptr, std::chrono::minutes(10));
        for (int v = 1; v <= 3; ++v) {
            writer.Post(write(v));
        }
        // Run returns once its write is committed. The three posted before it were being held for
        // up to ten minutes, so a single commit shows that they went along with it.
        writer.Run(write(4));
        EXPECT_EQ(writer.Commits(), 1u);
        // A write still held when the writer stops is not lost.
        writer.Post(write(5));
    }
    {
        // Nobody waits: it reaches the disk on its own all the same.
        SqliteWriter writer(database.get(), true);
        writer.Post(write(6));
        // The deadline turns a write that does not arrive into a failed check instead of a test
        // that hangs.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (writer.Commits() == 0 && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::yield();
        }
        EXPECT_EQ(writer.Commits(), 1u);
    }
    SqliteStatement written(database.get(),
                            "SELECT group_concat(v) FROM (SELECT v FROM written ORDER BY v)");
    ASSERT_TRUE(written.Step());
    // The sorted list shows both kinds of fault: a lost write would leave a gap, a repeated one a
    // double number. The 5 was still held when its writer was destroyed.
    EXPECT_EQ(written.Text(0), "1,2,3,4,5,6");
}

TEST_F(SqliteCoinStoreTest, AStoreOpenRefusesASecondOnTheSameFileUntilItCloses) {
    // Tried with and without group commit, each on a file of its own, because the refusal must not
    // depend on how the store writes.
    for (const bool groupCommit : {false, true}) {
        const std::string path = (dir / (groupCommit ? "group.sqlite" : "alone.sqlite")).string();
        {
            SqliteCoinStore first(path, 0, groupCommit);
            first.CreateAccount("alice", 100, 0, 0);
            try {
                SqliteCoinStore second(path, 0, groupCommit);
                ADD_FAILURE() << "a second store opened the same file";
            } catch (const CoinStoreError& error) {
                EXPECT_EQ(error.what(), "coin store: " + path + " is in use by another program");
            }
            // The first goes on as before.
            EXPECT_TRUE(first.Grant("alice", 1, 10, 0));
        }
        SqliteCoinStore reopened(path, 0, groupCommit);
        EXPECT_EQ(reopened.FindAccount("alice")->coins, 110);
    }
}

TEST_F(SqliteCoinStoreTest, ADatabaseThatCannotBeUsedIsASqliteErrorWhichIsAStoreError) {
    std::filesystem::create_directories(dir / "folder");
    // A folder exists but cannot be opened as a database file, so the opening itself has to fail.
    EXPECT_THROW(OpenExclusiveDatabase((dir / "folder").string(), "coin store"), SqliteError);
    // A second program on the same file is refused, however it asks.
    const SqliteDatabase first = OpenExclusiveDatabase(File(), "coin store");
    EXPECT_THROW(SqliteCoinStore(File(), 0), CoinStoreError);
    const SqliteDatabase database = OpenExclusiveDatabase((dir / "other.sqlite").string(), "x");
    // Compiling the statement happens in the constructor, so bad SQL throws there and not at the
    // first step.
    EXPECT_THROW(SqliteStatement(database.get(), "SELECT FROM nowhere"), SqliteError);
    EXPECT_THROW(SqliteDatabase(OpenExclusiveDatabase((dir / "third.sqlite").string(), "x"))
                     .Execute("CREATE TABLE"),
                 SqliteError);
}

}  // namespace
}  // namespace SorrelDesktop::Coin
