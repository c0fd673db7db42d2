/*
 * Wraps a SQLite connection and its prepared statements, so that a failed prepare, bind or step
 * raises SqliteError and the destructors release the handles. A statement is compiled once; each
 * later use goes through Reset, then Bind, then either Step with the column readers or Run.
 * Opening a database gives the handle to its owner first, then sets the busy timeout, the locking
 * mode if exclusive, the write-ahead log and the sync level, in that order.
 */
#include "coin/SqliteStatement.h"

#include <sqlite3.h>

namespace SorrelDesktop::Coin {

namespace {

// The message is that of the connection's latest call, so this has to run before anything else
// uses db.
void Check(sqlite3* db, int rc) {
    if (rc != SQLITE_OK) {
        throw SqliteError(std::string("coin store: ") + sqlite3_errmsg(db));
    }
}

}  // namespace

SqliteStatement::SqliteStatement(sqlite3* database, const char* sql) : db(database) {
    Check(db, sqlite3_prepare_v2(db, sql, -1, &statement, nullptr));
}

SqliteStatement::~SqliteStatement() {
    sqlite3_finalize(statement);
}

// Needed before binding again: SQLite refuses a bind on a statement that was stepped and not
// reset. The result of sqlite3_reset only repeats the last step's failure, which Step has already
// raised.
SqliteStatement& SqliteStatement::Reset() {
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    return *this;
}

SqliteStatement& SqliteStatement::Bind(int index, std::int64_t value) {
    Check(db, sqlite3_bind_int64(statement, index, value));
    return *this;
}

SqliteStatement& SqliteStatement::Bind(int index, std::string_view value) {
    // SQLITE_TRANSIENT makes SQLite copy the text during the call, so the caller's view may end
    // before Step.
    Check(db, sqlite3_bind_text64(statement, index, value.data(), value.size(), SQLITE_TRANSIENT,
                                  SQLITE_UTF8));
    return *this;
}

SqliteStatement& SqliteStatement::BindBytes(int index, std::string_view bytes) {
    Check(db, sqlite3_bind_blob64(statement, index, bytes.data(), bytes.size(), SQLITE_TRANSIENT));
    return *this;
}

bool SqliteStatement::Step() {
    const int rc = sqlite3_step(statement);
    if (rc == SQLITE_ROW) {
        return true;
    }
    if (rc == SQLITE_DONE) {
        return false;
    }
    // Copied before the reset, since a later SQLite call may overwrite the message.
    const std::string message = sqlite3_errmsg(db);
    sqlite3_reset(statement);
    throw SqliteError("coin store: " + message);
}

int SqliteStatement::Run() {
    while (Step()) {
    }
    return sqlite3_changes(db);
}

std::int64_t SqliteStatement::Integer(int column) const {
    return sqlite3_column_int64(statement, column);
}

std::string SqliteStatement::Text(int column) const {
    const auto* text = sqlite3_column_text(statement, column);
    // Asked after the text: fetching it may convert the value, and the size must be that of the
    // converted text.
    const int size = sqlite3_column_bytes(statement, column);
    return text == nullptr
               ? std::string()
               : std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(size));
}

bool SqliteStatement::HoldsBytes(int column) const {
    return sqlite3_column_type(statement, column) == SQLITE_BLOB;
}

std::string SqliteStatement::Bytes(int column) const {
    const auto* bytes = sqlite3_column_blob(statement, column);
    const int size = sqlite3_column_bytes(statement, column);
    return bytes == nullptr
               ? std::string()
               : std::string(static_cast<const char*>(bytes), static_cast<std::size_t>(size));
}

SqliteDatabase::~SqliteDatabase() {
    sqlite3_close(db);
}

SqliteDatabase& SqliteDatabase::operator=(SqliteDatabase&& other) noexcept {
    if (this != &other) {
        sqlite3_close(db);
        db = std::exchange(other.db, nullptr);
    }
    return *this;
}

void SqliteDatabase::Execute(const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string message = error != nullptr ? error : sqlite3_errmsg(db);
        sqlite3_free(error);
        throw SqliteError("coin store: " + message);
    }
}

namespace {

SqliteDatabase OpenDatabase(const std::string& path, const std::string& owner, bool exclusive) {
    sqlite3* opened = nullptr;
    const int rc =
        sqlite3_open_v2(path.c_str(), &opened,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    // Owned before rc is checked: SQLite usually hands back a handle even when opening fails, and
    // the throw below then closes it.
    SqliteDatabase database(opened);
    sqlite3* db = database.get();
    if (rc != SQLITE_OK) {
        const std::string message = db != nullptr ? sqlite3_errmsg(db) : "out of memory";
        throw SqliteError(owner + ": cannot open " + path + ": " + message);
    }
    sqlite3_busy_timeout(db, 200);
    if (exclusive) {
        // Exclusive before WAL: the write-ahead index then lives in our memory.
        SqliteStatement(db, "PRAGMA locking_mode = EXCLUSIVE").Run();
    }
    {
        SqliteStatement journal(db, "PRAGMA journal_mode = WAL");
        // SQLite answers with the mode now in force, so a refused change shows as another word,
        // such as "delete", not as an error.
        const bool wal = journal.Step() && journal.Text(0) == "wal";
        journal.Reset();
        if (!wal) {
            throw SqliteError(owner + ": write-ahead log unavailable");
        }
    }
    SqliteStatement(db, "PRAGMA synchronous = FULL").Run();
    return database;
}

}  // namespace

SqliteDatabase OpenExclusiveDatabase(const std::string& path, const std::string& owner) {
    return OpenDatabase(path, owner, true);
}

SqliteDatabase OpenSharedDatabase(const std::string& path, const std::string& owner) {
    return OpenDatabase(path, owner, false);
}

}  // namespace SorrelDesktop::Coin
