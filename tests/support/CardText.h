#pragma once

#include <stdexcept>
#include <string_view>

#include "doudizhu/rules/DoudizhuGame.h"

namespace SorrelDesktop::Testing {

// Card sets written the way players say them: "333+4", "10JQKA", "xX" for the
// jokers (x small, X big). Spaces and '+' only separate groups.
inline DoudizhuGame::Cards Cards(std::string_view text) {
    DoudizhuGame::Cards cards{};
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        int rank = -1;
        if (c >= '3' && c <= '9')
            rank = c - '3';
        if (c == '1' && i + 1 < text.size() && text[i + 1] == '0') {
            rank = 7;
            ++i;
        }
        if (c == 'J')
            rank = 8;
        if (c == 'Q')
            rank = 9;
        if (c == 'K')
            rank = 10;
        if (c == 'A')
            rank = 11;
        if (c == '2')
            rank = 12;
        if (c == 'x')
            rank = 13;
        if (c == 'X')
            rank = 14;
        if (c == ' ' || c == '+')
            continue;
        if (rank < 0)
            throw std::invalid_argument("bad card text");
        cards[rank] += 1;
    }
    return cards;
}

}  // namespace SorrelDesktop::Testing
