#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "coin/BoundedCache.h"
#include "coin/CoinService.h"
#include "coin/SqliteStatement.h"
#include "coin/SqliteWriter.h"

namespace SorrelDesktop::Coin {

// The players known to a network server: an account id, the name shown at
// the tables and the digest of the access token, in their own SQLite file,
// beside the digests of the invitations the operator made. Safe to call from
// several threads. Store failures raise CoinStoreError.
class PlayerAccounts {
  public:
    static constexpr std::size_t CachedPlayers = 65536;

    struct Registration {
        std::string account;
        std::string token;
    };

    explicit PlayerAccounts(const std::string& path, bool groupCommit = false);
    ~PlayerAccounts();
    PlayerAccounts(const PlayerAccounts&) = delete;
    PlayerAccounts& operator=(const PlayerAccounts&) = delete;

    // A new account; its token exists only in the returned value. With an
    // invitation, only while that invitation is unused, which it then is.
    std::optional<Registration> Register(const std::string& nickname, std::int64_t utc,
                                         const std::optional<std::string>& invitation = {});

    // A new invitation for one registration; only its digest is kept.
    std::string NewInvitation(std::int64_t utc);

    // The caller the credential belongs to, or nothing.
    std::optional<CoinCaller> Authenticate(std::string_view account, std::string_view token);

  private:
    struct Player {
        std::string nickname;
        std::string digest;
    };
    struct Statements;

    SqliteDatabase database;
    std::unique_ptr<Statements> statements;
    std::unique_ptr<SqliteWriter> writer;
    BoundedCache<Player> players{CachedPlayers};
};

}  // namespace SorrelDesktop::Coin
