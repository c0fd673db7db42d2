/*
 * Lets the player move through seat 0's hand and lift cards from it. The methods share cursor,
 * selected and effect: browsing stops only at ranks with cards not yet lifted, and lifting acts on
 * the rank under the cursor. The player actions return the sentence to speak and leave the
 * matching sound in effect.
 */
#include "doudizhu/rules/DoudizhuGame.h"

namespace SorrelDesktop {

namespace {

constexpr int LowestRank = 0;
constexpr int HighestRank = 14;

bool isRank(int rank) {
    return rank >= LowestRank && rank <= HighestRank;
}

}  // namespace

// An empty hand also gives 0, so the result alone does not prove that a card is there.
int DoudizhuGame::firstRank() const {
    for (int r = LowestRank; r <= HighestRank; ++r) {
        if (hands[0][r] > 0)
            return r;
    }
    return 0;
}

// Anything that is not a rank counts as none, so the cursor can be passed unchecked.
int DoudizhuGame::available(int rank) const {
    return isRank(rank) ? hands[0][rank] - selected[rank] : 0;
}

std::string DoudizhuGame::currentCard() const {
    const int n = available(cursor);
    return n > 0 ? group(cursor, n) : "没有可浏览的牌。";
}

std::string DoudizhuGame::browse(int direction) {
    effect.clear();
    if (phase == IDLE)
        return "请先开始对局。";
    if (direction == 0)
        return currentCard();

    const int step = direction < 0 ? -1 : 1;
    // Ranks used up or fully lifted are skipped, and the cursor moves only once a card is found.
    for (int r = cursor + step; isRank(r); r += step) {
        if (available(r) > 0) {
            cursor = r;
            effect = "browse";
            return currentCard();
        }
    }
    effect = "edge";
    // At the edge the current cards are repeated. If they are all lifted, the answer depends on
    // whether another rank still has some.
    if (available(cursor) > 0)
        return currentCard();
    for (int r = LowestRank; r <= HighestRank; ++r) {
        if (available(r) > 0)
            return "已到手牌边缘。";
    }
    return "没有可浏览的牌。";
}

std::string DoudizhuGame::browseEnd(bool last) {
    effect.clear();
    if (phase == IDLE)
        return "请先开始对局。";
    for (int i = 0; i <= HighestRank; ++i) {
        const int r = last ? HighestRank - i : i;
        if (available(r) > 0) {
            cursor = r;
            effect = "browse";
            return currentCard();
        }
    }
    effect = "edge";
    return "没有可浏览的牌。";
}

std::string DoudizhuGame::lift(bool whole) {
    // Set first so that each refusal below keeps it; only a successful lift replaces it.
    effect = "invalid";
    if (phase != PLAY || turn != 0)
        return "轮到你出牌时才能拿起牌。";
    if (!isRank(cursor))
        return "没有可拿起的牌。";
    const int n = hands[0][cursor];
    if (n == 0)
        return "没有可拿起的牌。";
    if (selected[cursor] == n)
        return "这组牌已全部拿起。";
    selected[cursor] = whole ? n : selected[cursor] + 1;
    effect = "select";

    int low = -1;
    int high = -1;
    // Counts the ranks with lifted cards. Exactly two of them can be the ends of a run that is
    // filled in automatically.
    int ends = 0;
    for (int r = LowestRank; r <= HighestRank; ++r) {
        if (selected[r] == 0)
            continue;
        ends += 1;
        if (low == -1)
            low = r;
        high = r;
    }
    const int b = ends == 2 ? selected[low] : 0;
    const int minimumLength = b == 1 ? 5 : b == 2 ? 3 : 2;
    // One 3 and one 7 lifted (ranks 0 and 4) span 5 ranks, enough for singles. Both ends need
    // equal counts and may not pass the ace. Lifting whole groups does not fill in a run of
    // singles.
    bool complete = ends == 2 && high <= 11 && b >= 1 && b <= 3 && selected[high] == b &&
                    !(whole && b == 1) && high - low + 1 >= minimumLength;
    // The ranks between are checked against the hand, since nothing of them is lifted yet; one gap
    // leaves just the two ends lifted.
    for (int r = low; complete && r <= high; ++r)
        complete = hands[0][r] >= b;
    if (complete) {
        for (int r = low; r <= high; ++r)
            selected[r] = b;
        const char* shape = b == 1 ? "顺子" : b == 2 ? "连对" : "飞机";
        return "拿起" + RANKS[low] + "到" + RANKS[high] + shape + "。";
    }
    static const std::array<const char*, 5> Amounts = {"", "一张", "一对", "三个", "四个"};
    return "拿起" + std::string(Amounts[selected[cursor]]) + RANKS[cursor] + "。";
}

std::string DoudizhuGame::lower() {
    selected.fill(0);
    effect = "put";
    return "已放下全部拿起的牌。";
}

}  // namespace SorrelDesktop
