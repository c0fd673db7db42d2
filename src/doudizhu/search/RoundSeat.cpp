/*
 * Turns a round in progress into one search decision for the seat in turn: the phase picks the
 * question, and doubling and playing both go through View, which joins the round's state with the
 * turn list.
 */
#include "doudizhu/search/RoundSeat.h"

namespace SorrelDesktop {

SeatView RoundSeat::View(const DoudizhuGame& game, const std::vector<SeatView::Turn>& turns) {
    SeatView view = SeatView::Of(game, game.turn);
    for (const SeatView::Turn& turn : turns) {
        // A pass adds nothing here but still counts in the history below.
        for (std::size_t r = 0; r < turn.cards.size(); ++r) {
            view.played[turn.seat][r] += turn.cards[r];
        }
    }
    view.history = turns;
    return view;
}

RoundSeat::Decision RoundSeat::Decide(const DoudizhuGame& game,
                                      const std::vector<SeatView::Turn>& turns,
                                      const SearchSettings& settings) {
    SearchPlayer player(settings);
    if (game.phase == DoudizhuGame::BID) {
        return {"bid", player.Bid(game.hands[game.turn], game.highBid), {}};
    }
    if (game.phase == DoudizhuGame::DOUBLE) {
        return {"double", player.Double(View(game, turns)), {}};
    }
    // Every phase other than BID and DOUBLE ends up here.
    const DoudizhuGame::Cards cards = player.Play(View(game, turns));
    return {DoudizhuGame::count(cards) > 0 ? "play" : "pass", 0, cards};
}

}  // namespace SorrelDesktop
