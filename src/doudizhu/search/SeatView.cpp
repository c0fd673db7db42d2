/*
 * Builds what one seat may know of a deal, from a search state or from a live game, and tests
 * whether such a view could come from a real deal. The test relies on the unseen cards, which are
 * the deck less the seat's own hand and all plays. That subtraction is not clamped, so a view that
 * claims too many cards of a rank gives a negative count, and the test looks for exactly that.
 */
#include "doudizhu/search/SeatView.h"

#include <algorithm>

#include "doudizhu/search/PlayState.h"

namespace SorrelDesktop {

namespace {

// Thirteen ranks of four and two of one make 13 * 4 + 2 = 54, the total Consistent() asks for.
int deckCount(int rank) {
    return rank < 13 ? 4 : 1;
}

bool isSeat(int seat) {
    return seat >= 0 && seat <= 2;
}

}  // namespace

SeatView SeatView::Of(const PlayState& state, const Cards& bottom) {
    SeatView view;
    view.seat = state.turn;
    view.landlord = state.landlord;
    view.hand = state.hands[state.turn];
    view.played = state.played;
    view.counts = state.counts;
    view.bottom = bottom;
    view.target = state.target;
    view.targetPlayer = state.targetPlayer;
    view.passes = state.passes;
    view.bombs = state.bombs;
    return view;
}

SeatView SeatView::Of(const DoudizhuGame& game, int seat) {
    SeatView view;
    view.seat = seat;
    view.landlord = game.landlord;
    view.hand = game.hands[seat];
    for (int s = 0; s < 3; ++s) {
        view.counts[s] = game.handCount(s);
    }
    // While landlord is negative the bottom stays absent, and the view cannot pass Consistent(),
    // which needs a landlord seat.
    if (game.landlord >= 0) {
        view.bottom = game.bottom;
    }
    view.target = game.target;
    view.targetPlayer = game.target ? game.targetPlayer : -1;
    view.passes = game.passCount;
    view.bombs = game.bombCount + game.rocketCount;
    return view;
}

SeatView::Cards SeatView::Unseen() const {
    Cards unseen{};
    for (int r = 0; r < 15; ++r) {
        unseen[r] = deckCount(r) - hand[r] - played[0][r] - played[1][r] - played[2][r];
    }
    return unseen;
}

bool SeatView::Consistent() const {
    // Must come first, because seat and landlord index the arrays further down.
    if (!isSeat(seat) || !isSeat(landlord) || passes < 0 || passes > 1 || bombs < 0) {
        return false;
    }
    if (target && (!isSeat(targetPlayer) || targetPlayer == seat)) {
        return false;
    }
    if (!DoudizhuGame::validCards(hand) || DoudizhuGame::count(hand) != counts[seat]) {
        return false;
    }
    int dealt = 0;
    for (int s = 0; s < 3; ++s) {
        if (!DoudizhuGame::validCards(played[s]) || counts[s] < 0 || counts[s] > 20) {
            return false;
        }
        dealt += counts[s] + DoudizhuGame::count(played[s]);
    }
    if (dealt != 54) {
        return false;
    }
    // With 54 cards dealt, the unseen cards are exactly as many as the other hands hold.
    const Cards unseen = Unseen();
    for (int r = 0; r < 15; ++r) {
        if (unseen[r] < 0) {
            return false;
        }
    }
    // An empty history counts as unknown and is not compared; otherwise each seat's turns must add
    // up to its plays.
    if (!history.empty()) {
        std::array<Cards, 3> replayed{};
        for (const Turn& turn : history) {
            if (!isSeat(turn.seat) || !DoudizhuGame::validCards(turn.cards)) {
                return false;
            }
            for (int r = 0; r < 15; ++r) {
                replayed[turn.seat][r] += turn.cards[r];
            }
        }
        if (replayed != played) {
            return false;
        }
    }
    if (bottom) {
        if (!DoudizhuGame::validCards(*bottom) || DoudizhuGame::count(*bottom) != 3) {
            return false;
        }
        // The landlord's unplayed bottom cards are still in its hand.
        int kept = 0;
        for (int r = 0; r < 15; ++r) {
            // With two cards of a rank in the bottom and one played, one must still be held. With
            // one in the bottom and three played, the clamp gives 0, where -2 would wrongly lower
            // the sum in kept.
            const int left = std::max(0, (*bottom)[r] - played[landlord][r]);
            if (landlord == seat ? left > hand[r] : left > unseen[r]) {
                return false;
            }
            kept += left;
        }
        if (kept > counts[landlord]) {
            return false;
        }
    }
    return true;
}

}  // namespace SorrelDesktop
