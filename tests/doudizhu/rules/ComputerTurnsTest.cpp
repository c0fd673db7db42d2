#include <gtest/gtest.h>

#include "doudizhu/rules/DoudizhuGame.h"
#include "doudizhu/rules/DoudizhuStrategy.h"
#include "support/CardText.h"

namespace SorrelDesktop {
namespace {

using Game = DoudizhuGame;
using Testing::Cards;

// A dealt table whose hands are replaced by chosen ones.
Game dealt(const char* hand0, const char* hand1, const char* hand2, const char* bottom) {
    Game g(11);
    g.start();
    g.hands = {Cards(hand0), Cards(hand1), Cards(hand2)};
    g.bottom = Cards(bottom);
    return g;
}

// The same, with the bidding and doubling done and the landlord to lead.
Game leading(int landlord, const char* hand0, const char* hand1, const char* hand2) {
    Game g = dealt(hand0, hand1, hand2, "");
    g.phase = Game::PLAY;
    g.landlord = g.turn = landlord;
    g.doubleChoices = {0, 0, 0};
    g.doubleCount = 3;
    return g;
}

TEST(ComputerTurnsTest, BidsAndDoublesByTheTopCardsAndBombs) {
    struct Case {
        const char* hand;
        int highBid;
        int bid;
        int doubled;
    };
    const Case cases[] = {
        {"3 4 5 6 7", 0, 0, 0},                     // strength 0
        {"22 J", 0, 0, 0},                          // 2
        {"3333 5 6", 0, 1, 0},                      // one bomb: 3
        {"22 x", 0, 1, 0},                          // 2 + 2
        {"xX 2", 0, 2, 1},                          // 2 + 3 + 1 = 6
        {"xX 2", 1, 2, 1},      {"xX 2", 2, 0, 1},  // only a higher bid is made
        {"2222", 0, 2, 1},                          // four 2s count 4 + 3
        {"22 X 5555", 0, 3, 1}, {"22 X 5555", 2, 3, 1},
    };
    for (const Case& c : cases) {
        Game g = dealt("", c.hand, "", "");
        g.highBid = c.highBid;
        EXPECT_EQ(g.aiBid(1), c.bid) << c.hand << " over " << c.highBid;
        EXPECT_EQ(g.aiDouble(1), c.doubled) << c.hand;
    }
}

TEST(ComputerTurnsTest, BidsInTurnAndTheLandlordDoublesOnTheBottomCards) {
    Game g = dealt("3 4 5", "22 x 6", "7 8 9", "X 3 4");
    g.turn = 1;
    g.stepComputer();
    EXPECT_EQ(g.highBid, 1);
    EXPECT_EQ(g.bidder, 1);
    EXPECT_EQ(g.turn, 2);
    g.stepComputer();
    EXPECT_EQ(g.bidCount, 2);
    EXPECT_EQ(g.highBid, 1);

    // Seat 0 is the player: a computer step leaves its turn alone.
    const std::string before = g.message;
    g.stepComputer();
    EXPECT_EQ(g.bidCount, 2);
    EXPECT_EQ(g.message, before);
    ASSERT_EQ(g.bid(0, 0), "");

    ASSERT_EQ(g.phase, Game::DOUBLE);
    ASSERT_EQ(g.landlord, 1);
    // 22 and the small joker rate 4; the big joker from the bottom makes 7.
    g.stepComputer();
    EXPECT_EQ(g.doubleChoices[1], 1);
    EXPECT_EQ(g.turn, 2);
    g.stepComputer();
    EXPECT_EQ(g.doubleChoices[2], 0);
    EXPECT_EQ(g.turn, 0);
}

TEST(ComputerTurnsTest, PlaysWhatTheStrategyChoosesFromTheRealHandSizes) {
    // Seat 0 is down to one card: the landlord leads its highest single. The coin
    // service's counts would say otherwise, but a local round reads the real hands.
    Game g = leading(1, "A", "3 5 7 9", "44 66 8");
    g.networkCounts = std::array<int, 3>{10, 10, 10};
    EXPECT_EQ(g.chooseAiCards(1), Cards("9"));
    g.stepComputer();
    ASSERT_TRUE(g.lastPlay.has_value());
    EXPECT_EQ(g.lastPlay->cards, Cards("9"));
    EXPECT_EQ(g.lastPlayer, 1);
    EXPECT_EQ(g.hands[1], Cards("3 5 7"));
    EXPECT_EQ(g.discarded, Cards("9"));
    EXPECT_EQ(g.turn, 2);

    // Seat 2 holds nothing above the 9 and passes; seat 0 is left alone.
    EXPECT_EQ(g.chooseAiCards(2), Game::Cards{});
    g.stepComputer();
    EXPECT_EQ(g.passCount, 1);
    EXPECT_EQ(g.hands[2], Cards("44 66 8"));
    EXPECT_EQ(g.turn, 0);
    g.stepComputer();
    EXPECT_EQ(g.turn, 0);
    EXPECT_EQ(g.passCount, 1);
}

TEST(ComputerTurnsTest, TakesNoStepOutsideTheRound) {
    Game idle(5);
    idle.turn = 1;
    idle.stepComputer();
    EXPECT_EQ(idle.phase, Game::IDLE);
    EXPECT_EQ(idle.message, Game(5).message);

    Game ended = leading(1, "3", "4", "5");
    ended.phase = Game::END;
    ended.winner = 1;
    ended.stepComputer();
    EXPECT_EQ(ended.hands[1], Cards("4"));
    EXPECT_EQ(ended.lastPlayer, -1);

    EXPECT_EQ(ended.chooseAiCards(3), Game::Cards{});
    EXPECT_EQ(ended.aiBid(-1), 0);
    EXPECT_EQ(ended.aiDouble(3), 0);
}

}  // namespace
}  // namespace SorrelDesktop
