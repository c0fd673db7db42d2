/*
 * Turns a finished round into coin changes for the three seats that add up to zero. Settle cuts
 * each farmer's Share first to what that farmer carried, then to what the landlord carried, and
 * applies the winner's sign last. Nothing is kept between calls.
 */
#include "coin/CoinRules.h"

#include <algorithm>

namespace SorrelDesktop::Coin {

std::int64_t CoinRules::BeijingDay(std::int64_t utcSeconds) {
    constexpr std::int64_t offset = 8 * 3600;
    constexpr std::int64_t day = 24 * 3600;
    const std::int64_t local = utcSeconds + offset;
    // Integer division rounds toward zero, so times before day 0 are rounded down by hand: a local
    // time of -1 gives -(86400 / 86400) = -1, not 0.
    return local >= 0 ? local / day : -((-local + day - 1) / day);
}

std::int64_t CoinRules::Carry(std::int64_t balance) {
    return std::clamp<std::int64_t>(balance, 0, MaxCarry);
}

std::int64_t CoinRules::Share(const DoudizhuGame& game, int farmer) {
    return std::int64_t{BaseStake} * std::max(1, game.highBid) * game.pairMultiplier(farmer);
}

std::array<std::int64_t, 3> CoinRules::Settle(const DoudizhuGame& game, bool landlordWon,
                                              const std::array<std::int64_t, 3>& carried) {
    std::array<std::int64_t, 3> deltas{};
    const int landlord = game.landlord;
    if (landlord < 0 || landlord > 2) {
        return deltas;
    }
    std::array<std::int64_t, 3> amount{};
    std::int64_t total = 0;
    for (int farmer = 0; farmer < 3; ++farmer) {
        if (farmer != landlord) {
            amount[farmer] =
                std::min(Share(game, farmer), std::max<std::int64_t>(0, carried[farmer]));
            total += amount[farmer];
        }
    }
    const std::int64_t cover = std::max<std::int64_t>(0, carried[landlord]);
    if (total > cover) {
        // In proportion, rounded down; the coin that rounding can leave over
        // goes to the farmer whose share lost the larger fraction.
        const std::array<std::int64_t, 3> full = amount;
        std::int64_t left = cover;
        int favoured = -1;
        std::int64_t largest = -1;
        // A cover of 100 against shares of 80 and 70 gives 53 (remainder 50) and 46 (remainder
        // 100), so the second farmer gets the spare coin: 47. Two fractions add up to less than 2,
        // so at most one coin is left. On a tie the first farmer after the landlord gets it.
        for (int step = 1; step < 3; ++step) {
            const int farmer = (landlord + step) % 3;
            amount[farmer] = full[farmer] * cover / total;
            left -= amount[farmer];
            const std::int64_t fraction = full[farmer] * cover % total;
            if (fraction > largest) {
                largest = fraction;
                favoured = farmer;
            }
        }
        if (left > 0) {
            amount[favoured] += left;
        }
    }
    const std::int64_t sign = landlordWon ? 1 : -1;
    for (int farmer = 0; farmer < 3; ++farmer) {
        if (farmer != landlord) {
            deltas[farmer] = -sign * amount[farmer];
            deltas[landlord] += sign * amount[farmer];
        }
    }
    return deltas;
}

}  // namespace SorrelDesktop::Coin
