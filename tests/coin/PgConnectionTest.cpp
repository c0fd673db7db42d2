/*
 * Checks PgConnection's queue against a real database: statements given to Queue wait, travel with
 * the next Run and report their errors there. After a failure nothing later in that trip runs, and
 * the connection stays usable. A transaction that throws must also discard what it queued, or the
 * next user of the connection would send it.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "coin/TestDatabase.h"

namespace SorrelDesktop::Coin {
namespace {

using Testing::TestDatabase;

class PgConnectionTest : public ::testing::Test {
  public:
    void SetUp() override {
        if (!TestDatabase::Postgres()) {
            GTEST_SKIP() << "no test database (scripts/pg-cluster run)";
        }
        database = std::make_unique<TestDatabase>();
        PgConnection(database->Conninfo()).Execute("CREATE TABLE t(v INTEGER PRIMARY KEY)");
    }

    // Counts through a new connection, which sees committed rows only and not what an open
    // transaction holds.
    std::int64_t Count() const {
        return PgConnection(database->Conninfo()).Run("SELECT count(*) FROM t").Integer(0, 0);
    }

    std::unique_ptr<TestDatabase> database;
};

TEST_F(PgConnectionTest, QueuedStatementsGoWithTheNextInOneTripAndFailThere) {
    PgConnection db(database->Conninfo());
    const std::uint64_t before = db.Answered();
    db.Queue("BEGIN");
    db.Queue("INSERT INTO t VALUES($1::integer)", {"1"});
    // The count is 1 because the queued insert runs before this select, inside the same open
    // transaction.
    EXPECT_EQ(db.Run("SELECT count(*) FROM t").Integer(0, 0), 1);
    EXPECT_EQ(db.Answered(), before + 1);
    db.Execute("COMMIT");
    EXPECT_EQ(Count(), 1);

    // The second insert fails: the third is never run, the select neither.
    db.Queue("BEGIN");
    db.Queue("INSERT INTO t VALUES($1::integer)", {"2"});
    db.Queue("INSERT INTO t VALUES($1::integer)", {"1"});
    db.Queue("INSERT INTO t VALUES($1::integer)", {"3"});
    // The primary key refuses the second 1, and the error surfaces here, not at the Queue call.
    EXPECT_THROW(db.Run("SELECT v FROM t WHERE v > $1::integer", {"0"}), PgError);
    EXPECT_FALSE(db.Lost());
    db.Execute("ROLLBACK");
    EXPECT_EQ(Count(), 1);
    // A statement first met in the failed trip is made again, and works.
    EXPECT_EQ(db.Run("SELECT v FROM t WHERE v > $1::integer", {"0"}).Count(), 1);
    // Several statements at once wait for what is queued, then go alone.
    db.Queue("INSERT INTO t VALUES($1::integer)", {"4"});
    db.Execute("INSERT INTO t VALUES(5); INSERT INTO t VALUES(6)");
    // The rows are now 1, 4, 5 and 6.
    EXPECT_EQ(Count(), 4);
}

TEST_F(PgConnectionTest, WhatAFailedTransactionQueuedIsNeverSent) {
    const auto db = database->Open(1);
    EXPECT_THROW(
        db->Transact(PgDatabase::Isolation::RepeatableRead, PgDatabase::Durability::AsNeeded,
                     [](PgConnection& connection) {
                         // The throw comes before any Run, so this insert is still waiting when
                         // the transaction fails.
                         connection.Queue("INSERT INTO t VALUES($1::integer)", {"1"});
                         throw std::runtime_error("the work gave up");
                     }),
        std::runtime_error);
    // The one connection serves the next transaction without the stale insert.
    db->Transact(PgDatabase::Isolation::ReadCommitted, PgDatabase::Durability::Behind,
                 [](PgConnection& connection) {
                     connection.Queue("INSERT INTO t VALUES($1::integer)", {"2"});
                 });
    const PgRows rows = PgConnection(database->Conninfo()).Run("SELECT v FROM t");
    ASSERT_EQ(rows.Count(), 1);
    EXPECT_EQ(rows.Text(0, 0), "2");
}

}  // namespace
}  // namespace SorrelDesktop::Coin
