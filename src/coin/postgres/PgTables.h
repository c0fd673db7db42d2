#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "coin/OnlineTables.h"
#include "coin/postgres/PgDatabase.h"

namespace SorrelDesktop::Coin {

// The online tables as rows of the database several servers share: each
// table whole as text, what the lobby lists of it and when it next has work;
// who sits where in rows whose account is unique. Work at a table is one
// repeatable-read transaction under the table's row lock (load, work, write;
// a settlement it makes joins it), run again on a conflict. Due work is
// claimed with SKIP LOCKED, so one server takes it. The list of all tables
// is read again when older than a fraction of a second; nothing else is
// remembered between requests.
class PgTables final : public OnlineTables {
  public:
    static constexpr auto ListedFor = std::chrono::milliseconds(500);

    // Adds the rows of tables the database has none of yet. Raises CoinStoreError.
    PgTables(std::shared_ptr<PgDatabase> database, const std::vector<OnlineTable>& fresh,
             CoinAccounts& accounts);

    int Count() const override;
    void At(int id, const Work& work, bool durable) override;
    void Due(double now, const Work& work) override;
    bool DueOnEveryRequest() const override { return false; }
    // Taken from what a read ahead kept under AheadKey (columns table_id,
    // seat; null: no seat), else read.
    std::optional<Place> Find(const std::string& account) override;
    static std::string AheadKey(const std::string& account) { return "seat " + account; }
    std::string Listing(const OnlineTable* held) override;

  private:
    class RowSeating;

    // With this server's turn at the table: runs work under its row lock, if
    // the row is free and due by `dueBy` (or at once, without one). Whether
    // the work ran.
    bool Hold(int id, const std::optional<double>& dueBy, const Work& work, bool durable);
    // Reads the list again when it is older than ListedFor.
    void Refresh();

    std::shared_ptr<PgDatabase> database;
    CoinAccounts& accounts;
    int count;
    // Work of this server at one table takes turns before it asks the
    // database, so that its transactions do not conflict with each other.
    std::vector<std::mutex> turns;
    std::mutex listedMutex;
    std::chrono::steady_clock::time_point listedAt;
    std::vector<std::string> listed;
};

}  // namespace SorrelDesktop::Coin
