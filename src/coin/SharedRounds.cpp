#include "coin/SharedRounds.h"

#include "coin/CoinStoreError.h"

namespace SorrelDesktop::Coin {

SharedRounds::SharedRounds(SharedRequests::Request& accountRequest) : request(accountRequest) {}

std::optional<ComputerRound> SharedRounds::Find(const std::string&) {
    const std::optional<SharedRequests::SavedRound> saved = request.Round();
    if (!saved) {
        return std::nullopt;
    }
    try {
        ComputerRound round = ComputerRound::Restored(saved->state);
        expert = round.level == ComputerLevel::Expert;
        return round;
    } catch (const CoinStoreError&) {
        // A round that cannot be made again (saved under other rules) holds
        // no coins; it must not keep the player from starting another.
        request.ForgetRound(saved->id);
        return std::nullopt;
    }
}

void SharedRounds::Keep(const std::string&, ComputerRound&& round) {
    request.KeepRound({round.id, round.Saved()});
    expert = round.level == ComputerLevel::Expert;
}

void SharedRounds::Forget(const std::string&, const std::string& roundId) {
    request.ForgetRound(roundId);
    expert = false;
}

bool SharedRounds::Expert() const {
    return expert;
}

}  // namespace SorrelDesktop::Coin
