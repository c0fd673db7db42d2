/*
 * Holds the display names and the stateless card rules that the round relies on. A count array is
 * checked by validCards, classify turns it into its possible readings, and beats compares one
 * reading with the play on the table. The other functions turn counts into text or a key, and none
 * of them touches a game's state.
 */
#include "doudizhu/rules/DoudizhuGame.h"

#include <numeric>

#include "doudizhu/rules/CardReadings.h"

namespace SorrelDesktop {

const std::array<std::string, 15> DoudizhuCards::RANKS = {
    "3", "4", "5", "6", "7", "8", "9", "10", "勾", "圈", "K", "尖", "2", "小王", "大王"};

// Indexed by the type constants, which start at 1, so the empty first entry keeps the names
// aligned.
const std::array<std::string, 15> DoudizhuCards::TYPES = {
    "",     "单张",     "对子",     "三张",   "三带一",   "三带一对", "顺子", "连对",
    "三顺", "飞机带单", "飞机带对", "四带二", "四带两对", "炸弹",     "王炸"};

const std::array<std::string, 24> DoudizhuGame::MaleNames = {
    "小明", "小刚", "阿杰", "小林", "阿诚", "小凯", "阿峰", "小宇", "子墨", "浩然", "星河", "远航",
    "阿东", "小文", "云飞", "小亮", "阿森", "小鹏", "阿豪", "晨光", "小川", "一帆", "阿哲", "小安"};

const std::array<std::string, 24> DoudizhuGame::FemaleNames = {
    "小雨", "小芳", "小雪", "小玲", "小美", "小雅", "晓月", "小兰", "小晴", "若溪", "小荷", "秋月",
    "小棠", "小宁", "小慧", "晓晓", "小燕", "小鹿", "小桃", "清清", "小曼", "小竹", "小夏", "小橙"};

namespace {

constexpr int RankCount = 15;

int maxCount(int rank) {
    return rank >= 13 ? 1 : 4;
}

}  // namespace

DoudizhuCards::Move::Move(const Cards& cards_, int type_, int high_, int span_)
    : cards(cards_),
      type(type_),
      high(high_),
      span(span_),
      size(std::accumulate(cards_.begin(), cards_.end(), 0)) {}

std::string DoudizhuCards::Move::describe() const {
    switch (type) {
        case SINGLE:
            return "一张" + RANKS[high];
        case PAIR:
            return "一对" + RANKS[high];
        case TRIPLE:
            return "三张" + RANKS[high];
        default:
            return TYPES[type] + "，" + DoudizhuGame::describeCards(cards);
    }
}

int DoudizhuGame::count(std::span<const int> cards) {
    return std::accumulate(cards.begin(), cards.end(), 0);
}

bool DoudizhuGame::validCards(std::span<const int> cards) {
    if (cards.size() != RankCount)
        return false;
    for (int r = 0; r < RankCount; ++r) {
        if (cards[r] < 0 || cards[r] > maxCount(r))
            return false;
    }
    return true;
}

std::string DoudizhuGame::setKey(std::span<const int> cards) {
    std::string key;
    for (std::size_t r = 0; r < cards.size(); ++r) {
        if (r > 0)
            key += ',';
        key += std::to_string(cards[r]);
    }
    return key;
}

std::string DoudizhuGame::group(int rank, int n) {
    const char* prefix = n == 2 ? "对" : n == 3 ? "三个" : n == 4 ? "四个" : "";
    return prefix + RANKS[rank];
}

std::string DoudizhuGame::describeCards(std::span<const int> cards) {
    std::string text;
    // The second bound keeps an overlong span from indexing past RANKS.
    for (std::size_t r = 0; r < cards.size() && r < RankCount; ++r) {
        if (cards[r] <= 0)
            continue;
        if (!text.empty())
            text += "，";
        text += group(static_cast<int>(r), cards[r]);
    }
    return text.empty() ? "无" : text;
}

// An invalid set yields an empty list, the same answer as a set that forms no combination.
// Otherwise one set may yield several moves that differ in type, high or span.
std::vector<DoudizhuGame::Move> DoudizhuGame::classify(std::span<const int> input) {
    std::vector<Move> moves;
    if (!validCards(input))
        return moves;
    Cards c{};
    std::copy(input.begin(), input.end(), c.begin());
    CardReadings::forEach(c, [&](int type, int high, int span) {
        moves.emplace_back(c, type, high, span);
        return true;
    });
    return moves;
}

bool DoudizhuGame::beats(const Move& move, const std::optional<Move>& previous) {
    if (!previous)
        return true;
    // The rocket on the table is tested first, so nothing passes the later checks against it.
    if (previous->type == ROCKET)
        return false;
    if (move.type == ROCKET)
        return true;
    if (move.type == BOMB && previous->type != BOMB)
        return true;
    // Runs compare only at equal length: 3 to 7 (span 5, high 4) loses to 4 to 8 (high 5), but a
    // six-card straight does not beat it. Bomb against bomb is also settled here, by high.
    return move.type == previous->type && move.span == previous->span &&
           move.size == previous->size && move.high > previous->high;
}

}  // namespace SorrelDesktop
