#include <cstdint>
#include <unordered_set>

#include "doudizhu/rules/DoudizhuGame.h"

namespace SorrelDesktop {

// Every set offered is part of a valid hand, so each count fits in three bits and
// the packed counts tell two sets apart exactly as their set keys do.
struct DoudizhuGame::SeenSet {
    std::unordered_set<std::uint64_t> keys;

    bool insert(const Cards& cards) {
        std::uint64_t key = 0;
        for (int r = 14; r >= 0; --r) {
            key = (key << 3) | static_cast<std::uint64_t>(cards[r]);
        }
        return keys.insert(key).second;
    }
};

void DoudizhuGame::candidate(std::vector<Move>& moves, SeenSet& seen, const Cards& cards,
                             const std::optional<Move>& target) {
    if (!seen.insert(cards)) {
        return;
    }
    for (const Move& reading : classify(cards)) {
        if (beats(reading, target)) {
            moves.push_back(reading);
            return;
        }
    }
}

void DoudizhuGame::wings(const Cards& hand, Cards& cards, int start, int end, int left, int unit,
                         int rank, std::vector<Move>& moves, SeenSet& seen,
                         const std::optional<Move>& target) {
    if (left == 0) {
        candidate(moves, seen, cards, target);
        return;
    }
    int i = rank;
    while (i < 15 && i >= start && i <= end) {
        ++i;
    }
    if (i >= 15) {
        return;
    }
    // Taking none of rank i first puts the wings on the highest ranks first.
    for (int n = 0; n <= left && n <= hand[i]; n += unit) {
        cards[i] = n;
        wings(hand, cards, start, end, left - n, unit, i + 1, moves, seen, target);
    }
    cards[i] = 0;
}

std::vector<DoudizhuGame::Move> DoudizhuGame::legalMoves(std::span<const int> hand,
                                                         const std::optional<Move>& target) {
    std::vector<Move> moves;
    if (!validCards(hand)) {
        return moves;
    }
    Cards h{};
    for (int r = 0; r < 15; ++r) {
        h[r] = hand[r];
    }
    const bool free = !target.has_value();
    const int targetType = free ? 0 : target->type;
    SeenSet seen;

    for (int r = 0; r < 15; ++r) {
        for (int j = 1; j <= h[r]; ++j) {
            Cards cards{};
            cards[r] = j;
            candidate(moves, seen, cards, target);
            if (j == 3) {
                if (free || targetType == TRIPLE_ONE) {
                    wings(h, cards, r, r, 1, 1, 0, moves, seen, target);
                }
                if (free || targetType == TRIPLE_PAIR) {
                    wings(h, cards, r, r, 2, 2, 0, moves, seen, target);
                }
            } else if (j == 4) {
                if (free || targetType == FOUR_ONE) {
                    wings(h, cards, r, r, 2, 1, 0, moves, seen, target);
                }
                if (free || targetType == FOUR_PAIR) {
                    wings(h, cards, r, r, 4, 2, 0, moves, seen, target);
                }
            }
        }
    }

    if (h[13] > 0 && h[14] > 0) {
        Cards rocket{};
        rocket[13] = 1;
        rocket[14] = 1;
        candidate(moves, seen, rocket, target);
    }

    for (int unit = 1; unit <= 3; ++unit) {
        const int shortest = unit == 1 ? 5 : unit == 2 ? 3 : 2;
        for (int start = 0; start <= 11; ++start) {
            Cards cards{};
            for (int end = start; end <= 11 && h[end] >= unit; ++end) {
                cards[end] = unit;
                const int length = end - start + 1;
                if (length >= shortest) {
                    candidate(moves, seen, cards, target);
                }
                if (unit == 3 && length >= 2 && length <= 5) {
                    if (free || targetType == PLANE_ONE) {
                        wings(h, cards, start, end, length, 1, 0, moves, seen, target);
                    }
                    if (free || targetType == PLANE_PAIR) {
                        wings(h, cards, start, end, 2 * length, 2, 0, moves, seen, target);
                    }
                }
            }
        }
    }
    return moves;
}

}  // namespace SorrelDesktop
