#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "coin/CoinStoreError.h"
#include "coin/DescriptorWait.h"

namespace SorrelDesktop::Coin {

// Where the players of a network server are kept: an account id, the name
// shown at the tables and the digest of the access token, beside the digests
// of the invitations the operator made. Calls may come from several threads
// at once; each is one transaction. Failures raise CoinStoreError.
class PlayerStore {
  public:
    struct Player {
        std::string nickname;
        std::string digest;
    };

    virtual ~PlayerStore() = default;

    // Adds a player; with an invitation's digest only while that invitation
    // is unused, which it then is. False, with nothing changed, when refused.
    virtual bool Add(const std::string& account, const Player& player, std::int64_t utc,
                     const std::optional<std::string>& invitationDigest) = 0;
    virtual void AddInvitation(const std::string& digest, std::int64_t utc) = 0;
    virtual std::optional<Player> Find(const std::string& account) = 0;

    // Find, and `then` given the player, in one transaction that begins with
    // the read where the store has them: what `then` asks of the store on
    // this thread is part of it, and it commits once `then` returned; after
    // a conflict both run again. Here: Find, then `then`.
    virtual void FindWithin(const std::string& account,
                            const std::function<void(const std::optional<Player>&)>& then) {
        then(Find(account));
    }

    // The player, or why the store could not tell (a CoinStoreError).
    using Found = std::function<void(std::optional<Player>, std::exception_ptr)>;
    // Find, answered through `found` on the calling thread; a store that can
    // waits for its database through `wait` meanwhile, so that the thread
    // serves others. Here: Find at once.
    virtual void FindLater(const std::string& account, const DescriptorWait& /*wait*/,
                           Found found) {
        std::optional<Player> player;
        try {
            player = Find(account);
        } catch (const CoinStoreError&) {
            found(std::nullopt, std::current_exception());
            return;
        }
        found(std::move(player), nullptr);
    }
};

}  // namespace SorrelDesktop::Coin
