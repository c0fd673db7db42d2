#include "coin/server/PlayerAccounts.h"

#include <sqlite3.h>

#include "coin/CoinStore.h"
#include "coin/SecureToken.h"
#include "coin/SqliteStatement.h"
#include "coin/server/AccessToken.h"

namespace SorrelDesktop::Coin {

namespace {

constexpr const char* Schema = R"sql(
CREATE TABLE IF NOT EXISTS players(
    id TEXT PRIMARY KEY,
    nickname TEXT NOT NULL,
    token_sha256 TEXT NOT NULL,
    created_utc INTEGER NOT NULL))sql";

}  // namespace

PlayerAccounts::PlayerAccounts(const std::string& path) {
    // One server per data directory, like the coin store beside it.
    db = OpenExclusiveDatabase(path, "player accounts");
    try {
        SqliteStatement(db, Schema).Run();
        insert = std::make_unique<SqliteStatement>(
            db,
            "INSERT INTO players(id, nickname, token_sha256, created_utc) "
            "VALUES(?1, ?2, ?3, ?4)");
        find = std::make_unique<SqliteStatement>(
            db, "SELECT nickname, token_sha256 FROM players WHERE id = ?1");
    } catch (...) {
        insert.reset();
        find.reset();
        sqlite3_close(db);
        throw;
    }
}

PlayerAccounts::~PlayerAccounts() {
    insert.reset();
    find.reset();
    sqlite3_close(db);
}

PlayerAccounts::Registration PlayerAccounts::Register(const std::string& nickname,
                                                      std::int64_t utc) {
    Registration made{SecureToken::NewHex(), AccessToken::New()};
    std::lock_guard lock(mutex);
    insert->Reset()
        .Bind(1, made.account)
        .Bind(2, nickname)
        .Bind(3, AccessToken::Hash(made.token))
        .Bind(4, utc)
        .Run();
    insert->Reset();
    return made;
}

std::optional<CoinCaller> PlayerAccounts::Authenticate(std::string_view account,
                                                       std::string_view token) {
    if (!SecureToken::IsHex(account) || !AccessToken::WellFormed(token)) {
        return std::nullopt;
    }
    const std::string digest = AccessToken::Hash(token);
    std::lock_guard lock(mutex);
    auto& row = find->Reset().Bind(1, account);
    std::optional<CoinCaller> caller;
    if (row.Step() && AccessToken::SameHash(row.Text(1), digest)) {
        caller = CoinCaller{std::string(account), row.Text(0)};
    }
    row.Reset();
    return caller;
}

}  // namespace SorrelDesktop::Coin
