#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "coin/CoinStoreError.h"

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
};

}  // namespace SorrelDesktop::Coin
