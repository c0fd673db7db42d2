/*
 * Keeps accounts, daily grants, rounds, settlements and packed replies in one SQLite file, with a
 * memory cache of balances in front. Once the store is open, its prepared statements are used
 * inside work handed to the writer: Run when the caller needs the outcome, Post when it does not
 * wait for one, Submit when a callback is to receive it. Cached balances are mostly refreshed by a
 * second callback, kept apart from the database work so that a failed transaction does not leave
 * its figures in memory. A round leaves 'running' once, and that single change decides whether
 * coins move.
 */
#include "coin/SqliteCoinStore.h"

#include <sqlite3.h>

#include <filesystem>
#include <string>

#include "base/Files.h"
#include "base/UserDirectories.h"
#include "coin/PackedText.h"

namespace SorrelDesktop::Coin {

namespace {

// Runs at each opening, so every statement must be harmless on a file that already has the tables.
// The keys carry rules too: one grant per account and day, and one settlement per round and
// account, so a settlement listing the same account twice fails.
constexpr const char* Schema = R"sql(
CREATE TABLE IF NOT EXISTS accounts(
    id TEXT PRIMARY KEY,
    coins INTEGER NOT NULL CHECK(coins >= 0),
    grant_day INTEGER NOT NULL,
    created_utc INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS grants(
    account TEXT NOT NULL,
    day INTEGER NOT NULL,
    amount INTEGER NOT NULL,
    utc INTEGER NOT NULL,
    PRIMARY KEY(account, day));
CREATE TABLE IF NOT EXISTS rounds(
    id TEXT PRIMARY KEY,
    kind TEXT NOT NULL,
    status TEXT NOT NULL,
    started_utc INTEGER NOT NULL,
    ended_utc INTEGER);
CREATE TABLE IF NOT EXISTS settlements(
    round_id TEXT NOT NULL,
    account TEXT NOT NULL,
    delta INTEGER NOT NULL,
    balance INTEGER NOT NULL,
    PRIMARY KEY(round_id, account));
-- Replies kept before version 3, only read now; packed (PackedText) as
-- bytes, or text in older files.
CREATE TABLE IF NOT EXISTS receipts(
    account TEXT NOT NULL,
    request_id TEXT NOT NULL,
    reply TEXT NOT NULL,
    PRIMARY KEY(account, request_id));
-- Packed replies keyed by round first: a settling round is among the last
-- begun, so its key goes near the end of the index instead of to a random
-- page (the rows themselves are appended).
CREATE TABLE IF NOT EXISTS kept_replies(
    round_id TEXT NOT NULL,
    account TEXT NOT NULL,
    request_id TEXT NOT NULL,
    reply BLOB NOT NULL,
    PRIMARY KEY(round_id, account, request_id));
-- Start-up ends the running rounds: it reads these alone, not every round.
CREATE INDEX IF NOT EXISTS running_rounds ON rounds(status) WHERE status = 'running';
PRAGMA user_version = 3;
)sql";

// The reply a found receipt holds, as it was given.
std::string KeptReply(const SqliteStatement& found) {
    // The stored type tells the two forms apart: bytes are unpacked, text is returned as it is.
    return found.HoldsBytes(0) ? PackedText::Unpack(found.Bytes(0)) : found.Text(0);
}

}  // namespace

// Prepared once and reused, so each use starts with Reset and binds its parameters again. The
// conditions in the SQL do the checking: grantCoins changes a row only for a later day, and
// endRound only while the round is running, so the number of changed rows tells the caller whether
// it took effect.
struct SqliteCoinStore::Statements {
    explicit Statements(sqlite3* db)
        : findAccount(db, "SELECT coins, grant_day FROM accounts WHERE id = ?1"),
          createAccount(db,
                        "INSERT INTO accounts(id, coins, grant_day, created_utc) "
                        "VALUES(?1, ?2, ?3, ?4)"),
          grantCoins(db,
                     "UPDATE accounts SET coins = coins + ?2, grant_day = ?3 "
                     "WHERE id = ?1 AND grant_day < ?3"),
          recordGrant(db, "INSERT INTO grants(account, day, amount, utc) VALUES(?1, ?2, ?3, ?4)"),
          beginRound(db,
                     "INSERT INTO rounds(id, kind, status, started_utc) "
                     "VALUES(?1, ?2, 'running', ?3)"),
          endRound(db,
                   "UPDATE rounds SET status = ?2, ended_utc = ?3 "
                   "WHERE id = ?1 AND status = 'running'"),
          roundStatus(db, "SELECT status FROM rounds WHERE id = ?1"),
          moveCoins(
              db,
              "UPDATE accounts SET coins = coins + ?2 WHERE id = ?1 RETURNING coins, grant_day"),
          recordSettlement(db,
                           "INSERT INTO settlements(round_id, account, delta, balance) "
                           "VALUES(?1, ?2, ?3, ?4)"),
          keepReceipt(db,
                      "INSERT INTO kept_replies(round_id, account, request_id, reply) "
                      "VALUES(?1, ?2, ?3, ?4)"),
          findReceipt(db,
                      "SELECT reply FROM kept_replies "
                      "WHERE round_id = ?1 AND account = ?2 AND request_id = ?3"),
          findEarlierReceipt(db,
                             "SELECT reply FROM receipts WHERE account = ?1 AND request_id = ?2") {}

    SqliteStatement findAccount;
    SqliteStatement createAccount;
    SqliteStatement grantCoins;
    SqliteStatement recordGrant;
    SqliteStatement beginRound;
    SqliteStatement endRound;
    SqliteStatement roundStatus;
    SqliteStatement moveCoins;
    SqliteStatement recordSettlement;
    SqliteStatement keepReceipt;
    SqliteStatement findReceipt;
    // Asked only when findReceipt has no row; its table has no round id to search by.
    SqliteStatement findEarlierReceipt;
};

// The order matters: the lock comes before any connection, the tables before the statements that
// name them, and the writer last because it works on the finished connection.
SqliteCoinStore::SqliteCoinStore(const std::string& path, std::int64_t utcNow, bool groupCommit) {
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (!parent.empty()) {
        // With an error_code, create_directories does not throw for a file system failure; the
        // code is not read, so opening goes on either way.
        std::error_code ignored;
        std::filesystem::create_directories(parent, ignored);
    }
    lock = std::make_unique<FileLock>(path, "coin store");
    database = OpenSharedDatabase(path, "coin store");
    sqlite3* db = database.get();
    // Takes the write lock at the start, and the transaction makes the schema apply as a whole or
    // not at all.
    database.Execute("BEGIN IMMEDIATE");
    try {
        database.Execute(Schema);
        database.Execute("COMMIT");
    } catch (...) {
        // Called directly because sqlite3_exec returns a code instead of throwing, so the
        // exception that caused the rollback is the one passed on.
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
    statements = std::make_unique<Statements>(db);
    // Rounds still marked running belong to an earlier opening of the file, as this store has
    // begun none yet. The statement is used once, so it lives here and not in Statements.
    SqliteStatement abort(db,
                          "UPDATE rounds SET status = 'aborted', ended_utc = ?1 "
                          "WHERE status = 'running'");
    // Group commit gets a second connection to the same file for the checkpointer; otherwise none
    // is opened.
    writer = std::make_unique<SqliteWriter>(
        db, groupCommit,
        groupCommit ? std::make_unique<SqliteCheckpointer>(OpenSharedDatabase(path, "coin store"))
                    : nullptr);
    writer->Run([&] { abort.Bind(1, utcNow).Run(); });
}

SqliteCoinStore::~SqliteCoinStore() {
    // The writer goes first because its work uses the statements and its callbacks use the
    // accounts cache. Left to member order, the cache would be destroyed before the writer. The
    // statements follow, since they must be finalized before their connection closes.
    writer.reset();
    statements.reset();
}

std::string SqliteCoinStore::DefaultPath() {
    try {
        // The folder lookup raises FileError; it is turned into CoinStoreError so that callers
        // have one type to catch.
        return (UserDataDirectory() / "coins.sqlite").string();
    } catch (const FileError& error) {
        throw CoinStoreError(std::string("coin store: ") + error.what());
    }
}

// Goes past the cache to the file and calls the statement directly, so it can be used inside work
// already running on the writer.
std::optional<CoinStore::Account> SqliteCoinStore::ReadAccount(const std::string& id) {
    auto& find = statements->findAccount.Reset().Bind(1, id);
    std::optional<Account> account;
    if (find.Step()) {
        account = Account{find.Integer(0), find.Integer(1)};
    }
    // Ends the query; a statement left on a row would keep its read open.
    find.Reset();
    return account;
}

// Answers from the cache when it can. An id without an account is not remembered, so asking for it
// again reads the file again.
std::optional<CoinStore::Account> SqliteCoinStore::FindAccount(const std::string& id) {
    if (const auto known = accounts.Find(id)) {
        return known;
    }
    std::optional<Account> account;
    writer->Run([&] { account = ReadAccount(id); },
                [&] {
                    if (account) {
                        accounts.Put(id, *account);
                    }
                });
    return account;
}

void SqliteCoinStore::CreateAccount(const std::string& id, std::int64_t coins, std::int64_t day,
                                    std::int64_t utc) {
    // Known at once: whatever reads it next comes after it in the file too.
    accounts.Put(id, Account{coins, day});
    // The work captures copies because it may run after this call has returned. If the insert
    // fails, for instance on an id that exists, the last callback drops the cached entry, and the
    // next FindAccount reads the file.
    writer->Post(
        [this, id, coins, day, utc] {
            statements->createAccount.Reset()
                .Bind(1, id)
                .Bind(2, coins)
                .Bind(3, day)
                .Bind(4, utc)
                .Run();
        },
        {}, [this, id] { accounts.Erase(id); });
}

bool SqliteCoinStore::Grant(const std::string& id, std::int64_t day, std::int64_t amount,
                            std::int64_t utc) {
    bool paid = false;
    std::optional<Account> after;
    writer->Run(
        [&] {
            // One changed row means paid. With grant_day 100, a grant for day 100 changes nothing
            // and one for day 101 pays and stores 101; an unknown account also gives 0.
            paid =
                statements->grantCoins.Reset().Bind(1, id).Bind(2, amount).Bind(3, day).Run() == 1;
            if (paid) {
                statements->recordGrant.Reset()
                    .Bind(1, id)
                    .Bind(2, day)
                    .Bind(3, amount)
                    .Bind(4, utc)
                    .Run();
            }
            // Read in the same transaction, so the balance includes the grant; it is read when
            // nothing was paid too, which still fills the cache.
            after = ReadAccount(id);
        },
        [&] {
            if (after) {
                accounts.Put(id, *after);
            }
        });
    return paid;
}

// Returns no outcome. If the record does not reach the file, Settling finds no such round and
// raises.
void SqliteCoinStore::BeginRound(const std::string& roundId, const std::string& kind,
                                 std::int64_t utc) {
    writer->Post([this, roundId, kind, utc] {
        statements->beginRound.Reset().Bind(1, roundId).Bind(2, kind).Bind(3, utc).Run();
    });
}

void SqliteCoinStore::AbandonRound(const std::string& roundId, std::int64_t utc) {
    // A round that has already ended keeps its status and end time, because endRound matches only
    // running ones.
    writer->Post([this, roundId, utc] {
        statements->endRound.Reset()
            .Bind(1, roundId)
            .Bind(2, std::string_view("abandoned"))
            .Bind(3, utc)
            .Run();
    });
}

// Holds both what a settlement needs and what it yields, so one object can pass between the work
// and its callbacks. Settle and SettleLater fill it by position: a change in the order of the
// fields must be made there too.
struct SqliteCoinStore::SettleWork {
    std::string roundId;
    std::vector<Entry> entries;
    std::optional<Receipt> receipt;
    std::int64_t utc = 0;
    // The receipt's reply, packed before it reaches the writer's thread.
    std::string packedReply;
    Settlement found;
    std::vector<std::pair<std::string, Account>> balances;
};

std::string SqliteCoinStore::Packed(const std::optional<Receipt>& receipt) {
    // The empty string for no receipt is never stored, as Settling writes a reply only when there
    // is a receipt.
    return receipt ? PackedText::Pack(receipt->reply) : std::string();
}

// Ends the round, moves the coins and keeps the reply, all inside the transaction of the caller's
// work. Any exception has to leave this method, so that the steps already done are undone
// together.
void SqliteCoinStore::Settling(SettleWork& work) {
    // Results are cleared first, so running the same work again would not add to those of an
    // earlier run.
    work.balances.clear();
    work.found = {};
    auto& end = statements->endRound.Reset().Bind(1, work.roundId);
    end.Bind(2, std::string_view("settled")).Bind(3, work.utc);
    // Ending the round comes before any coin moves: a second settlement changes no row here and
    // stops before the entries, so nobody is paid twice.
    if (end.Run() != 1) {
        // A round whose record never reached the file is a failure to
        // report, not a round settled before.
        auto& status = statements->roundStatus.Reset().Bind(1, work.roundId);
        const bool known = status.Step();
        status.Reset();
        if (!known) {
            throw CoinStoreError("coin store: settlement of an unknown round");
        }
        // The round had already ended, so a repeated request gets the reply kept for it, if there
        // is one; settled is not set.
        if (work.receipt) {
            work.found.keptReply =
                ReadReceipt(work.roundId, work.receipt->account, work.receipt->requestId);
        }
        return;
    }
    // For example, deltas of +20 and -20 on balances of 100 and 50 record 120 and 30; with -60 on
    // the 50 the second update fails and the first is undone as well.
    for (const Entry& entry : work.entries) {
        // A balance the delta would take below zero fails the CHECK, and
        // with it the whole settlement.
        auto& move = statements->moveCoins.Reset().Bind(1, entry.account);
        // RETURNING gives a row only when the update matched an account, so no row means there is
        // none with that id.
        if (!move.Bind(2, entry.delta).Step()) {
            move.Reset();
            throw CoinStoreError("coin store: settlement for an unknown account");
        }
        // The update returns the new balance and grant day itself, so no second query is needed;
        // both are read before Reset, which discards the row.
        const std::int64_t balance = move.Integer(0);
        const std::int64_t grantDay = move.Integer(1);
        move.Reset();
        statements->recordSettlement.Reset()
            .Bind(1, work.roundId)
            .Bind(2, entry.account)
            .Bind(3, entry.delta)
            .Bind(4, balance)
            .Run();
        // Only collected here; the cache takes them in the caller's second callback.
        work.balances.emplace_back(entry.account, Account{balance, grantDay});
    }
    if (work.receipt) {
        statements->keepReceipt.Reset()
            .Bind(1, work.roundId)
            .Bind(2, work.receipt->account)
            .Bind(3, work.receipt->requestId)
            .BindBytes(4, work.packedReply)
            .Run();
    }
    // Set last, so it is true only when every step before it went through.
    work.found.settled = true;
}

// Waits for the outcome. False means the round had ended before; an unknown round or account
// raises instead.
bool SqliteCoinStore::Settle(const std::string& roundId, const std::vector<Entry>& entries,
                             const std::optional<Receipt>& receipt, std::int64_t utc) {
    SettleWork work{roundId, entries, receipt, utc, Packed(receipt), {}, {}};
    writer->Run([&] { Settling(work); },
                [&] {
                    // Empty when the round had already ended, which leaves the cache as it was.
                    for (const auto& [account, balance] : work.balances) {
                        accounts.Put(account, balance);
                    }
                });
    return work.found.settled;
}

void SqliteCoinStore::SettleLater(const std::string& roundId, const std::vector<Entry>& entries,
                                  const std::optional<Receipt>& receipt, std::int64_t utc,
                                  Settled done) {
    // Shared because the callbacks may run after this call has returned and all need the same
    // work.
    std::shared_ptr<SettleWork> work;
    try {
        work = std::make_shared<SettleWork>(
            SettleWork{roundId, entries, receipt, utc, Packed(receipt), {}, {}});
    } catch (const CoinStoreError&) {
        // A reply that cannot be packed is reported through done, on the calling thread and before
        // this method returns, so callers find such failures in one place.
        done(Settlement{false, std::nullopt, std::current_exception()});
        return;
    }
    writer->Submit([this, work] { Settling(*work); },
                   [this, work] {
                       for (const auto& [account, balance] : work->balances) {
                           accounts.Put(account, balance);
                       }
                   },
                   [work, done = std::move(done)](const std::exception_ptr& error) {
                       if (error) {
                           // On an error the contents of work are not used, since they may
                           // describe steps that were undone.
                           done(Settlement{false, std::nullopt, error});
                       } else {
                           done(work->found);
                       }
                   });
}

std::string SqliteCoinStore::RoundStatus(const std::string& roundId) {
    std::string status;
    writer->Run([&] {
        auto& find = statements->roundStatus.Reset().Bind(1, roundId);
        // An unknown round gives an empty string; otherwise it is running, settled, abandoned or
        // aborted. The text is stored before Reset ends the row.
        status = find.Step() ? find.Text(0) : std::string();
        find.Reset();
    });
    return status;
}

// Looks among the replies keyed by round first, then in the older table. It does not go through
// the writer itself, because Settling calls it from inside work that is already running there.
std::optional<std::string> SqliteCoinStore::ReadReceipt(const std::string& roundId,
                                                        const std::string& account,
                                                        const std::string& requestId) {
    std::optional<std::string> reply;
    auto& find = statements->findReceipt.Reset().Bind(1, roundId).Bind(2, account);
    if (find.Bind(3, requestId).Step()) {
        reply = KeptReply(find);
    }
    find.Reset();
    if (!reply) {
        auto& earlier = statements->findEarlierReceipt.Reset().Bind(1, account).Bind(2, requestId);
        if (earlier.Step()) {
            reply = KeptReply(earlier);
        }
        earlier.Reset();
    }
    return reply;
}

std::optional<std::string> SqliteCoinStore::FindReceipt(const std::string& roundId,
                                                        const std::string& account,
                                                        const std::string& requestId) {
    std::optional<std::string> reply;
    // Run wraps the lookup here, as this caller is not yet inside the writer's work.
    writer->Run([&] { reply = ReadReceipt(roundId, account, requestId); });
    return reply;
}

}  // namespace SorrelDesktop::Coin
