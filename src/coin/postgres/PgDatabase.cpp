#include "coin/postgres/PgDatabase.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <exception>
#include <string>
#include <utility>

#include "coin/postgres/PgLoopReads.h"

namespace SorrelDesktop::Coin {

namespace {

constexpr int Attempts = 8;

// Each step takes the schema from the version before it to its own.
constexpr std::array<const char*, PgDatabase::SchemaVersion> Steps = {
    // 1: balances, grants, rounds, settlements and the replies that reported them.
    R"sql(
CREATE TABLE accounts(
    id TEXT PRIMARY KEY,
    coins BIGINT NOT NULL CHECK(coins >= 0),
    grant_day BIGINT NOT NULL,
    created_utc BIGINT NOT NULL);
CREATE TABLE grants(
    account TEXT NOT NULL,
    day BIGINT NOT NULL,
    amount BIGINT NOT NULL,
    utc BIGINT NOT NULL,
    PRIMARY KEY(account, day));
CREATE TABLE rounds(
    id TEXT PRIMARY KEY,
    kind TEXT NOT NULL,
    status TEXT NOT NULL,
    started_utc BIGINT NOT NULL,
    ended_utc BIGINT);
CREATE TABLE settlements(
    round_id TEXT NOT NULL,
    account TEXT NOT NULL,
    delta BIGINT NOT NULL,
    balance BIGINT NOT NULL,
    PRIMARY KEY(round_id, account));
CREATE TABLE receipts(
    account TEXT NOT NULL,
    request_id TEXT NOT NULL,
    reply TEXT NOT NULL,
    PRIMARY KEY(account, request_id));
)sql",
    // 2: the players of a network server and the invitations made for them.
    R"sql(
CREATE TABLE players(
    id TEXT PRIMARY KEY,
    nickname TEXT NOT NULL,
    token_digest TEXT NOT NULL,
    created_utc BIGINT NOT NULL);
CREATE TABLE invitations(
    digest TEXT PRIMARY KEY,
    created_utc BIGINT NOT NULL,
    used_by TEXT);
)sql",
    // 3: the last reply per account and family, and each account's round
    // against the computer (its deal's seed, level, coins carried, revision
    // and moves, as text), so that any server goes on with it.
    R"sql(
CREATE TABLE kept_replies(
    account TEXT NOT NULL,
    family TEXT NOT NULL,
    request_id TEXT NOT NULL,
    request TEXT NOT NULL,
    reply TEXT NOT NULL,
    utc BIGINT NOT NULL,
    PRIMARY KEY(account, family));
CREATE TABLE computer_rounds(
    account TEXT PRIMARY KEY,
    round_id TEXT NOT NULL,
    state TEXT NOT NULL);
)sql",
    // 4: the online tables, each whole as text, and who sits where; `due` is
    // when the table next has work (Infinity: none).
    R"sql(
CREATE TABLE online_tables(
    id INTEGER PRIMARY KEY,
    state TEXT NOT NULL,
    listing TEXT NOT NULL,
    due DOUBLE PRECISION NOT NULL);
CREATE INDEX online_tables_due ON online_tables(due);
CREATE TABLE online_seats(
    account TEXT PRIMARY KEY,
    table_id INTEGER NOT NULL REFERENCES online_tables(id),
    seat INTEGER NOT NULL,
    UNIQUE(table_id, seat));
)sql",
    // 5: the replies and rounds written with every request are compressed
    // with lz4, far cheaper to write than the default (a server without it,
    // or older than 14, keeps the default; texts stored before stay as they are),
    // and their rows leave room on each page, so that rewriting one stays on
    // its page and leaves the index alone.
    R"sql(
ALTER TABLE kept_replies SET (fillfactor = 50);
ALTER TABLE computer_rounds SET (fillfactor = 50);
DO $$
BEGIN
    -- Compression per column came with version 14; text, so older ones never parse it.
    IF current_setting('server_version_num')::integer >= 140000 THEN
        EXECUTE 'ALTER TABLE kept_replies ALTER COLUMN reply SET COMPRESSION lz4';
        EXECUTE 'ALTER TABLE receipts ALTER COLUMN reply SET COMPRESSION lz4';
        EXECUTE 'ALTER TABLE computer_rounds ALTER COLUMN state SET COMPRESSION lz4';
    END IF;
EXCEPTION WHEN feature_not_supported THEN
    NULL;
END $$;
)sql",
};

std::atomic<std::uint64_t> nextSerial{1};

// Any number that is this program's alone, for the lock that orders start-ups.
constexpr const char* MigrationLock = "SELECT pg_advisory_xact_lock(7301982604)";

}  // namespace

PgDatabase::PgDatabase(std::string info, std::size_t connections)
    : serial(nextSerial.fetch_add(1)),
      conninfo(std::move(info)),
      maxConnections(connections == 0 ? 1 : connections) {
    // Fails now when the database cannot be reached at all.
    Give(Take());
}

PgDatabase::~PgDatabase() = default;

std::unique_ptr<PgConnection> PgDatabase::Take() {
    std::unique_lock lock(mutex);
    returned.wait(lock, [&] { return !idle.empty() || open < maxConnections; });
    return TakeHeld(lock);
}

std::unique_ptr<PgConnection> PgDatabase::TakeHeld(std::unique_lock<std::mutex>& lock) {
    if (!idle.empty()) {
        auto connection = std::move(idle.back());
        idle.pop_back();
        return connection;
    }
    ++open;
    lock.unlock();
    try {
        return std::make_unique<PgConnection>(conninfo);
    } catch (...) {
        lock.lock();
        --open;
        returned.notify_one();
        throw;
    }
}

void PgDatabase::Give(std::unique_ptr<PgConnection> connection) {
    std::lock_guard lock(mutex);
    if (connection && !connection->Lost()) {
        connection->DropQueued();
        idle.push_back(std::move(connection));
    } else {
        --open;
    }
    returned.notify_one();
}

std::unique_ptr<PgConnection> PgDatabase::TakeForLater() {
    std::unique_lock lock(mutex);
    // The other half is left to the threads that wait for a connection:
    // they may be the very loops these reads need to finish.
    if (lent >= maxConnections / 2 || (idle.empty() && open >= maxConnections)) {
        return nullptr;
    }
    ++lent;
    try {
        return TakeHeld(lock);
    } catch (...) {
        // TakeHeld holds the lock again when it raises.
        --lent;
        throw;
    }
}

void PgDatabase::GiveFromLater(std::unique_ptr<PgConnection> connection) {
    {
        std::lock_guard lock(mutex);
        --lent;
    }
    Give(std::move(connection));
}

struct PgDatabase::Joined {
    PgDatabase* database = nullptr;
    PgConnection* connection = nullptr;
    Isolation isolation = Isolation::ReadCommitted;
    // A joined step asked to be on disk at commit.
    bool durable = false;
    // A joined step failed: the transaction must not commit.
    bool failed = false;
    bool retryable = false;
    std::string reason;
};

namespace {

thread_local PgDatabase::Joined* joinedOnThisThread = nullptr;

struct KeptAhead {
    std::uint64_t database;
    std::string key;
    PgDatabase::Ahead ahead;
    // Kept inside a transaction: on its connection, after this many trips.
    const PgConnection* connection;
    std::uint64_t answered;
};
thread_local std::vector<KeptAhead> keptOnThisThread;

void DropAhead(std::uint64_t database) {
    std::erase_if(keptOnThisThread,
                  [database](const KeptAhead& kept) { return kept.database == database; });
}

void RollBack(PgConnection& connection) {
    // What the failed work left queued must not go out before the ROLLBACK.
    connection.DropQueued();
    if (!connection.Lost()) {
        try {
            connection.Execute("ROLLBACK");
        } catch (const PgError&) {
        }
    }
}

const char* Begin(PgDatabase::Isolation isolation) {
    switch (isolation) {
        case PgDatabase::Isolation::RepeatableRead:
            return "BEGIN ISOLATION LEVEL REPEATABLE READ";
        case PgDatabase::Isolation::Serializable:
            return "BEGIN ISOLATION LEVEL SERIALIZABLE";
        case PgDatabase::Isolation::ReadCommitted:
            break;
    }
    return "BEGIN";
}

// The first failure is the one the transaction reports.
void Fail(PgDatabase::Joined& joined, bool retryable, const char* reason) {
    if (!joined.failed) {
        joined.failed = true;
        joined.retryable = retryable;
        joined.reason = reason;
    }
}

}  // namespace

PgDatabase::Joined* PgDatabase::JoinedHere() {
    Joined* joined = joinedOnThisThread;
    return joined != nullptr && joined->database == this ? joined : nullptr;
}

void PgDatabase::InJoined(Joined& joined, const std::function<void(PgConnection&)>& work) {
    try {
        work(*joined.connection);
    } catch (const PgError& error) {
        Fail(joined, error.retryable, error.what());
        throw;
    } catch (const std::exception& error) {
        Fail(joined, false, error.what());
        throw;
    }
}

void PgDatabase::Transact(Isolation isolation, Durability durability,
                          const std::function<void(PgConnection&)>& work) {
    DropAhead(serial);
    if (Joined* joined = JoinedHere()) {
        joined->durable = joined->durable || durability == Durability::Synchronous;
        InJoined(*joined, work);
        return;
    }
    for (int attempt = 1;; ++attempt) {
        std::unique_ptr<PgConnection> connection = Take();
        Joined joined;
        joined.database = this;
        joined.connection = connection.get();
        joined.isolation = isolation;
        Joined* const outer = joinedOnThisThread;
        joinedOnThisThread = &joined;
        const std::uint64_t answeredBefore = connection->Answered();
        try {
            // BEGIN travels with the first statement, COMMIT with what the
            // work queued last: a round trip fewer at each end.
            connection->Queue(Begin(isolation));
            if (durability == Durability::Behind) {
                connection->Queue("SET LOCAL synchronous_commit = off");
            }
            work(*connection);
            if (joined.failed) {
                throw PgError(joined.reason, joined.retryable, connection->Lost());
            }
            if (durability == Durability::AsNeeded && !joined.durable) {
                connection->Queue("SET LOCAL synchronous_commit = off");
            }
            connection->Execute("COMMIT");
            joinedOnThisThread = outer;
            Give(std::move(connection));
            return;
        } catch (const PgError& error) {
            joinedOnThisThread = outer;
            // A connection that died while idle (the database restarted, say)
            // failed before anything was answered: a fresh one may ask it.
            const bool idleDied = error.lost && connection->Answered() == answeredBefore;
            RollBack(*connection);
            Give(std::move(connection));
            // Work that caught a joined step's conflict is run again too.
            const bool retry = error.retryable || (joined.failed && joined.retryable);
            if (!(retry || idleDied) || attempt == Attempts) {
                throw;
            }
        } catch (...) {
            joinedOnThisThread = outer;
            RollBack(*connection);
            Give(std::move(connection));
            if (!(joined.failed && joined.retryable) || attempt == Attempts) {
                throw;
            }
        }
    }
}

void PgDatabase::Read(const std::function<void(PgConnection&)>& work) {
    DropAhead(serial);
    if (Joined* joined = JoinedHere()) {
        InJoined(*joined, work);
        return;
    }
    ReadApart(work);
}

void PgDatabase::ReadApart(const std::function<void(PgConnection&)>& work) {
    DropAhead(serial);
    for (int attempt = 1;; ++attempt) {
        std::unique_ptr<PgConnection> connection = Take();
        try {
            work(*connection);
            Give(std::move(connection));
            return;
        } catch (const PgError& error) {
            Give(std::move(connection));
            // A read changes nothing: asking it again is always safe.
            if (!error.lost || attempt == Attempts) {
                throw;
            }
        } catch (...) {
            Give(std::move(connection));
            throw;
        }
    }
}

void PgDatabase::ReadNow(const char* sql, const std::vector<std::string>& parameters,
                         const ReadDone& done) {
    std::shared_ptr<const PgRows> rows;
    std::exception_ptr failure;
    try {
        Read([&](PgConnection& db) {
            rows = std::make_shared<const PgRows>(db.Run(sql, parameters));
        });
    } catch (...) {
        failure = std::current_exception();
    }
    done(failure ? nullptr : rows, failure);
}

PgLoopReads& PgDatabase::LoopReads() {
    thread_local std::vector<std::pair<std::uint64_t, std::shared_ptr<PgLoopReads>>> ofThisThread;
    for (const auto& [database, reads] : ofThisThread) {
        if (database == serial) {
            return *reads;
        }
    }
    auto reads = std::make_shared<PgLoopReads>(
        [this]() -> std::unique_ptr<PgConnection> {
            try {
                return TakeForLater();
            } catch (const PgError&) {
                // The read at once says why.
                return nullptr;
            }
        },
        [this](std::unique_ptr<PgConnection> connection) { GiveFromLater(std::move(connection)); });
    ofThisThread.emplace_back(serial, reads);
    return *reads;
}

void PgDatabase::ReadLater(const char* sql, std::vector<std::string> parameters,
                           const DescriptorWait& wait, ReadDone done) {
    DropAhead(serial);
    if (!wait || JoinedHere() != nullptr) {
        ReadNow(sql, parameters, done);
        return;
    }
    PgLoopReads::Read read{
        {sql, parameters},
        [this, sql, parameters, done](std::optional<PgRows> rows, std::exception_ptr failure,
                                      bool lost) {
            // What other requests on this thread kept meanwhile is not this one's.
            DropAhead(serial);
            if (lost) {
                // As Read does: again on a fresh connection.
                ReadNow(sql, parameters, done);
                return;
            }
            done(rows ? std::make_shared<const PgRows>(std::move(*rows)) : nullptr, failure);
        }};
    if (!LoopReads().Ask(std::move(read), wait)) {
        ReadNow(sql, parameters, done);
    }
}

void PgDatabase::KeepAhead(std::string key, Ahead ahead) {
    const Joined* joined = JoinedHere();
    const PgConnection* connection = joined != nullptr ? joined->connection : nullptr;
    keptOnThisThread.push_back(KeptAhead{serial, std::move(key), std::move(ahead), connection,
                                         connection != nullptr ? connection->Answered() : 0});
}

std::optional<PgDatabase::Ahead> PgDatabase::TakeAhead(const std::string& key) {
    const auto kept = std::find_if(
        keptOnThisThread.begin(), keptOnThisThread.end(),
        [&](const KeptAhead& entry) { return entry.database == serial && entry.key == key; });
    if (kept == keptOnThisThread.end()) {
        return std::nullopt;
    }
    KeptAhead entry = std::move(*kept);
    keptOnThisThread.erase(kept);
    const Joined* joined = JoinedHere();
    if (joined == nullptr) {
        return entry.connection == nullptr ? std::optional(std::move(entry.ahead)) : std::nullopt;
    }
    // In a transaction, only what its last statement read, and only where a
    // read now would see the same snapshot: nothing sent or queued since,
    // and not at read committed, where each statement takes a new one.
    const bool same = entry.connection == joined->connection &&
                      entry.answered == joined->connection->Answered() &&
                      !joined->connection->Queued() &&
                      joined->isolation != Isolation::ReadCommitted;
    return same ? std::optional(std::move(entry.ahead)) : std::nullopt;
}

int PgDatabase::Version() {
    int version = 0;
    Transact(Isolation::ReadCommitted, Durability::Synchronous, [&](PgConnection& db) {
        if (db.Run("SELECT to_regclass('schema_version') IS NOT NULL").Text(0, 0) == "t") {
            const PgRows rows = db.Run("SELECT version FROM schema_version");
            version = rows.Count() > 0 ? static_cast<int>(rows.Integer(0, 0)) : 0;
        }
    });
    return version;
}

void PgDatabase::Migrate(int target) {
    Transact(Isolation::ReadCommitted, Durability::Synchronous, [&](PgConnection& db) {
        db.Execute(MigrationLock);
        db.Execute("CREATE TABLE IF NOT EXISTS schema_version(version INTEGER NOT NULL)");
        const PgRows rows = db.Run("SELECT version FROM schema_version");
        int version = rows.Count() > 0 ? static_cast<int>(rows.Integer(0, 0)) : 0;
        if (rows.Count() == 0) {
            db.Execute("INSERT INTO schema_version(version) VALUES(0)");
        }
        if (version > SchemaVersion) {
            throw CoinStoreError("coin store: the database was made by a newer server (schema " +
                                 std::to_string(version) + ")");
        }
        for (; version < target; ++version) {
            db.Execute(Steps[static_cast<std::size_t>(version)]);
        }
        db.Run("UPDATE schema_version SET version = $1::integer", {std::to_string(version)});
    });
}

}  // namespace SorrelDesktop::Coin
