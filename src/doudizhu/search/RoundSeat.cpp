#include "doudizhu/search/RoundSeat.h"

namespace SorrelDesktop {

SeatView RoundSeat::View(const DoudizhuGame& game, const std::vector<SeatView::Turn>& turns) {
    SeatView view;
    view.seat = game.turn;
    view.landlord = game.landlord;
    view.hand = game.hands[game.turn];
    for (int s = 0; s < 3; ++s) {
        view.counts[s] = game.handCount(s);
    }
    for (const SeatView::Turn& turn : turns) {
        for (std::size_t r = 0; r < turn.cards.size(); ++r) {
            view.played[turn.seat][r] += turn.cards[r];
        }
    }
    if (game.landlord >= 0) {
        view.bottom = game.bottom;
    }
    view.target = game.target;
    view.targetPlayer = game.target ? game.targetPlayer : -1;
    view.passes = game.passCount;
    view.bombs = game.bombCount + game.rocketCount;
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
    const DoudizhuGame::Cards cards = player.Play(View(game, turns));
    return {DoudizhuGame::count(cards) > 0 ? "play" : "pass", 0, cards};
}

}  // namespace SorrelDesktop
