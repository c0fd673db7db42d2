#pragma once

#include <array>
#include <bit>

#include "doudizhu/rules/DoudizhuGame.h"

// The readings of a card set as one combination, streamed instead of collected:
// move generation and the strategy's look-ahead ask this for every position they
// visit. Internal to the rules.
namespace SorrelDesktop::CardReadings {

using Cards = DoudizhuGame::Cards;

constexpr int RankCount = 15;
constexpr int HighestRunRank = 11;  // runs stop at the ace: no "2", no jokers

constexpr unsigned RunRankMask = (1u << (HighestRunRank + 1)) - 1;

// A set's size and the ranks holding at least 1, 2, 3 and 4 of its cards: one
// pass over the set that the readings, the move walk and the strategy's
// estimate all start from.
struct RankMasks {
    explicit RankMasks(const Cards& c) {
        // Bits from a table, masked rather than chosen, so that the loop vectorises.
        static constexpr std::array<unsigned, RankCount> Bit = [] {
            std::array<unsigned, RankCount> bits{};
            for (int r = 0; r < RankCount; ++r) {
                bits[r] = 1u << r;
            }
            return bits;
        }();
        unsigned one = 0;
        unsigned two = 0;
        unsigned three = 0;
        unsigned four = 0;
        for (int r = 0; r < RankCount; ++r) {
            size += c[r];
            one |= Bit[r] & (0u - static_cast<unsigned>(c[r] >= 1));
            two |= Bit[r] & (0u - static_cast<unsigned>(c[r] >= 2));
            three |= Bit[r] & (0u - static_cast<unsigned>(c[r] >= 3));
            four |= Bit[r] & (0u - static_cast<unsigned>(c[r] >= 4));
        }
        atLeast[1] = one;
        atLeast[2] = two;
        atLeast[3] = three;
        atLeast[4] = four;
    }

    int size = 0;
    unsigned atLeast[5] = {};  // by count; [0] is unused
};

// Every rank outside start..end holds an even count.
inline bool pairWings(const Cards& c, int start, int end) {
    for (int r = 0; r < RankCount; ++r) {
        if ((r < start || r > end) && (c[r] & 1) != 0) {
            return false;
        }
    }
    return true;
}

// Calls read(type, high, span) for each reading of the valid set c, whose masks
// are m, in classify's order, until read answers false.
template <class Read>
void forEach(const Cards& c, const RankMasks& m, Read&& read) {
    const int n = m.size;
    const unsigned held = m.atLeast[1];
    const unsigned runTriples = m.atLeast[3] & ~m.atLeast[4] & RunRankMask;
    if (n < 1 || n > 20) {
        return;
    }
    const int low = std::countr_zero(held);
    const int top = std::bit_width(held) - 1;
    if (n == 2 && c[13] == 1 && c[14] == 1 && !read(DoudizhuGame::ROCKET, 14, 1)) {
        return;
    }
    if (low == top) {
        // One rank holds at most four cards.
        if (!read(n == 4 ? DoudizhuGame::BOMB : n, low, 1)) {
            return;
        }
    } else if (n >= 4 && n <= 8) {
        for (int r = low; r <= top; ++r) {
            const int k = c[r];
            if (n == 4 && k == 3 && !read(DoudizhuGame::TRIPLE_ONE, r, 1)) {
                return;
            }
            if (n == 5 && k == 3 && pairWings(c, r, r) && !read(DoudizhuGame::TRIPLE_PAIR, r, 1)) {
                return;
            }
            if (n == 6 && k == 4 && !read(DoudizhuGame::FOUR_ONE, r, 1)) {
                return;
            }
            if (n == 8 && k == 4 && pairWings(c, r, r) && !read(DoudizhuGame::FOUR_PAIR, r, 1)) {
                return;
            }
        }
    }

    // A plain run holds the same count at every rank from the lowest to the highest.
    const int unit = c[low];
    const int runLength = top - low + 1;
    bool run = top <= HighestRunRank && runLength >= 2 && unit <= 3 && unit * runLength == n &&
               runLength >= (unit == 1   ? 5
                             : unit == 2 ? 3
                                         : 2);
    for (int r = low; run && r <= top; ++r) {
        run = c[r] == unit;
    }
    // No plane has this many cards, or no two triples in a row.
    if (!run && ((n % 4 != 0 && n % 5 != 0) || (runTriples & (runTriples >> 1)) == 0)) {
        return;
    }
    for (int s = low; s <= HighestRunRank - 1; ++s) {
        const bool runStart = run && s == low;
        if (!runStart && c[s] != 3) {
            continue;
        }
        bool triples = c[s] == 3;
        for (int e = s + 1; e <= HighestRunRank; ++e) {
            const int length = e - s + 1;
            if (runStart && e == top && !read(DoudizhuGame::STRAIGHT + unit - 1, e, length)) {
                return;
            }
            triples = triples && c[e] == 3;
            if (triples) {
                if (n == 4 * length) {
                    if (!read(DoudizhuGame::PLANE_ONE, e, length)) {
                        return;
                    }
                } else if (n == 5 * length && pairWings(c, s, e) &&
                           !read(DoudizhuGame::PLANE_PAIR, e, length)) {
                    return;
                }
            }
            if (!triples && (!runStart || e >= top)) {
                break;
            }
        }
    }
}

template <class Read>
void forEach(const Cards& c, Read&& read) {
    forEach(c, RankMasks(c), read);
}

// Whether the valid set c, whose masks are m, is one combination.
inline bool any(const Cards& c, const RankMasks& m) {
    bool found = false;
    forEach(c, m, [&](int, int, int) {
        found = true;
        return false;
    });
    return found;
}

}  // namespace SorrelDesktop::CardReadings
