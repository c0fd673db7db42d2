/*
 * Checks browsing, where a resting finger or mouse names the card under it without selecting it.
 * Browse finds the card for the current view, moves the game's cursor there and speaks, but keeps
 * quiet while the pointer stays on the card last named. Leaving the hand, EndBrowse or a cursor
 * moved by other means makes the same card news again. Browsed cards are slots among the ranks
 * held, while cursor and selected use rank indices: 0 for the 3s, 2 for the 5, 10 for the Ks.
 */
#include "doudizhu/table/PointerFixture.h"

namespace SorrelDesktop::Testing {
namespace {

using BrowseTest = PointerTest;

TEST_F(BrowseTest, ARestingFingerAnnouncesItsCardOnce) {
    Open("33+5+KKK");
    table->VisualMode = false;
    const Point five = Center(TableArea(layout.CardX(1), layout.CardY(1, false), layout.CardWidth(),
                                        layout.CardHeight()));
    pointer->Browse(layout, five.x, five.y, 1.0);
    // Five units further is still the same card, so this call must add no sentence. The one
    // expected says: 5, one in all, none picked up.
    pointer->Browse(layout, five.x + 5, five.y, 1.1);
    EXPECT_EQ(spoken, (std::vector<std::string>{"5，共1张，已拿起0张。"}));
    EXPECT_EQ(game->cursor, 2);

    // Off the hand and back: told again.
    pointer->Browse(layout, 300, 100, 1.2);
    pointer->Browse(layout, five.x, five.y, 1.3);
    EXPECT_EQ(spoken.size(), 2u);

    // Lifting the finger ends browsing too.
    pointer->EndBrowse();
    pointer->Browse(layout, five.x, five.y, 1.4);
    EXPECT_EQ(spoken.size(), 3u);
}

TEST_F(BrowseTest, AClickOnTheCardTheMouseRestsOnDoesNotNameItAgain) {
    Open("33+5+KKK");
    table->VisualMode = true;
    pointer->Browse(layout, Card(1).x, Card(1).y, 1.0);
    ASSERT_EQ(spoken.size(), 1u);
    EXPECT_EQ(game->cursor, 2);
    // The press would normally name the card. Browsing has just done so, and the click's one
    // sentence must be about the lift.
    Tap(Card(1), 1.5, true);
    EXPECT_EQ(game->selected[2], 1);
    ASSERT_EQ(spoken.size(), 2u) << spoken.back();
    EXPECT_NE(spoken[1], spoken[0]);
}

TEST_F(BrowseTest, AnnouncesAgainOnceTheCursorMovedAway) {
    Open("33+5+KKK");
    table->VisualMode = false;
    const Point five = Center(TableArea(layout.CardX(1), layout.CardY(1, false), layout.CardWidth(),
                                        layout.CardHeight()));
    pointer->Browse(layout, five.x, five.y, 1.0);
    // The keyboard takes the cursor off the 5 while the finger stays put, so comparing pointer
    // positions alone would leave the user unaware of the current card.
    table->Command("right", 1.1);
    spoken.clear();
    pointer->Browse(layout, five.x, five.y, 1.2);
    EXPECT_EQ(spoken, (std::vector<std::string>{"5，共1张，已拿起0张。"}));
}

TEST_F(BrowseTest, FollowsTheCardsWhereTheyAreDrawn) {
    // The voice-gesture grid: a lifted card sits 12 units higher.
    Open("33+5+KKK");
    table->VisualMode = false;
    game->selected[10] = 1;
    const float x = layout.CardX(2) + 5;
    // Y 341 is above the resting card's top at 352, so just the raised outline covers it.
    pointer->Browse(layout, x, layout.CardY(2, true) + 1, 1.0);
    EXPECT_EQ(game->cursor, 10);
    // Y 482.67 is below the raised outline, which ends at 471.67, but inside the resting one. Both
    // count as the Ks, so nothing is said again.
    pointer->Browse(layout, x, layout.CardY(2, false) + layout.CardHeight() - 1, 1.1);
    EXPECT_EQ(spoken, (std::vector<std::string>{"K，共3张，已拿起1张。"}));
    pointer->Browse(layout, layout.CardX(4) + 5, layout.CardY(4, false) + 5, 1.2);
    EXPECT_EQ(spoken.size(), 1u);  // no fourth card

    // The card view.
    table->VisualMode = true;
    pointer->Browse(layout, Card(1).x, Card(1).y, 2.0);
    EXPECT_EQ(game->cursor, 2);
}

TEST_F(BrowseTest, NothingIsBrowsedInHelp) {
    Open("33+5+KKK");
    table->Command("help", 1.0);
    spoken.clear();
    // The point would hit the 5 in play; the cursor staying at 0 shows that help hides the hand
    // from browsing.
    pointer->Browse(layout, Card(1).x, Card(1).y, 2.0);
    EXPECT_TRUE(spoken.empty());
    EXPECT_EQ(game->cursor, 0);
}

}  // namespace
}  // namespace SorrelDesktop::Testing
