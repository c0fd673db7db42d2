#pragma once

#include <memory>
#include <string>

#include "coin/CoinStore.h"
#include "coin/postgres/PgDatabase.h"
#include "coin/postgres/PgSharedRequests.h"

namespace SorrelDesktop::Coin {

// The coin store in a PostgreSQL database that several servers may share:
// every call reads and writes the database in one transaction and nothing is
// remembered between calls, so any server can answer for any account.
// Balances move in serialisable transactions; a reply kept for a request id
// is unique in the database, so that two servers never apply one request
// twice. The rounds against the computer and the kept replies are in the
// database too (Shared), so a server that stops mid-round loses nothing: the
// next request, at any server, goes on with the round.
class PgCoinStore final : public CoinStore {
  public:
    // Connects (see PgConnection) and migrates the schema. Raises CoinStoreError.
    explicit PgCoinStore(std::shared_ptr<PgDatabase> database);

    // Taken from what a read ahead kept under AheadKey (columns coins,
    // grant_day; null: no account), else read.
    std::optional<Account> FindAccount(const std::string& id) override;
    static std::string AheadKey(const std::string& id) { return "account " + id; }
    void CreateAccount(const std::string& id, std::int64_t coins, std::int64_t day,
                       std::int64_t utc) override;
    bool Grant(const std::string& id, std::int64_t day, std::int64_t amount,
               std::int64_t utc) override;
    void BeginRound(const std::string& roundId, const std::string& kind, std::int64_t utc) override;
    void AbandonRound(const std::string& roundId, std::int64_t utc) override;
    bool Settle(const std::string& roundId, const std::vector<Entry>& entries,
                const std::optional<Receipt>& receipt, std::int64_t utc) override;
    void SettleLater(const std::string& roundId, const std::vector<Entry>& entries,
                     const std::optional<Receipt>& receipt, std::int64_t utc,
                     Settled done) override;
    std::string RoundStatus(const std::string& roundId) override;
    std::optional<std::string> FindReceipt(const std::string& roundId, const std::string& account,
                                           const std::string& requestId) override;
    SharedRequests* Shared() override;
    // The tables as rows beside the balances (PgTables).
    std::unique_ptr<OnlineTables> KeepTables(const std::vector<OnlineTable>& fresh,
                                             CoinAccounts& accounts) override;

    // A settlement as one step of a transaction the caller opened on `db`
    // (PgDatabase::Transact, Serializable, Synchronous), so that what else the
    // transaction writes commits with it or not at all. Marks the running
    // round settled, moves and records each entry's coins, keeps the receipt.
    // When the round was not running it writes nothing and returns settled =
    // false, with keptReply when the receipt's request settled it before.
    // Raises PgError (retryable on a conflict: Transact runs the whole
    // transaction again) or CoinStoreError (unknown round or account, a
    // balance below zero); the transaction must then be rolled back, as
    // Transact does. `error` of the result is never set.
    static Settlement SettleWithin(PgConnection& db, const std::string& roundId,
                                   const std::vector<Entry>& entries,
                                   const std::optional<Receipt>& receipt, std::int64_t utc);

  private:
    Settlement Settling(const std::string& roundId, const std::vector<Entry>& entries,
                        const std::optional<Receipt>& receipt, std::int64_t utc);

    std::shared_ptr<PgDatabase> database;
    PgSharedRequests shared;
};

}  // namespace SorrelDesktop::Coin
