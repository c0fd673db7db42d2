#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "coin/CoinService.h"
#include "coin/PlayerStore.h"

namespace SorrelDesktop::Coin {

// The players known to a network server, under the rules of their
// credentials: a new account gets a random token of which only the digest is
// kept, an invitation is good for one registration. Safe to call from
// several threads. Store failures raise CoinStoreError.
class PlayerAccounts {
  public:
    struct Registration {
        std::string account;
        std::string token;
    };

    explicit PlayerAccounts(std::unique_ptr<PlayerStore> store);
    // The players in their own SQLite file (SqlitePlayerStore).
    explicit PlayerAccounts(const std::string& path, bool groupCommit = false);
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

    // Authenticate, and `then` given the caller, in one transaction of the
    // store (PlayerStore::FindWithin); `then` may run again after a conflict.
    void AuthenticateWithin(std::string_view account, std::string_view token,
                            const std::function<void(const std::optional<CoinCaller>&)>& then);

    // The caller, or why the store could not tell (a CoinStoreError).
    using Authenticated = std::function<void(std::optional<CoinCaller>, std::exception_ptr)>;
    // Authenticate, answered through `done` on the calling thread; the store
    // may wait for its database through `wait` meanwhile (PlayerStore::FindLater).
    void AuthenticateLater(std::string_view account, std::string_view token,
                           const DescriptorWait& wait, Authenticated done);

  private:
    std::unique_ptr<PlayerStore> store;
};

}  // namespace SorrelDesktop::Coin
