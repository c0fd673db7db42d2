#pragma once

#include <array>
#include <cstdint>

#include "doudizhu/rules/DoudizhuGame.h"

namespace SorrelDesktop::Coin {

// The coin rules the table's instructions promise the player (rules edition 2).
//
// Scoring: each farmer's share against the landlord is
//     base stake (10) × winning bid (1 to 3) × that pair's multiplier,
// where the pair's multiplier is DoudizhuGame::pairMultiplier: 2 for every bomb,
// rocket and (reverse) spring, ×2 when the landlord doubled, ×2 when that farmer
// doubled, at most 64. So a share is 10 to 1920 coins.
// Caps: a player carries at most 10000 coins into a round, and no more than the
// balance they hold when it is settled. A share is first cut to what its farmer
// carried; when the landlord carried less than both shares together, both are cut
// in proportion so that the landlord pays or wins exactly what it carried (the
// coin that rounding down may leave goes to the share that lost the larger part). The coins that
// move always add up to zero: there is no table fee.
class CoinRules {
  public:
    static constexpr int Edition = 2;
    static constexpr int BaseStake = 10;
    static constexpr std::int64_t StartingCoins = 10000;
    static constexpr std::int64_t DailyCoins = 5000;
    static constexpr std::int64_t MaxCarry = 10000;
    static constexpr std::int64_t MinimumToStart = 10;

    // The calendar day in Beijing (UTC+8) as days since 1970-01-01.
    static std::int64_t BeijingDay(std::int64_t utcSeconds);

    // What a player with this balance brings into a round.
    static std::int64_t Carry(std::int64_t balance);

    // A farmer's share before the caps.
    static std::int64_t Share(const DoudizhuGame& game, int farmer);

    // Coin change of each seat of a round whose landlord is known, for the side
    // that won, with what each seat may lose or win at most.
    static std::array<std::int64_t, 3> Settle(const DoudizhuGame& game, bool landlordWon,
                                              const std::array<std::int64_t, 3>& carried);
};

}  // namespace SorrelDesktop::Coin
