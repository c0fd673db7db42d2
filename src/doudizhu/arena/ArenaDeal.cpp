/*
 * Shuffles a 54-card deck by seed and index alone, and deals it as counts per rank.
 */
#include "doudizhu/arena/ArenaDeal.h"

#include <utility>

#include "doudizhu/search/Draw.h"

namespace SorrelDesktop::Arena {

Deal Deal::Make(std::uint64_t seed, int index) {
    std::array<int, 54> deck{};
    for (int i = 0; i < 54; ++i) {
        // Four cards for each rank 0 to 12, then one each of 13 and 14.
        deck[i] = i < 52 ? i / 4 : i - 52 + 13;
    }
    std::mt19937_64 random = Stream(seed, static_cast<std::uint64_t>(index));
    for (int i = 53; i > 0; --i) {
        std::swap(deck[i], deck[Below(random, i + 1)]);
    }
    Deal deal;
    for (int i = 0; i < 54; ++i) {
        // The last three cards count twice, in bottom and in seat 0's hand, which reaches 20.
        if (i >= 51) {
            ++deal.bottom[deck[i]];
            ++deal.hands[0][deck[i]];
        } else {
            ++deal.hands[i / 17][deck[i]];
        }
    }
    return deal;
}

}  // namespace SorrelDesktop::Arena
