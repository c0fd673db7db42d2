/*
 * Finds the unseen cards by subtraction and puts them into words: Sentence takes the counts from
 * Out and asks Number for each amount. Nothing is kept between calls.
 */
#include "doudizhu/rules/CardCounter.h"

#include <algorithm>
#include <array>

namespace SorrelDesktop {

DoudizhuGame::Cards CardCounter::Out(const DoudizhuGame& game) {
    DoudizhuGame::Cards out{};
    for (std::size_t r = 0; r < out.size(); ++r) {
        // The two jokers exist once each. Of another rank, two in hand and one played leave 4 - 2
        // - 1 = 1.
        const int deck = r >= 13 ? 1 : 4;
        // Never below none, whatever a copied state holds.
        out[r] = std::max(0, deck - game.hands[0][r] - game.discarded[r]);
    }
    return out;
}

std::string CardCounter::Number(int n) {
    static const std::array<std::string, 5> words = {"零", "一", "两", "三", "四"};
    // Clamping keeps the index within the five words.
    return words[static_cast<std::size_t>(std::clamp(n, 0, 4))] + "张";
}

std::string CardCounter::Sentence(const DoudizhuGame::Cards& out) {
    std::string listed;
    for (int r = 14; r >= 0; --r) {
        const int n = out[static_cast<std::size_t>(r)];
        if (n <= 0) {
            continue;
        }
        listed += (listed.empty() ? "" : "，") + DoudizhuGame::RANKS[static_cast<std::size_t>(r)] +
                  Number(n);
    }
    return listed.empty() ? "其他玩家没有牌了。" : "还有：" + listed + "。";
}

}  // namespace SorrelDesktop
