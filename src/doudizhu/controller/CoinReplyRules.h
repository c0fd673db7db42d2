#pragma once

#include <cstdint>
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

    // The largest counts a real round can show. A value beyond them, or below
    // zero, makes the reply invalid rather than reach a sentence or a shift.
    static constexpr int MaxBid = 3;
    // One bid per seat and deal.
    static constexpr int MaxBidCount = 3;
    // Two passes in a row end a trick.
    static constexpr int MaxPassCount = 2;
    // One doubling choice per seat.
    static constexpr int MaxDoubleCount = 3;
    // Four of each of the thirteen ranks; one pair of jokers.
    static constexpr int MaxBombCount = 13;
    static constexpr int MaxRocketCount = 1;
    static constexpr int MaxBaseScore = 100;
    // Base 100 × bid 3 × the pair multiplier's cap of 64, won from both farmers.
    static constexpr std::int64_t MaxRoundChange = 2 * std::int64_t{MaxBaseScore} * MaxBid * 64;
    // Online: no table lets one turn hold the two other players up longer.
    static constexpr int MaxTurnSeconds = 300;
    // The largest whole number every JSON reader carries exactly.
    static constexpr std::int64_t MaxBalance = (std::int64_t{1} << 53) - 1;

    static bool ValidBalance(std::int64_t coins);
    // A state and a balance that may be taken.
    static bool ValidCoinReceipt(const CoinReceipt& r);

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
