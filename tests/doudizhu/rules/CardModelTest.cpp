/*
 * Checks how fifteen rank counts are read as combinations, put into words, keyed and compared.
 * Card text goes through Cards into classify, and the resulting moves feed the checks of readings,
 * spoken descriptions and beats. The comparison cases take the first reading of each set, so they
 * depend on the reading order that the classify cases pin down.
 */
#include <gtest/gtest.h>

#include "doudizhu/rules/DoudizhuGame.h"
#include "support/CardText.h"

namespace SorrelDesktop {
namespace {

using Game = DoudizhuGame;
using Testing::Cards;

// Expected fields of one move. high is the rank index of the body's top card, with 3 as 0, A as
// 11, 2 as 12 and the jokers as 13 and 14; span counts the body's consecutive ranks, so 334455 has
// high 2 and span 3.
struct Reading {
    int type;
    int high;
    int span;
};

struct ClassifyCase {
    const char* cards;
    std::vector<Reading> readings;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ClassifyCase.
void PrintTo(const ClassifyCase& c, std::ostream* out) {
    *out << '"' << c.cards << '"';
}

class ClassifyTest : public ::testing::TestWithParam<ClassifyCase> {};

TEST_P(ClassifyTest, ReadsEveryCombinationInOrder) {
    const auto& param = GetParam();
    const auto moves = Game::classify(Cards(param.cards));
    // Equal sizes are asserted first because the loop indexes both lists by the same i.
    ASSERT_EQ(moves.size(), param.readings.size()) << param.cards;
    for (std::size_t i = 0; i < moves.size(); ++i) {
        EXPECT_EQ(moves[i].type, param.readings[i].type) << param.cards << " #" << i;
        EXPECT_EQ(moves[i].high, param.readings[i].high) << param.cards << " #" << i;
        EXPECT_EQ(moves[i].span, param.readings[i].span) << param.cards << " #" << i;
    }
}

// An empty list means the cards form no combination. Twelve cards 333444555666 read three ways:
// 666 as single wings on 3 to 5, a run of four triples, or 333 as wings on 4 to 6, ordered by
// rising high. A 2 joins no run, so JQKA2 and 222+AAA fail. Two jokers are two singles and not a
// pair, which suits 3333+xX but not 333+xX.
INSTANTIATE_TEST_SUITE_P(
    Combinations, ClassifyTest,
    ::testing::Values(
        ClassifyCase{"", {}}, ClassifyCase{"33333", {}},
        ClassifyCase{"xX", {{Game::ROCKET, 14, 1}}}, ClassifyCase{"x2", {}},
        ClassifyCase{"3333", {{Game::BOMB, 0, 1}}},
        ClassifyCase{"333+4", {{Game::TRIPLE_ONE, 0, 1}}},
        ClassifyCase{"333+X", {{Game::TRIPLE_ONE, 0, 1}}},
        ClassifyCase{"333+44", {{Game::TRIPLE_PAIR, 0, 1}}}, ClassifyCase{"333+xX", {}},
        ClassifyCase{"3333+5+6", {{Game::FOUR_ONE, 0, 1}}},
        ClassifyCase{"3333+55", {{Game::FOUR_ONE, 0, 1}}},
        ClassifyCase{"3333+xX", {{Game::FOUR_ONE, 0, 1}}},
        ClassifyCase{"3333+55+66", {{Game::FOUR_PAIR, 0, 1}}},
        ClassifyCase{"3333+4444", {{Game::FOUR_PAIR, 0, 1}, {Game::FOUR_PAIR, 1, 1}}},
        ClassifyCase{"10JQKA", {{Game::STRAIGHT, 11, 5}}}, ClassifyCase{"JQKA2", {}},
        ClassifyCase{"3456", {}}, ClassifyCase{"3344", {}},
        ClassifyCase{"334455", {{Game::PAIR_RUN, 2, 3}}},
        ClassifyCase{"333444", {{Game::TRIPLE_RUN, 1, 2}}},
        ClassifyCase{"333444+5+6", {{Game::PLANE_ONE, 1, 2}}},
        ClassifyCase{"333444+55", {{Game::PLANE_ONE, 1, 2}}},
        ClassifyCase{"333444+55+66", {{Game::PLANE_PAIR, 1, 2}}},
        ClassifyCase{"333444+5555", {{Game::PLANE_PAIR, 1, 2}}},
        ClassifyCase{"333444555666",
                     {{Game::PLANE_ONE, 2, 3}, {Game::TRIPLE_RUN, 3, 4}, {Game::PLANE_ONE, 3, 3}}},
        ClassifyCase{"222+AAA", {}}));

TEST(ClassifyTest, RefusesImpossibleSets) {
    Game::Cards twoBigJokers{};
    twoBigJokers[14] = 2;
    EXPECT_TRUE(Game::classify(twoBigJokers).empty());

    Game::Cards negative = Cards("33");
    // The counts still add up to 1, so a check of the total alone would let this set through.
    negative[5] = -1;
    EXPECT_TRUE(Game::classify(negative).empty());

    // 21 cards: four each of 3 to 7 and one 8.
    EXPECT_TRUE(Game::classify(Cards("33334444555566667777+8")).empty());

    const std::vector<int> shortArray{1, 0, 0};
    EXPECT_TRUE(Game::classify(shortArray).empty());
    EXPECT_FALSE(Game::validCards(shortArray));
}

TEST(CardTextTest, NamesGroupsAndSets) {
    EXPECT_EQ(Game::group(8, 2), "对勾");
    EXPECT_EQ(Game::group(0, 1), "3");
    // A count of zero gives the bare rank, as a count of one does.
    EXPECT_EQ(Game::group(0, 0), "3");
    EXPECT_EQ(Game::group(11, 3), "三个尖");
    EXPECT_EQ(Game::group(12, 4), "四个2");
    EXPECT_EQ(Game::describeCards(Game::Cards{}), "无");
    // Groups come out in rank order, whatever the order of the text.
    EXPECT_EQ(Game::describeCards(Cards("4+333+xX")), "三个3，4，小王，大王");
    EXPECT_EQ(Game::setKey(Cards("3")), "1,0,0,0,0,0,0,0,0,0,0,0,0,0,0");
    EXPECT_EQ(Game::setKey(Cards("22X")), "0,0,0,0,0,0,0,0,0,0,0,0,2,0,1");
}

TEST(CardTextTest, DescribesMoves) {
    struct Case {
        const char* cards;
        std::string spoken;
    };
    const Case cases[] = {
        {"A", "一张尖"},
        {"QQ", "一对圈"},
        {"KKK", "三张K"},
        {"34567", "顺子，3，4，5，6，7"},
        {"3+444", "三带一，3，三个4"},
        {"AAAA", "炸弹，四个尖"},
        {"xX", "王炸，小王，大王"},
    };
    for (const auto& c : cases) {
        // Cards are spoken by rank and not body first, so 3+444 names the 3 before the three 4s.
        const auto moves = Game::classify(Cards(c.cards));
        ASSERT_FALSE(moves.empty()) << c.cards;
        EXPECT_EQ(moves.front().describe(), c.spoken);
    }
}

TEST(MoveTest, KeepsItsOwnCopyOfTheCards) {
    Game::Cards cards = Cards("55");
    const Game::Move move(cards, Game::PAIR, 2, 1);
    // Clearing the source after construction shows whether the move shares its storage.
    cards[2] = 0;
    EXPECT_EQ(move.cards[2], 2);
    EXPECT_EQ(move.size, 2);
}

// The first reading of a set that must form a combination.
Game::Move only(const char* text) {
    const auto moves = Game::classify(Cards(text));
    // front() on an empty vector is undefined, so a mistyped case throws and names its text
    // instead.
    if (moves.empty())
        throw std::invalid_argument(std::string("no combination: ") + text);
    return moves.front();
}

TEST(BeatsTest, ComparesBodiesBombsAndTheRocket) {
    struct Case {
        const char* move;
        const char* previous;
        bool beats;
    };
    // Wings don't count: 444+3 beats 333+2 on the triple alone. Runs must match in length, so
    // 456789 does not beat 34567, and a two-triple plane does not beat a three-triple one. The
    // split literal joins into one twelve-card straight, which a bomb beats.
    const Case cases[] = {
        {"4444", "3333", true},
        {"3333", "4444", false},
        {"3333",
         "3456789"
         "10JQKA",
         true},
        {"xX", "2222", true},
        {"2222", "xX", false},
        {"55", "44", true},
        {"44", "55", false},
        {"44", "44", false},
        {"5", "44", false},
        {"555+3", "444+A", true},
        {"444+3", "333+2", true},
        {"456789", "34567", false},
        {"4567+8", "34567", true},
        {"444555+8+9", "333444555+6+7+8", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Game::beats(only(c.move), only(c.previous)), c.beats)
            << c.move << " over " << c.previous;
    }
    EXPECT_TRUE(Game::beats(only("3"), std::nullopt));
    EXPECT_FALSE(Game::beats(only("xX"), only("xX")));
}

}  // namespace
}  // namespace SorrelDesktop
