#include "coin/SqliteStatement.h"

#include <sqlite3.h>

#include "coin/CoinStore.h"

namespace SorrelDesktop::Coin {

namespace {

void Check(sqlite3* db, int rc) {
    if (rc != SQLITE_OK) {
        throw CoinStoreError(std::string("coin store: ") + sqlite3_errmsg(db));
    }
}

}  // namespace

SqliteStatement::SqliteStatement(sqlite3* database, const char* sql) : db(database) {
    Check(db, sqlite3_prepare_v2(db, sql, -1, &statement, nullptr));
}

SqliteStatement::~SqliteStatement() {
    sqlite3_finalize(statement);
}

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
    Check(db, sqlite3_bind_text64(statement, index, value.data(), value.size(), SQLITE_TRANSIENT,
                                  SQLITE_UTF8));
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
    const std::string message = sqlite3_errmsg(db);
    sqlite3_reset(statement);
    throw CoinStoreError("coin store: " + message);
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
    const int size = sqlite3_column_bytes(statement, column);
    return text == nullptr
               ? std::string()
               : std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(size));
}

}  // namespace SorrelDesktop::Coin
