#pragma once

#include "coin/KeptRounds.h"
#include "coin/SharedRequests.h"

namespace SorrelDesktop::Coin {

// The account's round in a store several servers share, read and written
// through the request's own transaction: saved as text, made again from it.
class SharedRounds final : public KeptRounds {
  public:
    explicit SharedRounds(SharedRequests::Request& request);

    std::optional<ComputerRound> Find(const std::string& account) override;
    void Keep(const std::string& account, ComputerRound&& round) override;
    void Forget(const std::string& account, const std::string& roundId) override;

    // The account's round at the end of the request is at the expert level.
    bool Expert() const;

  private:
    SharedRequests::Request& request;
    bool expert = false;
};

}  // namespace SorrelDesktop::Coin
