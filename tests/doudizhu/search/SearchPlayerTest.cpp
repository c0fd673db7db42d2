#include "doudizhu/search/SearchPlayer.h"

#include <gtest/gtest.h>

#include "doudizhu/rules/DoudizhuStrategy.h"
#include "doudizhu/search/PlayState.h"
#include "support/CardText.h"

namespace SorrelDesktop {
namespace {

using Counts = DoudizhuGame::Cards;
using Testing::Cards;

Counts deckWithout(std::initializer_list<Counts> sets) {
    Counts rest{};
    for (int r = 0; r < 15; ++r) {
        rest[r] = r < 13 ? 4 : 1;
        for (const Counts& set : sets) {
            rest[r] -= set[r];
        }
    }
    return rest;
}

// Late in a deal: the landlord holds the rocket and a 3; each farmer one card,
// a 4 and a K in some order. Everything else has been played.
SeatView rocketAndThree() {
    SeatView view;
    view.seat = 0;
    view.landlord = 0;
    view.hand = Cards("xX 3");
    view.counts = {3, 1, 1};
    view.played[1] = deckWithout({view.hand, Cards("4 K")});
    return view;
}

// The start of play: a weak landlord against a farmer with all the high cards.
struct Start {
    Counts bottom = Cards("3 4 J");
    std::array<Counts, 3> hands{Cards("3333 4444 55 66 77 88 99 10 J"),
                                Cards("xX 2222 AAAA KKKK QQQ"),
                                Cards("55 66 77 88 99 101010 JJJ Q")};

    SeatView ViewOf(int seat) const {
        PlayState state(hands, 0);
        state.turn = seat;
        SeatView view = SeatView::Of(state, bottom);
        EXPECT_TRUE(view.Consistent());
        return view;
    }
};

SearchSettings settings(int playouts, int threads = 1) {
    SearchSettings s;
    s.budgetMs = 600'000;  // the playouts bind, not the clock
    s.playouts = playouts;
    s.threads = threads;
    s.seed = 42;
    return s;
}

TEST(SearchPlayerTest, TakesTheLineThatWinsInEveryDrawnDealAndScoresMost) {
    SearchPlayer player(settings(200));
    ASSERT_TRUE(rocketAndThree().Consistent());
    // Leading the 3 can lose to the K; a joker or the rocket first always wins,
    // and the rocket doubles the points.
    EXPECT_EQ(player.Play(rocketAndThree()), Cards("xX"));
    EXPECT_GT(player.LastEffort().playouts, 0);
}

TEST(SearchPlayerTest, GoesOutAtOnceWithoutPlayingAnythingOut) {
    SeatView view = rocketAndThree();
    view.hand = Cards("34567");
    view.counts = {5, 1, 1};
    view.played[1] = deckWithout({view.hand, Cards("4 K")});
    SearchPlayer player(settings(200));
    EXPECT_EQ(player.Play(view), Cards("34567"));
    EXPECT_EQ(player.LastEffort().playouts, 0);
}

TEST(SearchPlayerTest, AnswersAlikeForOneSeedWhateverItsThreads) {
    const Start start;
    const SeatView view = start.ViewOf(0);
    SearchPlayer alone(settings(400, 1));
    SearchPlayer many(settings(400, 4));
    const Counts chosen = alone.Play(view);
    EXPECT_EQ(many.Play(view), chosen);
    EXPECT_EQ(many.LastEffort().playouts, alone.LastEffort().playouts);
    EXPECT_FALSE(many.LastEffort().stoppedByTime);
    bool legal = false;
    for (const auto& move : DoudizhuGame::legalMoves(view.hand, std::nullopt)) {
        legal = legal || move.cards == chosen;
    }
    EXPECT_TRUE(legal);
}

TEST(SearchPlayerTest, StopsAtItsTimeLimitWithALegalAnswer) {
    SearchSettings hurried = settings(SearchSettings::MostPlayouts);
    hurried.budgetMs = 1;
    SearchPlayer player(hurried);
    const SeatView view = Start().ViewOf(0);
    const Counts chosen = player.Play(view);
    EXPECT_TRUE(player.LastEffort().stoppedByTime);
    bool legal = false;
    for (const auto& move : DoudizhuGame::legalMoves(view.hand, std::nullopt)) {
        legal = legal || move.cards == chosen;
    }
    EXPECT_TRUE(legal);
}

TEST(SearchPlayerTest, AViewThatFitsNoDealGetsTheStrategysChoice) {
    SeatView view = Start().ViewOf(0);
    view.counts[1] = 3;  // cards missing from the deck
    ASSERT_FALSE(view.Consistent());
    SearchPlayer player(settings(200));
    EXPECT_EQ(player.Play(view),
              DoudizhuStrategy::Choose(view.hand, std::nullopt, -1, 0, 0, view.counts, Counts{}));
    EXPECT_EQ(player.LastEffort().playouts, 0);
}

TEST(SearchPlayerTest, ShownTheHandsTakesTheLeadThatWinsOnThem) {
    // The landlord holds 10 10 2; the farmers K K and 4 8 X, or K X and 4 8 K,
    // everything else played. Tried line by line, the only winning lead is a
    // single 10 while the Ks are a pair, and the pair of 10s once they are split.
    SeatView view;
    view.seat = 0;
    view.landlord = 0;
    view.hand = Cards("1010 2");
    view.counts = {3, 2, 3};
    view.played[1] = deckWithout({view.hand, Cards("KK 4 8 X")});
    ASSERT_TRUE(view.Consistent());
    const std::array<Counts, 3> paired{view.hand, Cards("KK"), Cards("4 8 X")};
    const std::array<Counts, 3> split{view.hand, Cards("K X"), Cards("4 8 K")};
    SearchPlayer player(settings(200));
    EXPECT_EQ(player.PlayKnowing(view, paired), Cards("10"));
    EXPECT_GT(player.LastEffort().playouts, 0);
    EXPECT_EQ(player.PlayKnowing(view, split), Cards("1010"));

    // Hands that do not hold the seat's own are not used: the choice is Play's.
    std::array<Counts, 3> other = paired;
    other[0] = Cards("3");
    SearchPlayer drawing(settings(200));
    EXPECT_EQ(player.PlayKnowing(view, other), drawing.Play(view));
}

TEST(SearchPlayerTest, BidsAndDoublesOnStrongHandsOnly) {
    SearchPlayer player(settings(300));
    const Counts strong = Cards("xX 2222 AAAA KKKK QQQ");
    const Counts weak = Cards("333 444 55 66 7 88 99 10 J");
    EXPECT_EQ(player.Bid(strong, 0), 3);
    EXPECT_EQ(player.Bid(strong, 2), 3);
    EXPECT_EQ(player.Bid(strong, 3), 0);  // nothing above 3
    EXPECT_EQ(player.Bid(weak, 0), 0);

    const Start start;
    EXPECT_EQ(player.Double(start.ViewOf(0)), 0);  // the weak landlord
    EXPECT_EQ(player.Double(start.ViewOf(1)), 1);  // the strong farmer
}

}  // namespace
}  // namespace SorrelDesktop
