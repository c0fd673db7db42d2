#pragma once

#include <array>
#include <string>

namespace SorrelDesktop {

// The card model: a set of cards as counts per rank, the combinations a set
// reads as, and the names of both. The round (DoudizhuGame) is built on it;
// what only needs to name cards includes this alone.
struct DoudizhuCards {
    // Per-rank card counts, rank 0 ("3") to 14 (big joker).
    using Cards = std::array<int, 15>;

    static constexpr int SINGLE = 1;
    static constexpr int PAIR = 2;
    static constexpr int TRIPLE = 3;
    static constexpr int TRIPLE_ONE = 4;
    static constexpr int TRIPLE_PAIR = 5;
    static constexpr int STRAIGHT = 6;
    static constexpr int PAIR_RUN = 7;
    static constexpr int TRIPLE_RUN = 8;
    static constexpr int PLANE_ONE = 9;
    static constexpr int PLANE_PAIR = 10;
    static constexpr int FOUR_ONE = 11;
    static constexpr int FOUR_PAIR = 12;
    static constexpr int BOMB = 13;
    static constexpr int ROCKET = 14;

    static const std::array<std::string, 15> RANKS;
    static const std::array<std::string, 15> TYPES;

    // One reading of a card set as one combination.
    struct Move {
        Move(const Cards& cards, int type, int high, int span);

        Cards cards;
        int type;
        int high;
        int span;
        int size;

        std::string describe() const;
    };
};

}  // namespace SorrelDesktop
