/*
 * Checks how presses on the hand become focusing, lifting, lowering or passing. Down remembers the
 * press and names the card; Move, Tick and Up then decide between tap, stroke, slide and long
 * press from distance and elapsed time. A mouse lifts on one click, while touch needs two taps,
 * because a first tap merely reads the card out. A press, or a first tap, is good only while the
 * table it was made on stays the same. Selections are counts per rank, so selected[10] = 2 means
 * two Ks are lifted.
 */
#include <functional>

#include "doudizhu/table/PointerFixture.h"

namespace SorrelDesktop::Testing {
namespace {

// Hand "33+5+KKK": slot 0 holds the 3s, slot 1 the 5, slot 2 the Ks. On the
// 720 x 1280 layout slot 1 spans x 134.4..236.8 and y 826..894.2 at rest.
constexpr Point OnTheFive{150, 850};

using CardGestureTest = PointerTest;

TEST_F(CardGestureTest, MouseClickFocusesOnPressAndLiftsOnRelease) {
    Open("33+5+KKK");
    Press(OnTheFive, 1.0, true);
    EXPECT_EQ(Last(), "5，共1张，已拿起0张。");
    // The press must not lift yet: it could still become a stroke or a long press.
    EXPECT_EQ(game->selected[2], 0);
    Release(OnTheFive, 1.1);
    EXPECT_EQ(game->selected[2], 1);
    EXPECT_EQ(Last(), "拿起一张5。");
}

TEST_F(CardGestureTest, TouchLiftsOnADoubleTapWithin035Seconds) {
    Open("33+5+KKK");
    Tap(OnTheFive, 10.0);
    EXPECT_EQ(game->selected[2], 0);
    EXPECT_EQ(spoken, (std::vector<std::string>{"5，共1张，已拿起0张。"}));
    // The limit itself still counts: 0.35 seconds after the first tap is a double tap.
    Tap(OnTheFive, 10.35);
    EXPECT_EQ(game->selected[2], 1);
}

// A tap that comes too late isn't lost but becomes the new first tap: 0.36 seconds is too long
// after 10.0, while 10.6 is 0.24 after 10.36.
TEST_F(CardGestureTest, SlowerTapsAreEachAFirstTap) {
    Open("33+5+KKK");
    Tap(OnTheFive, 10.0);
    Tap(OnTheFive, 10.36);
    EXPECT_EQ(game->selected[2], 0);
    Tap(OnTheFive, 10.6);  // pairs with the tap at 10.36
    EXPECT_EQ(game->selected[2], 1);
}

TEST_F(CardGestureTest, ATapOnAnotherCardStartsTheDoubleTapOver) {
    Open("33+5+KKK");
    Tap(OnTheFive, 10.0);
    Tap(Card(0), 10.1);
    // Compares the counts of all ranks with zero, so a lift of the wrong card would show too.
    EXPECT_EQ(game->selected, DoudizhuGame::Cards{});
    Tap(Card(0), 10.2);
    EXPECT_EQ(game->selected[0], 1);
    EXPECT_EQ(game->selected[2], 0);
}

TEST_F(CardGestureTest, TapsAroundAComputerMoveDoNotPair) {
    Open("33+5+KKK");
    Tap(OnTheFive, 10.0);
    // The taps are 0.2 seconds apart and would pair on an unchanged table. The user made the first
    // one before this move, so the second must not lift a card in a new situation.
    game->hands[2] = Cards("4");  // the previous seat has played meanwhile
    Tap(OnTheFive, 10.2);
    EXPECT_EQ(game->selected[2], 0);
}

TEST_F(CardGestureTest, VerticalStrokesTakeAndLower) {
    Open("33+5+KKK");
    Stroke(Card(2), 0, -40, 1.0);
    EXPECT_EQ(game->selected[10], 1);
    EXPECT_EQ(Last(), "拿起一张K。");
    // The stroke starts where the lifted card is now drawn. Each upward stroke adds one more K,
    // and a downward one gives one back, by touch or mouse.
    Stroke(Card(2, true), 0, -40, 2.0);
    EXPECT_EQ(game->selected[10], 2);
    Stroke(Card(2, true), 0, 40, 3.0, true);
    EXPECT_EQ(game->selected[10], 1);
    EXPECT_EQ(Last(), "放下一张K，还拿起1张。");
}

TEST_F(CardGestureTest, StrokesCountFrom24Units) {
    Open("33+5+KKK");
    // Exactly 24 units is a stroke, so the card is lifted without a second tap.
    Stroke(OnTheFive, 0, -24, 1.0);
    EXPECT_EQ(game->selected[2], 1);

    Open("33+5+KKK");
    Stroke(OnTheFive, 0, -23.9f, 1.0);  // a tap, still waiting for its second
    EXPECT_EQ(game->selected[2], 0);

    // A mouse click that drifts 24 units is no click; 23.9 still is.
    Open("33+5+KKK");
    Stroke(OnTheFive, 24, 0, 1.0, true);
    EXPECT_EQ(game->selected[2], 0);
    // The drifted click before it lifted nothing and left nothing behind, so this one counts as a
    // normal click.
    Stroke(OnTheFive, 23.9f, 0, 2.0, true);
    EXPECT_EQ(game->selected[2], 1);
}

TEST_F(CardGestureTest, DiagonalStrokeDoesNothing) {
    Open("33+5+KKK");
    // Equal distances on both axes favour neither direction. The drift also exceeds 24 units, so
    // it isn't a click either, and just the press is heard.
    Stroke({150, 870}, 30, -30, 1.0, true);
    EXPECT_EQ(game->selected[2], 0);
    EXPECT_EQ(spoken, (std::vector<std::string>{"5，共1张，已拿起0张。"}));
}

// Sliding reads the hand out: a card is named on entry and not again while the finger stays on it.
// The release ends a slide, so it must not lift the last card.
TEST_F(CardGestureTest, SlidingAlongTheHandFocusesEachCardPassed) {
    Open("33+5+KKK");
    const Point start = Card(0);
    Press(start, 1.0);
    pointer->Move(layout, Card(1).x, start.y, 1.1);
    pointer->Move(layout, Card(2).x, start.y, 1.2);
    pointer->Move(layout, Card(2).x + 10, start.y, 1.3);  // still on the Ks
    Release({Card(2).x + 10, start.y}, 1.4);
    EXPECT_EQ(spoken, (std::vector<std::string>{"3，共2张，已拿起0张。", "5，共1张，已拿起0张。",
                                                "K，共3张，已拿起0张。"}));
    EXPECT_EQ(game->selected, DoudizhuGame::Cards{});
    EXPECT_EQ(game->cursor, 10);
}

TEST_F(CardGestureTest, HoldingACardLiftsItsGroup) {
    // The group lift is the same for mouse and touch here, as Open leaves the Android flag off.
    for (const bool mouse : {true, false}) {
        Open("33+5+KKK");
        Press(Card(2), 1.0, mouse);
        pointer->Tick(layout, 1.59);
        EXPECT_EQ(game->selected[10], 0);
        // The hold time is 0.6 seconds, counted from the press at 1.0, so 1.59 is too early and
        // 1.6 is enough.
        pointer->Tick(layout, 1.6);
        EXPECT_EQ(game->selected[10], 3) << "mouse " << mouse;
        EXPECT_EQ(Last(), "拿起三个K。");
        // The long press has used up this press. A later tick must not fire it again, and the
        // release must not count as a click.
        pointer->Tick(layout, 1.7);
        Release(Card(2), 1.8);
        EXPECT_EQ(spoken.size(), 2u);  // the focus and the group, nothing on release
    }
}

// Frames may come late or not at all during a hold, so the release checks the elapsed time itself:
// 0.6 seconds lifts all three Ks instead of one.
TEST_F(CardGestureTest, ReleaseAfterTheHoldTimeIsALongPressWithoutAFrame) {
    Open("33+5+KKK");
    Press(Card(2), 1.0, true);
    Release(Card(2), 1.6);
    EXPECT_EQ(game->selected[10], 3);
}

TEST_F(CardGestureTest, HoldingAfterMovingIsNoLongPress) {
    Open("33+5+KKK");
    Press(OnTheFive, 1.0, true);
    // Once the pointer has gone 30 units, past the threshold of 24, coming back doesn't make it a
    // still press again. Neither the tick nor the release may lift the card.
    pointer->Move(layout, OnTheFive.x + 30, OnTheFive.y, 1.1);
    pointer->Move(layout, OnTheFive.x, OnTheFive.y, 1.2);
    pointer->Tick(layout, 2.0);
    Release(OnTheFive, 2.1);
    EXPECT_EQ(game->selected[2], 0);
}

TEST_F(CardGestureTest, AndroidLongPressPasses) {
    Open("33+5+KKK", true);
    // Seat 2's single 4 is the play to answer; without one, seat 0 would be leading and would have
    // nothing to pass on.
    game->target = DoudizhuGame::Move(Cards("4"), DoudizhuGame::SINGLE, 1, 1);
    game->targetPlayer = game->lastPlayer = 2;
    Press(Card(2), 1.0);
    pointer->Tick(layout, 1.6);
    EXPECT_EQ(game->selected[10], 0);
    EXPECT_EQ(game->turn, 1);  // the pass went through
}

// The pass on a long press belongs to touch, so the platform alone doesn't decide: a mouse on
// Android keeps the group lift.
TEST_F(CardGestureTest, AndroidMouseLongPressStillLiftsTheGroup) {
    Open("33+5+KKK", true);
    Press(Card(2), 1.0, true);
    pointer->Tick(layout, 1.6);
    EXPECT_EQ(game->selected[10], 3);
}

// A card that moves up when lifted would otherwise slip from under the pointer, so its hit area
// joins both outlines: from the raised top at 820 to the resting bottom at 894.22. Hit returns the
// rank index 10, not slot 2.
TEST_F(CardGestureTest, ALiftedCardAnswersAtBothHeights) {
    Open("33+5+KKK");
    game->selected[10] = 1;
    const TableArea raised = layout.VisualCard(2, true);
    const TableArea resting = layout.VisualCard(2, false);
    // Just above the resting card and just inside its bottom edge.
    EXPECT_EQ(pointer->Hit(layout, raised.X() + 5, raised.Y() + 1), 10);
    EXPECT_EQ(pointer->Hit(layout, resting.X() + 5, resting.Y() + resting.Height() - 1), 10);
    // The 5 lies flat: the strip above it is not the card.
    const TableArea five = layout.VisualCard(1, true);
    // Y 821 is inside the raised outline of the 5 but above its resting top at 826, and only
    // lifted cards extend that far.
    EXPECT_EQ(pointer->Hit(layout, five.X() + 5, five.Y() + 1), TablePointer::None);
}

// One way the table can change while the pointer is down; what names it in failures.
struct Change {
    const char* what;
    std::function<void(DoudizhuGame&, TableController&)> apply;
};

// The user pressed on the table as it was, so any of these changes voids the press. The new hand
// with an ace still has the Ks in slot 2, so it isn't enough to check that the same card lies
// under the pointer.
TEST_F(CardGestureTest, APressIsDroppedWhenTheTableChangesUnderIt) {
    const std::vector<Change> changes = {
        {"a computer plays", [](DoudizhuGame& g, TableController&) { g.hands[1] = Cards("4"); }},
        {"the hand changes",
         [](DoudizhuGame& g, TableController&) { g.hands[0] = Cards("33+5+KKK+A"); }},
        {"a card is lifted", [](DoudizhuGame& g, TableController&) { g.selected[0] = 1; }},
        {"the turn moves on", [](DoudizhuGame& g, TableController&) { g.turn = 1; }},
        {"a new deal", [](DoudizhuGame& g, TableController&) { ++g.dealNumber; }},
        {"the mode switches", [](DoudizhuGame&, TableController& t) { t.VisualMode = false; }},
    };
    for (const Change& change : changes) {
        Open("33+5+KKK");
        Press(Card(2), 1.0, true);
        change.apply(*game, *table);
        // Clears the card name spoken by the press, so whatever follows would come from the
        // dropped press.
        spoken.clear();
        // Tries the ways a surviving press could act: a tick past the hold time, the release, and
        // a tick after it.
        pointer->Tick(layout, 1.7);
        Release(Card(2), 1.8);
        pointer->Tick(layout, 1.9);
        EXPECT_EQ(game->selected[10], 0) << change.what;
        EXPECT_TRUE(spoken.empty()) << change.what;
    }
}

TEST_F(CardGestureTest, ARotationDropsThePress) {
    Open("33+5+KKK");
    Press(OnTheFive, 1.0, true);
    const TableLayout turned(1280, 720);
    // Same point and quick enough for a click, but the press was made on another layout, where
    // that point meant another place.
    pointer->Up(turned, OnTheFive.x, OnTheFive.y, 1.1);
    EXPECT_EQ(game->selected[2], 0);
}

TEST_F(CardGestureTest, CancelForgetsThePressAndTheFirstTap) {
    Open("33+5+KKK");
    Press(OnTheFive, 1.0, true);
    pointer->Cancel();
    Release(OnTheFive, 1.1);
    EXPECT_EQ(game->selected[2], 0);

    Tap(OnTheFive, 2.0);
    pointer->Cancel();
    // Only 0.1 seconds after the last tap, so it would pair if Cancel had cleared just the press
    // and kept the first tap.
    Tap(OnTheFive, 2.1);
    EXPECT_EQ(game->selected[2], 0);
}

}  // namespace
}  // namespace SorrelDesktop::Testing
