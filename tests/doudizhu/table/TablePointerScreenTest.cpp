/*
 * Checks how pointer input becomes actions on the card view, the bidding choices, the help pages
 * and the voice-gesture screen. Tests open a position, then either ask Hit for the numeric code
 * under a point or send whole gestures and read the outcome from the game, the table, the spoken
 * lines and the menu count. A button acts when press and release both hit it, while a press on a
 * card can already speak. Phase and VisualMode are set directly where a test needs another screen.
 */
#include "doudizhu/table/PointerFixture.h"

namespace SorrelDesktop::Testing {
namespace {

using ScreenGestureTest = PointerTest;

// A point that no card or button covers in the card view, so Hit gives None there.
constexpr Point Empty{300, 500};

TEST_F(ScreenGestureTest, HitCodesOfTheCardView) {
    Open("33+5+KKK");
    EXPECT_EQ(pointer->Hit(layout, Center(layout.Mode()).x, Center(layout.Mode()).y), 30);
    for (int i = 0; i < 4; ++i) {
        const Point p = Center(layout.Action(i));
        EXPECT_EQ(pointer->Hit(layout, p.x, p.y), 40 + i);
    }
    // A card answers with its rank index, not its slot: 3 is 0, 5 is 2 and K is 10. The hand has
    // three ranks, so slot 3 is empty.
    EXPECT_EQ(pointer->Hit(layout, Card(0).x, Card(0).y), 0);
    EXPECT_EQ(pointer->Hit(layout, Card(1).x, Card(1).y), 2);
    EXPECT_EQ(pointer->Hit(layout, Card(2).x, Card(2).y), 10);
    EXPECT_EQ(pointer->Hit(layout, Card(3).x, Card(3).y), TablePointer::None);
    EXPECT_EQ(pointer->Hit(layout, Empty.x, Empty.y), TablePointer::None);

    // Between rounds only the start button and the menu button are there.
    game->phase = DoudizhuGame::END;
    const Point start = Center(layout.Start());
    EXPECT_EQ(pointer->Hit(layout, start.x, start.y), 31);
    EXPECT_EQ(pointer->Hit(layout, Center(layout.Action(0)).x, Center(layout.Action(0)).y),
              TablePointer::None);
    EXPECT_EQ(pointer->Hit(layout, Center(layout.Action(3)).x, Center(layout.Action(3)).y), 43);
}

TEST_F(ScreenGestureTest, HitCodesOfTheChoiceButtons) {
    OpenBidding(false);
    game->highBid = 1;  // options 0, 2, 3
    for (int k = 0; k < 3; ++k) {
        const Point p = Center(layout.Choice(k));
        // The code follows the button's position, not the bid: 51 is the button for bid 2 here.
        EXPECT_EQ(pointer->Hit(layout, p.x, p.y), 50 + k);
    }
    const Point past = Center(layout.Choice(3));
    EXPECT_EQ(pointer->Hit(layout, past.x, past.y), TablePointer::None);
}

TEST_F(ScreenGestureTest, NothingAnswersWhileTheTableIsPaused) {
    Open("33+5+KKK");
    table->Command("pause", 1.0);
    const Point mode = Center(layout.Mode());
    EXPECT_EQ(pointer->Hit(layout, mode.x, mode.y), TablePointer::None);
    Tap(mode, 2.0, true);
    EXPECT_TRUE(table->VisualMode);
}

TEST_F(ScreenGestureTest, ButtonsIssueTheirWords) {
    Open("33+5+KKK");
    game->selected = Cards("33");
    Tap(Center(layout.Action(2)), 1.0);  // 取消选牌
    EXPECT_EQ(game->selected, DoudizhuGame::Cards{});

    Tap(Center(layout.Action(1)), 2.0);  // 不要, while leading
    EXPECT_EQ(Last(), "本轮领出不能过牌。");

    game->selected = Cards("33");
    Tap(Center(layout.Action(0)), 3.0, true);  // 出牌
    EXPECT_EQ(game->hands[0], Cards("5+KKK"));

    Tap(Center(layout.Mode()), 4.0);
    EXPECT_FALSE(table->VisualMode);

    // The mode button has just switched the card view off, and the action buttons need it.
    table->VisualMode = true;
    Tap(Center(layout.Action(3)), 5.0);  // 菜单
    EXPECT_EQ(menus, 1);
    EXPECT_FALSE(table->Active);
}

TEST_F(ScreenGestureTest, StartButtonDealsANewRound) {
    Open("33+5+KKK");
    game->phase = DoudizhuGame::IDLE;
    Tap(Center(layout.Start()), 1.0);
    EXPECT_EQ(game->phase, DoudizhuGame::BID);
}

TEST_F(ScreenGestureTest, AButtonActsOnlyWhenPressAndReleaseHitIt) {
    Open("33+5+KKK");
    Press(Center(layout.Mode()), 1.0, true);
    Release(Empty, 1.1);
    // Two different buttons at the two ends trigger neither.
    Press(Center(layout.Action(3)), 2.0, true);
    Release(Center(layout.Action(2)), 2.1);
    EXPECT_TRUE(table->VisualMode);
    EXPECT_EQ(menus, 0);

    // Drifting 24 units off the press point cancels even inside the button.
    const Point mode = Center(layout.Mode());
    Stroke(mode, 24, 0, 3.0, true);
    EXPECT_TRUE(table->VisualMode);
}

TEST_F(ScreenGestureTest, ChoiceButtonBids) {
    OpenBidding(false);
    // Before anyone has bid the options are 0, 1, 2 and 3, so position 2 bids 2.
    Tap(Center(layout.Choice(2)), 1.0);
    EXPECT_EQ(game->highBid, 2);
    EXPECT_EQ(game->bidder, 0);
}

TEST_F(ScreenGestureTest, AndroidSwipeAnywhereMovesAmongTheOptions) {
    OpenBidding(true);
    table->VisualMode = false;  // the voice-gesture screen: no button anywhere
    // The larger axis decides: 60 against 5 is a move to the right, to the next option, and the
    // upward stroke below goes back.
    Stroke(Empty, 60, 5, 1.0);
    EXPECT_EQ(table->BidIndex, 1);
    EXPECT_EQ(Last(), "叫地主，1分");
    Stroke(Empty, -5, -60, 2.0);
    EXPECT_EQ(table->BidIndex, 0);

    spoken.clear();
    Tap(Empty, 3.0);  // a tap chooses nothing
    EXPECT_TRUE(spoken.empty());
    EXPECT_EQ(game->bidCount, 0);
}

TEST_F(ScreenGestureTest, AndroidSwipeFromACardDuringBiddingBrowsesWithoutSliding) {
    OpenBidding(true);
    Press(Card(0), 1.0);  // focusing a card starts browsing the hand
    // The finger moves along one row. Passing onto the second card speaks it, and the release over
    // the third adds nothing.
    pointer->Move(layout, Card(1).x, Card(0).y, 1.1);
    Release({Card(2).x, Card(0).y}, 1.2);
    EXPECT_EQ(spoken, (std::vector<std::string>{"对3", "5"}));
    EXPECT_EQ(table->BidIndex, 0);
}

TEST_F(ScreenGestureTest, ALongPressThatBeganBrowsingDuringBiddingStillCounts) {
    OpenBidding(true);
    Press(Card(0), 1.0);
    ASSERT_EQ(Last(), "对3");
    pointer->Tick(layout, 1.6);  // "pass" while browsing only reminds the way back
    // rfind with position 0 tests for a prefix: the card is named again before the reminder.
    EXPECT_EQ(Last().rfind("对3。", 0), 0u) << Last();
    EXPECT_EQ(game->bidCount, 0);
}

TEST_F(ScreenGestureTest, ChoiceSwipesBelongToTouchesOnAndroid) {
    OpenBidding(false);
    Stroke(Empty, 60, 0, 1.0);
    EXPECT_EQ(table->BidIndex, 0);

    OpenBidding(true);
    Stroke(Empty, 60, 0, 1.0, true);
    EXPECT_EQ(table->BidIndex, 0);
    EXPECT_TRUE(spoken.empty());
}

TEST_F(ScreenGestureTest, HelpScreenButtonsAndStrokes) {
    Open("33+5+KKK");
    table->Command("help", 1.0);
    const int pages = static_cast<int>(table->HelpPages.size());
    const Point background{300, 400};
    EXPECT_EQ(pointer->Hit(layout, background.x, background.y), 34);

    Tap(Center(layout.HelpPage(1)), 2.0);
    EXPECT_EQ(table->HelpIndex, 1);
    Tap(Center(layout.HelpPage(0)), 3.0, true);
    EXPECT_EQ(table->HelpIndex, 0);
    // Positions run from 0 to pages, where pages itself is the exit item, so the ring has pages +
    // 1 places.
    Stroke(background, -60, 0, 4.0);  // back past the first page to the exit item
    EXPECT_EQ(table->HelpIndex, pages);
    Stroke(background, 0, 60, 5.0, true);
    EXPECT_EQ(table->HelpIndex, 0);
    // Taken as horizontal, this would go back from page 0 to the exit item; taken as downward it
    // goes on to page 1.
    Stroke(background, -40, 40, 5.5);  // a true diagonal counts as vertical
    EXPECT_EQ(table->HelpIndex, 1);
    Tap(background, 6.0);
    EXPECT_EQ(table->HelpIndex, 1);
    EXPECT_TRUE(table->Help);

    Tap(Center(layout.HelpExit()), 7.0);
    EXPECT_FALSE(table->Help);
}

TEST_F(ScreenGestureTest, VoiceGestureScreenAnswersOnlyAtTheModeButton) {
    Open("33+5+KKK");
    table->VisualMode = false;
    // This is where the voice-gesture grid draws its second card; Card(1) below is the card view's
    // place for it. Neither may respond.
    const Point card = Center(TableArea(layout.CardX(1), layout.CardY(1, false), layout.CardWidth(),
                                        layout.CardHeight()));
    Tap(card, 1.0, true);
    Tap(Card(1), 2.0, true);
    EXPECT_TRUE(spoken.empty());
    EXPECT_EQ(game->selected, DoudizhuGame::Cards{});
    Tap(Center(layout.Mode()), 3.0, true);
    EXPECT_TRUE(table->VisualMode);
}

}  // namespace
}  // namespace SorrelDesktop::Testing
