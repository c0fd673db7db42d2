/*
 * Plays four seeded rounds from the deal to the end, with RoundSeat deciding for whichever seat is
 * to act and DoudizhuGame judging the decision. The turns list is the memory of the round: View
 * and Decide read it, and the loop extends it once the game has accepted a play or a pass. A
 * refused decision ends the test with the seed in its message.
 */
#include "doudizhu/search/RoundSeat.h"

#include <gtest/gtest.h>

#include <vector>

namespace SorrelDesktop {
namespace {

// Whole rounds with the search player at every seat: each decision is one the
// round takes, and the view each seat is given is what that seat has seen.
TEST(RoundSeatTest, SearchSeatsPlayWholeRoundsWithLegalChoices) {
    // Few playouts keep whole rounds quick, and the 60 second budget leaves the playout count as
    // the limit that should bind.
    SearchSettings settings;
    settings.playouts = 30;
    settings.budgetMs = 60'000;
    for (std::int64_t seed = 1; seed <= 4; ++seed) {
        DoudizhuGame game(seed);
        game.start();
        std::vector<SeatView::Turn> turns;
        int decisions = 0;
        // The cap turns a round that never finishes into a failure of the END check below instead
        // of an endless loop.
        for (; game.phase != DoudizhuGame::END && decisions < 400; ++decisions) {
            // Taken before acting, because an accepted action can move game.turn on.
            const int seat = game.turn;
            if (game.phase == DoudizhuGame::PLAY) {
                const SeatView view = RoundSeat::View(game, turns);
                ASSERT_TRUE(view.Consistent()) << "seed " << seed;
                EXPECT_EQ(view.seat, seat);
                EXPECT_EQ(view.hand, game.hands[seat]);
                EXPECT_EQ(view.bottom, game.bottom);
                // The three piles of the view must add up, rank by rank, to the game's single
                // discard pile.
                DoudizhuGame::Cards seen{};
                for (const DoudizhuGame::Cards& played : view.played) {
                    for (std::size_t r = 0; r < seen.size(); ++r) {
                        seen[r] += played[r];
                    }
                }
                EXPECT_EQ(seen, game.discarded);
            }
            const RoundSeat::Decision decision = RoundSeat::Decide(game, turns, settings);
            // The game answers with an empty string when it accepts an action, otherwise with the
            // reason for refusing.
            std::string refusal;
            if (decision.kind == "bid") {
                refusal = game.bid(seat, decision.value);
            } else if (decision.kind == "double") {
                refusal = game.chooseDouble(seat, decision.value);
            } else if (decision.kind == "play") {
                refusal = game.play(seat, decision.cards);
            } else {
                ASSERT_EQ(decision.kind, "pass");
                refusal = game.pass(seat);
            }
            ASSERT_EQ(refusal, "") << "seed " << seed << ": " << decision.kind;
            // Bids and doublings are left out: the history holds turns of play, passes included.
            if (decision.kind == "play" || decision.kind == "pass") {
                turns.push_back({seat, decision.cards});
            }
        }
        EXPECT_EQ(game.phase, DoudizhuGame::END) << "seed " << seed;
        EXPECT_EQ(DoudizhuGame::count(game.hands[game.winner]), 0);
    }
}

}  // namespace
}  // namespace SorrelDesktop
