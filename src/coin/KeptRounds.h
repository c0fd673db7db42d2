#pragma once

#include <optional>
#include <string>

#include "coin/ComputerRound.h"

namespace SorrelDesktop::Coin {

// Where the rounds against the computer are kept between requests, one per
// account: in the server's memory, or in a database several servers share.
class KeptRounds {
  public:
    virtual ~KeptRounds() = default;

    virtual std::optional<ComputerRound> Find(const std::string& account) = 0;
    // Takes the round over: it is large to move.
    virtual void Keep(const std::string& account, ComputerRound&& round) = 0;
    // Only while the account's round is still that one.
    virtual void Forget(const std::string& account, const std::string& roundId) = 0;
};

}  // namespace SorrelDesktop::Coin
