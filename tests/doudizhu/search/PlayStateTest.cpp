/*
 * Drives PlayState through short scripted rounds and checks the turn, the target, the piles and
 * the score after them. The hands are dealt by table with seat 0 as landlord, and the seats then
 * act in the order 0, 1, 2. Play and Pass return whether the action was taken, so steps a script
 * builds on are asserted and would stop the test at the first refusal.
 */
#include "doudizhu/search/PlayState.h"

#include <gtest/gtest.h>

#include "support/CardText.h"

namespace SorrelDesktop {
namespace {

using Testing::Cards;

// The last argument is seat 2, which acts just before the landlord's next turn.
PlayState table(const char* landlord, const char* next, const char* previous) {
    return PlayState({Cards(landlord), Cards(next), Cards(previous)}, 0);
}

TEST(PlayStateTest, PlaysAndPassesGoRoundTheTableUntilAHandIsEmpty) {
    PlayState state = table("3 4 KK", "5 6", "9 10");
    EXPECT_EQ(state.turn, 0);
    EXPECT_EQ(state.counts, (std::array<int, 3>{4, 2, 2}));
    ASSERT_TRUE(state.Play(Cards("3")));
    EXPECT_EQ(state.turn, 1);
    EXPECT_EQ(state.targetPlayer, 0);
    ASSERT_TRUE(state.Play(Cards("5")));
    // One pass leaves the 5 as the target, so the landlord's K in the next step still has to beat
    // it.
    ASSERT_TRUE(state.Pass());
    ASSERT_TRUE(state.Play(Cards("K")));
    EXPECT_EQ(state.turn, 1);
    ASSERT_TRUE(state.Pass());
    ASSERT_TRUE(state.Pass());
    // Two passes: the last player leads freely.
    EXPECT_EQ(state.turn, 0);
    EXPECT_FALSE(state.target.has_value());
    EXPECT_EQ(state.targetPlayer, -1);
    // With no target there is nothing to pass on: the leader has to play.
    EXPECT_FALSE(state.Pass());
    ASSERT_TRUE(state.Play(Cards("4")));
    ASSERT_TRUE(state.Play(Cards("6")));
    EXPECT_TRUE(state.Over());
    EXPECT_EQ(state.winner, 1);
    EXPECT_FALSE(state.LandlordWon());
    EXPECT_EQ(state.played[0], Cards("3 K 4"));
    EXPECT_EQ(state.played[1], Cards("5 6"));
    EXPECT_EQ(state.discarded, Cards("3 K 4 5 6"));
    EXPECT_EQ(state.counts, (std::array<int, 3>{1, 0, 2}));
    // The landlord still holds a K, so it is the finished game that refuses the play.
    EXPECT_FALSE(state.Play(Cards("K")));
}

TEST(PlayStateTest, RefusedActionsChangeNothing) {
    PlayState state = table("3 4 K", "5 6", "9 10");
    ASSERT_TRUE(state.Play(Cards("4")));
    const PlayState before = state;
    for (const char* cards : {"3", "9", "", "56"}) {  // lower, not held, empty, no combination
        EXPECT_FALSE(state.Play(Cards(cards))) << cards;
    }
    EXPECT_EQ(state.hands, before.hands);
    EXPECT_EQ(state.turn, before.turn);
    EXPECT_EQ(state.target->cards, before.target->cards);
}

TEST(PlayStateTest, ReadsASetAsTheRoundDoesAndCountsBombsAndRockets) {
    // The twelve cards also read as the plane 333 444 555 with 6 6 6 as its three single wings, so
    // the set is ambiguous.
    PlayState state = table("333 444 555 666 7", "8888 xX", "9");
    ASSERT_TRUE(state.Play(Cards("333 444 555 666")));
    // The lowest type among the readings: a triple run, not a plane.
    EXPECT_EQ(state.target->type, DoudizhuGame::TRIPLE_RUN);
    // The bomb beats a play of another shape. After two passes seat 1 leads again and goes out on
    // the rocket.
    ASSERT_TRUE(state.Play(Cards("8888")));
    ASSERT_TRUE(state.Pass());
    ASSERT_TRUE(state.Pass());
    ASSERT_TRUE(state.Play(Cards("xX")));
    EXPECT_TRUE(state.Over());
    EXPECT_EQ(state.bombs, 2);
    // 2 for the game, doubled for the bomb and for the rocket; the farmers won.
    EXPECT_EQ(state.LandlordPoints(), -8);
}

}  // namespace
}  // namespace SorrelDesktop
