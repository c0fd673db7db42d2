#pragma once

#include <optional>
#include <vector>

#include "doudizhu/controller/CoinRecords.h"

namespace SorrelDesktop {

// Whether a reply of the coin service may be applied. Replies are outside
// input: nothing of a reply is copied into the round, nor used as an index,
// before these rules have passed it.
class CoinReplyRules {
  public:
    using Steps = std::optional<std::vector<std::optional<CoinReceipt>>>;

    // `player` -1 asks for no move at all: absent or all zero.
    static bool ValidCoinMove(const std::optional<CoinMove>& m, int player);
    static bool ValidCoinState(const std::optional<CoinState>& g);
    // The computer moves that follow `reply`, each one revision further.
    static bool ValidComputerSteps(const CoinReceipt& reply, const Steps& following);
    // An online reply. An empty state that comes with no round is dropped
    // from `r`, so that it is never applied.
    static bool ValidLobby(CoinReply& r);
    static bool EmptyLobbyGame(const std::optional<CoinState>& g);

    template <typename Entry>
    static bool EmptyLobbyArray(const std::vector<Entry>& a) {
        return a.empty();
    }
};

}  // namespace SorrelDesktop
