/*
 * Tests how the local player, seat 0, moves through the hand and lifts cards for a play. withHand
 * builds a game in which that seat is to play; the tests then call browse, browseEnd, lift and
 * lower and compare the spoken reply, the sound left in `effect` and the selected counts. The
 * cursor is a rank index running from 0 for 3 to 12 for 2, and hands and selections are counts
 * indexed by it.
 */
#include <gtest/gtest.h>

#include "doudizhu/rules/DoudizhuGame.h"
#include "support/CardText.h"

namespace SorrelDesktop {
namespace {

using Game = DoudizhuGame;
using Testing::Cards;

// Seat 0 to play with the given hand.
Game withHand(const char* hand) {
    // The real deal only sets the game up; its hand is replaced. The cursor is placed last because
    // firstRank depends on the new hand, and lift needs both PLAY and turn 0.
    Game g(3);
    g.start();
    g.hands[0] = Cards(hand);
    g.phase = Game::PLAY;
    g.landlord = g.turn = 0;
    g.cursor = g.firstRank();
    return g;
}

// The steps go from rank 0 to 2 to 10, skipping ranks not held. A step past the end rereads the
// same group with "edge", while browse(0) rereads it with no sound.
TEST(BrowsingTest, StepsOverAvailableGroupsAndStopsAtTheEdges) {
    Game g = withHand("33+5+KKK");
    EXPECT_EQ(g.currentCard(), "对3");
    EXPECT_EQ(g.browse(1), "5");
    EXPECT_EQ(g.effect, "browse");
    EXPECT_EQ(g.browse(1), "三个K");
    EXPECT_EQ(g.browse(1), "三个K");
    EXPECT_EQ(g.effect, "edge");
    EXPECT_EQ(g.cursor, 10);
    EXPECT_EQ(g.browse(0), "三个K");
    EXPECT_EQ(g.effect, "");
    EXPECT_EQ(g.browseEnd(false), "对3");
    EXPECT_EQ(g.browse(-1), "对3");
    EXPECT_EQ(g.effect, "edge");
    EXPECT_EQ(g.browseEnd(true), "三个K");
    EXPECT_EQ(g.effect, "browse");
}

TEST(BrowsingTest, LiftedCardsAreNoLongerBrowsed) {
    Game g = withHand("3+5");
    g.browseEnd(true);
    g.lift(true);  // the 5 is lifted; the cursor stays on it
    EXPECT_EQ(g.available(2), 0);
    EXPECT_EQ(g.currentCard(), "没有可浏览的牌。");
    // A card is left below, so this reply speaks of the edge. Once the 3 is lifted too, the reply
    // is that nothing can be browsed.
    EXPECT_EQ(g.browse(1), "已到手牌边缘。");
    EXPECT_EQ(g.effect, "edge");
    EXPECT_EQ(g.browse(-1), "3");
    g.lift(false);
    EXPECT_EQ(g.browse(1), "没有可浏览的牌。");
    EXPECT_EQ(g.browseEnd(false), "没有可浏览的牌。");
    EXPECT_EQ(g.effect, "edge");
}

TEST(BrowsingTest, WorksInEveryPhaseButIdle) {
    Game idle(1);
    EXPECT_EQ(idle.browse(1), "请先开始对局。");
    EXPECT_EQ(idle.browseEnd(true), "请先开始对局。");
    Game bidding(1);
    bidding.start();
    EXPECT_NE(bidding.browse(1), "请先开始对局。");
    EXPECT_EQ(bidding.lower(), "已放下全部拿起的牌。");
    EXPECT_EQ(bidding.effect, "put");
}

// Each reply tells the total lifted from the group, not the cards just added: the third lift adds
// one 4 and says three.
TEST(LiftTest, LiftsOneOrAllAndRefusesBeyond) {
    Game g = withHand("444+6");
    EXPECT_EQ(g.lift(false), "拿起一张4。");
    EXPECT_EQ(g.effect, "select");
    EXPECT_EQ(g.lift(false), "拿起一对4。");
    EXPECT_EQ(g.lift(true), "拿起三个4。");
    const auto before = g.selected;
    EXPECT_EQ(g.lift(false), "这组牌已全部拿起。");
    EXPECT_EQ(g.effect, "invalid");
    EXPECT_EQ(g.selected, before);
    // Index 1 is the rank of the 4s, where the cursor still stands. Holding none is answered
    // differently from having lifted them all.
    g.hands[0][1] = 0;
    EXPECT_EQ(g.lift(false), "没有可拿起的牌。");
}

TEST(LiftTest, OnlyOnTheLocalPlayersTurn) {
    Game g = withHand("444");
    g.turn = 1;
    EXPECT_EQ(g.lift(false), "轮到你出牌时才能拿起牌。");
    EXPECT_EQ(g.effect, "invalid");
    g.turn = 0;
    g.phase = Game::BID;
    EXPECT_EQ(g.lift(true), "轮到你出牌时才能拿起牌。");
    EXPECT_EQ(g.selected, Game::Cards{});
}

struct CompletionCase {
    const char* hand;
    std::vector<std::pair<int, bool>> lifts;  // rank under the cursor, whole group
    const char* reply;
    const char* selected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// CompletionCase.
void PrintTo(const CompletionCase& c, std::ostream* out) {
    *out << c.hand << " -> " << c.selected;
}

class CompletionTest : public ::testing::TestWithParam<CompletionCase> {};

TEST_P(CompletionTest, FillsRunsBetweenTwoEnds) {
    const auto& c = GetParam();
    Game g = withHand(c.hand);
    std::string reply;
    for (auto [rank, whole] : c.lifts) {
        g.cursor = rank;
        reply = g.lift(whole);
    }
    // Only the last lift's reply is kept, as that is the one that may complete a run.
    EXPECT_EQ(reply, c.reply);
    EXPECT_EQ(g.selected, Cards(c.selected));
}

// Two lifted ends of equal count fill the ranks between them with that count, so single 3 and 7
// from 3344556677 select 34567. Nothing is filled when a rank between is missing, when an end is a
// 2, or when a third rank is already lifted. Lifting the lone 7 as a whole group does not complete
// a straight either, though whole pairs and triples do complete their runs.
INSTANTIATE_TEST_SUITE_P(
    Ends, CompletionTest,
    ::testing::Values(
        CompletionCase{"34567", {{0, false}, {4, false}}, "拿起3到7顺子。", "34567"},
        CompletionCase{"3467", {{0, false}, {4, false}}, "拿起一张7。", "37"},
        CompletionCase{"334455", {{0, true}, {2, true}}, "拿起3到5连对。", "334455"},
        CompletionCase{"333444", {{0, true}, {1, true}}, "拿起3到4飞机。", "333444"},
        CompletionCase{"34567", {{0, false}, {4, true}}, "拿起一张7。", "37"},
        CompletionCase{"JQKA2", {{8, false}, {12, false}}, "拿起一张2。", "J2"},
        CompletionCase{"3456789", {{0, false}, {4, true}, {6, false}}, "拿起一张9。", "379"},
        CompletionCase{"3344556677", {{0, false}, {4, false}}, "拿起3到7顺子。", "34567"}));

TEST(LiftTest, LowerPutsEverythingDown) {
    Game g = withHand("3456");
    g.lift(true);
    EXPECT_EQ(g.lower(), "已放下全部拿起的牌。");
    EXPECT_EQ(g.effect, "put");
    EXPECT_EQ(g.selected, Game::Cards{});
}

}  // namespace
}  // namespace SorrelDesktop
