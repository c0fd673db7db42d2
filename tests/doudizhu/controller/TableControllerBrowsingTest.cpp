/*
 * Exercises the state in which the player leaves the bid or double options to read the hand. Each
 * test deals from a seed whose opening fits the case, drives the table with command words or touch
 * calls, and compares the last spoken line with the game's own counters. "down" starts browsing
 * and "up" returns to the options, while BidIndex remembers the chosen option in between. Until
 * "up" or an option touch, a confirming word must not reach the game.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "TableFixture.h"

namespace SorrelDesktop::Testing {
namespace {

using ::testing::ElementsAre;

using ChoiceBrowsingTest = TableTest;

const std::string ReturnPrompt = "上光标返回叫地主或加倍选择。";

TEST_F(ChoiceBrowsingTest, DownBrowsesTheHandAndConfirmNeverBids) {
    Deal(SeedWhere([](DoudizhuGame& g) { return g.turn == 0; }));
    Do("right");  // option 1 selected
    ASSERT_EQ(table->BidIndex, 1);

    Do("down");
    EXPECT_TRUE(table->ChoiceHandBrowsing());
    EXPECT_EQ(game->cursor, game->firstRank());
    EXPECT_EQ(Last(), game->currentCard() + "。" + ReturnPrompt);
    Do("down");  // already browsing: no reminder
    EXPECT_EQ(Last(), game->currentCard());

    effects.clear();
    Do("right");
    EXPECT_EQ(Last(), game->currentCard());
    EXPECT_GT(game->cursor, game->firstRank());
    EXPECT_THAT(effects, ElementsAre("browse"));
    // Ranks run from 0 to 14, so the scan starts at the top and stops at the highest rank still in
    // the hand, which is where "end" must land.
    int highest = 14;
    while (game->available(highest) == 0) {
        --highest;
    }
    Do("end");
    EXPECT_EQ(game->cursor, highest);
    Do("home");
    EXPECT_EQ(game->cursor, game->firstRank());

    // Outside browsing these words would bid or change the selection. Here they only repeat the
    // card with the reminder, and the counters below show that nothing got through.
    for (const char* word : {"confirm", "group", "pass", "clear"}) {
        Do(word);
        EXPECT_EQ(Last(), game->currentCard() + "。" + ReturnPrompt) << word;
    }
    EXPECT_EQ(game->bidCount, 0);
    EXPECT_EQ(game->turn, 0);
    EXPECT_EQ(DoudizhuGame::count(game->selected), 0);
    EXPECT_EQ(table->BidIndex, 1);

    // The options are 0, 1, 2 and 3, so the remembered index 1 is a bid of 1, and the confirm that
    // follows raises highBid to 1.
    Do("up");
    EXPECT_FALSE(table->ChoiceHandBrowsing());
    EXPECT_EQ(Last(), "叫地主，叫地主，1分");
    Do("confirm");
    EXPECT_EQ(game->bidCount, 1);
    EXPECT_EQ(game->highBid, 1);
}

TEST_F(ChoiceBrowsingTest, AndroidReminderUsesTheTouchWording) {
    Deal(SeedWhere([](DoudizhuGame& g) { return g.turn == 0; }), true);
    Do("down");
    EXPECT_EQ(Last(), game->currentCard() + "。单指上滑返回叫地主或加倍选择。");
}

TEST_F(ChoiceBrowsingTest, SelectedValueFollowsOtherSeatsBids) {
    struct Case {
        int computerBid;
        int selected;      // value chosen before browsing
        int indexAfter;    // where that value sits among the options left
        const char* back;  // what "up" then says
    };
    // After a computer bid of 2 the remembered 2 is gone and the cursor falls back to index 0, the
    // refusal. After a bid of 1 the options are 0, 2 and 3, so a remembered 3 moves from index 3
    // to index 2.
    const Case cases[] = {
        {2, 2, 0, "叫地主，不叫地主"},  // 2 is no longer offered
        {1, 3, 2, "叫地主，叫地主，3分"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.computerBid);
        Deal(
            SeedWhere([&](DoudizhuGame& g) { return g.turn == 1 && g.aiBid(1) == c.computerBid; }));
        // All four options are still on offer, so the number of steps to the right equals the
        // value chosen.
        for (int i = 0; i < c.selected; ++i) {
            Do("right");
        }
        Do("down");
        ComputerMoves();
        ASSERT_EQ(game->highBid, c.computerBid);
        EXPECT_TRUE(table->ChoiceHandBrowsing());
        EXPECT_EQ(table->BidIndex, c.indexAfter);
        Do("up");
        EXPECT_EQ(Last(), c.back);
    }
}

TEST_F(ChoiceBrowsingTest, ANewDealEndsBrowsing) {
    // The player refuses first and both computers refuse after: a redeal.
    Deal(SeedWhere(
        [](DoudizhuGame& g) { return g.turn == 0 && g.aiBid(1) == 0 && g.aiBid(2) == 0; }));
    // The cursor starts on option 0, so this confirm is a refusal.
    Do("confirm");
    Do("down");
    ASSERT_TRUE(table->ChoiceHandBrowsing());
    const int deal = game->dealNumber;
    ComputerMoves();
    ComputerMoves();
    ASSERT_EQ(game->dealNumber, deal + 1);
    EXPECT_FALSE(table->ChoiceHandBrowsing());

    // If browsing had survived the redeal, "left" would move the card cursor instead of wrapping
    // the option from 0 to 3.
    const int cursor = game->cursor;
    Do("left");  // back among the options: from the first to the last
    EXPECT_EQ(table->BidIndex, 3);
    EXPECT_EQ(Last(), "叫地主，3分");
    EXPECT_EQ(game->cursor, cursor);
}

TEST_F(ChoiceBrowsingTest, DoublingPhaseBrowsesAndReturnsToItsChoice) {
    Deal(SeedWhere([](DoudizhuGame& g) { return g.turn == 0; }));
    // Wrapping left from 0 reaches 3, the highest bid, which ends the bidding at once.
    Do("left");
    Do("confirm");  // bids 3 and doubles first
    ASSERT_EQ(game->phase, DoudizhuGame::DOUBLE);
    Do("right");
    Do("down");
    Do("confirm");
    EXPECT_EQ(game->doubleCount, 0);
    Do("up");
    EXPECT_EQ(Last(), "选择加倍，加倍");
    Do("confirm");
    EXPECT_EQ(game->doubleChoices[0], 1);
    // Browsing ended with the phase's own move: the cursor is back on the first option.
    EXPECT_EQ(table->BidIndex, 0);
}

TEST_F(ChoiceBrowsingTest, TouchesBeginBrowsingAndAnOptionTouchConfirms) {
    Deal(SeedWhere([](DoudizhuGame& g) { return g.turn == 0; }));
    int touched = 14;
    while (game->hands[0][touched] == 0) {
        --touched;
    }
    table->PointCard(touched, "focus", now);
    EXPECT_TRUE(table->ChoiceHandBrowsing());
    EXPECT_EQ(game->cursor, touched);
    EXPECT_EQ(Last(), game->currentCard());
    Do("confirm");
    EXPECT_EQ(game->bidCount, 0);

    table->ChooseOption(9, now);  // no such option
    EXPECT_EQ(game->bidCount, 0);
    // The argument is an option index, and with 0 to 3 on offer index 2 is also a bid of 2.
    table->ChooseOption(2, now);
    EXPECT_FALSE(table->ChoiceHandBrowsing());
    EXPECT_EQ(game->bidCount, 1);
    EXPECT_EQ(game->highBid, 2);
    table->ChooseOption(0, now);  // no longer the player's turn
    EXPECT_EQ(game->bidCount, 1);
}

}  // namespace
}  // namespace SorrelDesktop::Testing
