/*
 * Keeps accounts, daily grants, rounds, settlements and receipts in PostgreSQL, with each call
 * doing its work inside one Read or Transact of the shared database object. The conditions that
 * decide whether a grant or settlement may happen sit in the WHERE clause of an UPDATE, and the
 * count of changed rows tells the outcome. A round starts as running and leaves that state once,
 * to settled or abandoned. Settle and SettleLater both go through Settling, which wraps
 * SettleWithin in a serialisable transaction.
 */
#include "coin/postgres/PgCoinStore.h"

#include <string>

#include "coin/postgres/PgTables.h"

namespace SorrelDesktop::Coin {

namespace {

using Isolation = PgDatabase::Isolation;
using Durability = PgDatabase::Durability;

// Parameters travel as text, which is why the SQL casts them back with ::bigint.
std::string Number(std::int64_t value) {
    return std::to_string(value);
}

constexpr const char* ReceiptSql =
    "SELECT reply FROM receipts WHERE account = $1 AND request_id = $2";

}  // namespace

// The database member must stay declared before shared: members are built in that order, and
// shared is made from the pointer just moved in. A migration that throws leaves no store behind.
PgCoinStore::PgCoinStore(std::shared_ptr<PgDatabase> db)
    : database(std::move(db)), shared(database) {
    database->Migrate();
}

SharedRequests* PgCoinStore::Shared() {
    return &shared;
}

std::optional<CoinStore::Account> PgCoinStore::FindAccount(const std::string& id) {
    std::optional<Account> account;
    // Serves both sources: a read ahead may hold the account's two columns further along its row,
    // while the query below has them at 0 and 1. A null in the first one means no account, as does
    // an empty result.
    const auto take = [&account](const PgRows& rows, int column) {
        if (rows.Count() > 0 && !rows.Null(0, column)) {
            account = Account{rows.Integer(0, column), rows.Integer(0, column + 1)};
        }
    };
    if (const std::optional<PgDatabase::Ahead> ahead = database->TakeAhead(AheadKey(id))) {
        take(*ahead->rows, ahead->column);
        return account;
    }
    database->Read([&](PgConnection& db) {
        take(db.Run("SELECT coins, grant_day FROM accounts WHERE id = $1", {id}), 0);
    });
    return account;
}

void PgCoinStore::CreateAccount(const std::string& id, std::int64_t coins, std::int64_t day,
                                std::int64_t utc) {
    // Two servers may both see the account missing; the first one makes it.
    database->Transact(Isolation::ReadCommitted, Durability::Behind, [&](PgConnection& db) {
        db.Run(
            "INSERT INTO accounts(id, coins, grant_day, created_utc) "
            "VALUES($1, $2::bigint, $3::bigint, $4::bigint) ON CONFLICT(id) DO NOTHING",
            {id, Number(coins), Number(day), Number(utc)});
    });
}

// Pays at most once for a day, because the UPDATE both tests and moves grant_day. With grant_day
// 10, a call for day 11 changes one row and pays; a second call for 11 finds 11 < 11 false,
// changes none and returns false. A call for day 14 after that pays one amount, not three. An
// unknown account also returns false.
bool PgCoinStore::Grant(const std::string& id, std::int64_t day, std::int64_t amount,
                        std::int64_t utc) {
    bool paid = false;
    // The work may run again after a conflict, so paid is assigned afresh in each run.
    database->Transact(Isolation::Serializable, Durability::Synchronous, [&](PgConnection& db) {
        paid = db.Run(
                     "UPDATE accounts SET coins = coins + $2::bigint, grant_day = $3::bigint "
                     "WHERE id = $1 AND grant_day < $3::bigint",
                     {id, Number(amount), Number(day)})
                   .Changed() == 1;
        if (paid) {
            db.Run(
                "INSERT INTO grants(account, day, amount, utc) "
                "VALUES($1, $2::bigint, $3::bigint, $4::bigint)",
                {id, Number(day), Number(amount), Number(utc)});
        }
    });
    return paid;
}

void PgCoinStore::BeginRound(const std::string& roundId, const std::string& kind,
                             std::int64_t utc) {
    database->Transact(Isolation::ReadCommitted, Durability::Behind, [&](PgConnection& db) {
        db.Run(
            "INSERT INTO rounds(id, kind, status, started_utc) "
            "VALUES($1, $2, 'running', $3::bigint)",
            {roundId, kind, Number(utc)});
    });
}

// Only a running round changes: one that is settled, already abandoned or unknown is left as it
// is, without an error.
void PgCoinStore::AbandonRound(const std::string& roundId, std::int64_t utc) {
    database->Transact(Isolation::ReadCommitted, Durability::Behind, [&](PgConnection& db) {
        db.Run(
            "UPDATE rounds SET status = 'abandoned', ended_utc = $2::bigint "
            "WHERE id = $1 AND status = 'running'",
            {roundId, Number(utc)});
    });
}

CoinStore::Settlement PgCoinStore::SettleWithin(PgConnection& db, const std::string& roundId,
                                                const std::vector<Entry>& entries,
                                                const std::optional<Receipt>& receipt,
                                                std::int64_t utc) {
    Settlement found;
    // The round's row lock makes a second settlement wait, then find it settled.
    if (db.Run("UPDATE rounds SET status = 'settled', ended_utc = $2::bigint "
               "WHERE id = $1 AND status = 'running'",
               {roundId, Number(utc)})
            .Changed() != 1) {
        // No row changed means either a round that has already ended, which is an ordinary answer,
        // or one that was never begun, which is the caller's mistake and raises.
        if (db.Run("SELECT 1 FROM rounds WHERE id = $1", {roundId}).Count() == 0) {
            throw CoinStoreError("coin store: settlement of an unknown round");
        }
        if (receipt) {
            // Looked up by account and request id, not by round. Without a match keptReply stays
            // empty, as for an abandoned round whose request kept no reply.
            const PgRows kept = db.Run(ReceiptSql, {receipt->account, receipt->requestId});
            if (kept.Count() > 0) {
                found.keptReply = kept.Text(0, 0);
            }
        }
        return found;
    }
    for (const Entry& entry : entries) {
        // A balance the delta would take below zero fails the CHECK, and
        // with it the whole transaction.
        const PgRows moved =
            db.Run("UPDATE accounts SET coins = coins + $2::bigint WHERE id = $1 RETURNING coins",
                   {entry.account, Number(entry.delta)});
        if (moved.Count() != 1) {
            // Throwing here also takes back the round's new status and the entries already moved,
            // so the round is running again after the rollback.
            throw CoinStoreError("coin store: settlement for an unknown account");
        }
        db.Run(
            "INSERT INTO settlements(round_id, account, delta, balance) "
            "VALUES($1, $2, $3::bigint, $4::bigint)",
            {roundId, entry.account, Number(entry.delta), moved.Text(0, 0)});
    }
    if (receipt) {
        // Written in the same transaction as the coins, so a repeated request finds its reply
        // exactly when the settlement was committed.
        db.Run("INSERT INTO receipts(account, request_id, reply) VALUES($1, $2, $3)",
               {receipt->account, receipt->requestId, receipt->reply});
    }
    found.settled = true;
    return found;
}

CoinStore::Settlement PgCoinStore::Settling(const std::string& roundId,
                                            const std::vector<Entry>& entries,
                                            const std::optional<Receipt>& receipt,
                                            std::int64_t utc) {
    Settlement found;
    database->Transact(Isolation::Serializable, Durability::Synchronous, [&](PgConnection& db) {
        found = SettleWithin(db, roundId, entries, receipt, utc);
    });
    return found;
}

bool PgCoinStore::Settle(const std::string& roundId, const std::vector<Entry>& entries,
                         const std::optional<Receipt>& receipt, std::int64_t utc) {
    return Settling(roundId, entries, receipt, utc).settled;
}

// Settles on the calling thread and calls done before returning. A failure reaches done as the
// outcome's error instead of being raised. The call to done stays outside the try, so that an
// exception from done itself can't make it run twice.
void PgCoinStore::SettleLater(const std::string& roundId, const std::vector<Entry>& entries,
                              const std::optional<Receipt>& receipt, std::int64_t utc,
                              Settled done) {
    Settlement outcome;
    try {
        outcome = Settling(roundId, entries, receipt, utc);
    } catch (...) {
        outcome = Settlement{false, std::nullopt, std::current_exception()};
    }
    done(outcome);
}

// An empty string means that no such round exists.
std::string PgCoinStore::RoundStatus(const std::string& roundId) {
    std::string status;
    database->Read([&](PgConnection& db) {
        const PgRows rows = db.Run("SELECT status FROM rounds WHERE id = $1", {roundId});
        status = rows.Count() > 0 ? rows.Text(0, 0) : std::string();
    });
    return status;
}

// The round id is not needed, since receipts are found by account and request id. No receipt gives
// nullopt, which differs from a kept reply that is empty.
std::optional<std::string> PgCoinStore::FindReceipt(const std::string& /*roundId*/,
                                                    const std::string& account,
                                                    const std::string& requestId) {
    std::optional<std::string> reply;
    database->Read([&](PgConnection& db) {
        const PgRows rows = db.Run(ReceiptSql, {account, requestId});
        if (rows.Count() > 0) {
            reply = rows.Text(0, 0);
        }
    });
    return reply;
}

std::unique_ptr<OnlineTables> PgCoinStore::KeepTables(const std::vector<OnlineTable>& fresh,
                                                      CoinAccounts& accounts) {
    return std::make_unique<PgTables>(database, fresh, accounts);
}

}  // namespace SorrelDesktop::Coin
