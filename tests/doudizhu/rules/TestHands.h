#pragma once

#include <stdexcept>
#include <string_view>

#include "doudizhu/rules/DoudizhuGame.h"

namespace SorrelDesktop::TestHands {

// Cards written one character per card: 3-9, T (10), J, Q, K, A, 2, x (small
// joker), X (big joker); spaces are ignored. "333 4" is three 3s and a 4.
inline DoudizhuGame::Cards handOf(std::string_view text) {
    static constexpr std::string_view ranks = "3456789TJQKA2xX";
    DoudizhuGame::Cards cards{};
    for (char c : text) {
        if (c == ' ') {
            continue;
        }
        const auto rank = ranks.find(c);
        if (rank == std::string_view::npos) {
            throw std::invalid_argument("unknown card");
        }
        ++cards[rank];
    }
    return cards;
}

inline DoudizhuGame::Move moveOf(std::string_view text, int type, int high, int span = 1) {
    return DoudizhuGame::Move(handOf(text), type, high, span);
}

}  // namespace SorrelDesktop::TestHands
