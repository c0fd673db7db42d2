#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "coin/CoinService.h"

struct sqlite3;

namespace SorrelDesktop::Coin {

class SqliteStatement;

// The players known to a network server: an account id, the name shown at
// the tables and the digest of the access token, in their own SQLite file.
// Safe to call from several threads. Store failures raise CoinStoreError.
class PlayerAccounts {
  public:
    struct Registration {
        std::string account;
        std::string token;
    };

    explicit PlayerAccounts(const std::string& path);
    ~PlayerAccounts();
    PlayerAccounts(const PlayerAccounts&) = delete;
    PlayerAccounts& operator=(const PlayerAccounts&) = delete;

    // A new account; its token exists only in the returned value.
    Registration Register(const std::string& nickname, std::int64_t utc);

    // The caller the credential belongs to, or nothing.
    std::optional<CoinCaller> Authenticate(std::string_view account, std::string_view token);

  private:
    std::mutex mutex;
    sqlite3* db = nullptr;
    std::unique_ptr<SqliteStatement> insert;
    std::unique_ptr<SqliteStatement> find;
};

}  // namespace SorrelDesktop::Coin
