#include "doudizhu/search/HiddenHands.h"

#include <gtest/gtest.h>

#include <set>

#include "doudizhu/search/PlayState.h"
#include "support/CardText.h"

namespace SorrelDesktop {
namespace {

using Counts = DoudizhuGame::Cards;
using Testing::Cards;

// Seat 0, the landlord, played 3334 and a 5; seat 1 played 9998 and a 3, seat 2 a 4.
// Seat 1 is to beat the landlord's 5.
struct Midgame {
    Counts bottom = Cards("5 J 2");
    PlayState state{
        {Cards("3334 55 66 77 9 JJ QQ KK A 2 x"), Cards("999 8 10 10 J Q K A A 2 2 X 6 4 3"),
         Cards("44 55 6 77 888 10 10 J Q K A 2")},
        0};

    Midgame() {
        state.Play(Cards("3334"));
        state.Play(Cards("9998"));
        state.Pass();
        state.Pass();
        state.Play(Cards("3"));
        state.Play(Cards("4"));
        state.Play(Cards("5"));
    }
};

TEST(SeatViewTest, SeesItsHandThePlaysTheCountsAndTheBottom) {
    Midgame game;
    ASSERT_EQ(game.state.turn, 1);
    const SeatView view = SeatView::Of(game.state, game.bottom);
    EXPECT_EQ(view.seat, 1);
    EXPECT_EQ(view.hand, game.state.hands[1]);
    EXPECT_EQ(view.played, game.state.played);
    EXPECT_EQ(view.counts, game.state.counts);
    EXPECT_EQ(view.target->cards, Cards("5"));
    EXPECT_EQ(view.targetPlayer, 0);
    EXPECT_TRUE(view.Consistent());
    Counts unseen = view.Unseen();
    for (int r = 0; r < 15; ++r) {
        EXPECT_EQ(unseen[r], game.state.hands[0][r] + game.state.hands[2][r]) << r;
    }
}

TEST(SeatViewTest, ViewsThatFitNoDealAreNotConsistent) {
    Midgame game;
    const SeatView good = SeatView::Of(game.state, game.bottom);
    struct Case {
        const char* what;
        void (*spoil)(SeatView&);
    };
    const Case cases[] = {
        {"a count that is not the hand's", [](SeatView& v) { v.counts[2] += 1; }},
        {"more cards than the deck", [](SeatView& v) { v.counts[0] += 1; }},
        {"a card played twice over", [](SeatView& v) { v.played[2][6] = 4; }},
        {"a seat out of range", [](SeatView& v) { v.seat = 3; }},
        {"a bottom card in this seat's hand", [](SeatView& v) { v.bottom = Cards("X 2 2"); }},
        {"a bottom of two cards", [](SeatView& v) { v.bottom = Cards("J 2"); }},
        {"a target of the seat itself", [](SeatView& v) { v.targetPlayer = v.seat; }},
    };
    for (const Case& c : cases) {
        SeatView view = good;
        c.spoil(view);
        EXPECT_FALSE(view.Consistent()) << c.what;
    }
}

TEST(HiddenHandsTest, DrawsOnlyDealsThatFitWhatTheSeatKnows) {
    Midgame game;
    const SeatView view = SeatView::Of(game.state, game.bottom);
    const HiddenHands hidden(view, 7);
    const Counts unseen = view.Unseen();
    std::set<Counts> landlordHands;
    for (std::uint64_t seed = 0; seed < 300; ++seed) {
        std::mt19937_64 random(seed);
        const auto hands = hidden.Draw(random);
        ASSERT_EQ(hands[1], view.hand);
        for (int seat = 0; seat < 3; ++seat) {
            ASSERT_EQ(DoudizhuGame::count(hands[seat]), view.counts[seat]) << seat;
        }
        for (int r = 0; r < 15; ++r) {
            ASSERT_EQ(hands[0][r] + hands[2][r], unseen[r]) << r;
        }
        // The landlord still holds the J and the 2 of its bottom.
        ASSERT_GE(hands[0][8], 1);
        ASSERT_GE(hands[0][12], 1);
        landlordHands.insert(hands[0]);
    }
    EXPECT_GT(landlordHands.size(), 250u) << "the draws should differ";
}

// Seat 2 holds three of the queens and kings. The landlord led a J, and farmer 1
// answered with an A, as the simple rule player does only without a Q or a K.
SeatView afterAnAce() {
    SeatView view;
    view.seat = 2;
    view.landlord = 0;
    view.hand = Cards("QQQ KKK 3 4 5 6 7 8 9 10 10 2 x");
    view.played[0] = Cards("J");
    view.played[1] = Cards("A");
    view.counts = {19, 16, 17};
    view.target = DoudizhuGame::Move(Cards("A"), DoudizhuGame::SINGLE, 11, 1);
    view.targetPlayer = 1;
    view.history = {{0, Cards("J")}, {1, Cards("A")}};
    return view;
}

// Share of 400 draws in which seat 1 holds neither the Q nor the K left, each
// draw checked to fit the view.
double shareWithoutQueenOrKing(const SeatView& view) {
    const HiddenHands hidden(view, 7);
    const Counts unseen = view.Unseen();
    int without = 0;
    for (std::uint64_t seed = 0; seed < 400; ++seed) {
        std::mt19937_64 random(seed);
        const auto hands = hidden.Draw(random);
        EXPECT_EQ(hands[2], view.hand);
        for (int seat = 0; seat < 3; ++seat) {
            EXPECT_EQ(DoudizhuGame::count(hands[seat]), view.counts[seat]) << seat;
        }
        for (int r = 0; r < 15; ++r) {
            EXPECT_EQ(hands[0][r] + hands[1][r], unseen[r]) << r;
        }
        without += hands[1][9] + hands[1][10] == 0 ? 1 : 0;
    }
    return without / 400.0;
}

TEST(HiddenHandsTest, FavoursDealsThatExplainThePlaysSeen) {
    const SeatView view = afterAnAce();
    ASSERT_TRUE(view.Consistent());
    SeatView unknown = view;
    unknown.history.clear();
    // By chance seat 1 holds neither in about 29% of the deals.
    EXPECT_LT(shareWithoutQueenOrKing(unknown), 0.4);
    EXPECT_GT(shareWithoutQueenOrKing(view), 0.7);
}

}  // namespace
}  // namespace SorrelDesktop
