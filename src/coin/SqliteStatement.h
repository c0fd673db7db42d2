#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "coin/CoinStoreError.h"

struct sqlite3;
struct sqlite3_stmt;

namespace SorrelDesktop::Coin {

// A SQLite call failed, with SQLite's reason. The stores built on SQLite let
// it through as their own failure, so it is a CoinStoreError too.
class SqliteError : public CoinStoreError {
  public:
    using CoinStoreError::CoinStoreError;
};

// One prepared SQL statement, kept for reuse. Values only ever reach SQL as
// bound parameters. Failures raise SqliteError.
class SqliteStatement {
  public:
    SqliteStatement(sqlite3* db, const char* sql);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    // Starts a new use: earlier results and bindings are dropped.
    SqliteStatement& Reset();
    SqliteStatement& Bind(int index, std::int64_t value);
    SqliteStatement& Bind(int index, std::string_view value);
    // Bytes kept as they are, not as text.
    SqliteStatement& BindBytes(int index, std::string_view bytes);

    // True while a row is available, false once the statement is done.
    bool Step();
    // Runs a statement that returns no rows; the number of rows it changed.
    int Run();

    std::int64_t Integer(int column) const;
    std::string Text(int column) const;
    // True when the column holds bytes bound with BindBytes, not text.
    bool HoldsBytes(int column) const;
    std::string Bytes(int column) const;

  private:
    sqlite3* db;
    sqlite3_stmt* statement = nullptr;
};

// An open database connection, closed with its owner. Statements made on it
// must go first.
class SqliteDatabase {
  public:
    SqliteDatabase() = default;
    explicit SqliteDatabase(sqlite3* handle) : db(handle) {}
    ~SqliteDatabase();
    SqliteDatabase(SqliteDatabase&& other) noexcept : db(std::exchange(other.db, nullptr)) {}
    SqliteDatabase& operator=(SqliteDatabase&& other) noexcept;

    sqlite3* get() const { return db; }
    // Runs one or more statements that take no parameters. Raises SqliteError.
    void Execute(const char* sql);

  private:
    sqlite3* db = nullptr;
};

// Opens (or creates) a database file for this program alone: an exclusive
// lock, so no other program can open it while held, a write-ahead log and
// full synchronous commits, so a settled write survives a crash. `owner`
// names the file in errors. Raises SqliteError.
SqliteDatabase OpenExclusiveDatabase(const std::string& path, const std::string& owner);

// The same for a file that several connections of this program share (a
// write-ahead index in shared memory), so that one can copy the log back
// while another writes. SQLite keeps no other program out: the caller holds
// the file's FileLock first.
SqliteDatabase OpenSharedDatabase(const std::string& path, const std::string& owner);

}  // namespace SorrelDesktop::Coin
