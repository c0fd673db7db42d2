/*
 * Referees one deal: Play and Pass check a move in full before the first write, then update the
 * target and hand on the turn until a hand runs empty.
 */
#include "doudizhu/search/PlayState.h"

namespace SorrelDesktop {

PlayState::PlayState(const std::array<Cards, 3>& hands_, int landlord_)
    : hands(hands_), landlord(landlord_), turn(landlord_) {
    for (int seat = 0; seat < 3; ++seat) {
        counts[seat] = DoudizhuGame::count(hands[seat]);
    }
}

bool PlayState::Play(const Cards& cards) {
    if (Over()) {
        return false;
    }
    Cards& hand = hands[turn];
    for (int r = 0; r < 15; ++r) {
        // Negative counts are refused too, since subtracting one would add cards to the hand.
        if (cards[r] < 0 || cards[r] > hand[r]) {
            return false;
        }
    }
    std::optional<Move> chosen;
    for (const Move& reading : DoudizhuGame::classify(cards)) {
        if (DoudizhuGame::beats(reading, target) && (!chosen || reading.type < chosen->type)) {
            chosen = reading;
        }
    }
    if (!chosen) {
        return false;
    }
    for (int r = 0; r < 15; ++r) {
        hand[r] -= cards[r];
        played[turn][r] += cards[r];
        discarded[r] += cards[r];
    }
    counts[turn] -= chosen->size;
    if (chosen->type == DoudizhuGame::BOMB || chosen->type == DoudizhuGame::ROCKET) {
        ++bombs;
    }
    target = chosen;
    targetPlayer = turn;
    passes = 0;
    if (counts[turn] == 0) {
        winner = turn;
    } else {
        turn = (turn + 1) % 3;
    }
    return true;
}

bool PlayState::Pass() {
    if (Over() || !target) {
        return false;
    }
    turn = (turn + 1) % 3;
    // After seat 0 plays, passes by 1 and 2 bring the turn back to 0, which then leads freely.
    if (++passes == 2) {
        target.reset();
        targetPlayer = -1;
        passes = 0;
    }
    return true;
}

int PlayState::LandlordPoints() const {
    // Two bombs give 2 << 2 = 8. Before the end winner is -1, so the result reads as a landlord's
    // loss.
    const int points = 2 << bombs;
    return LandlordWon() ? points : -points;
}

}  // namespace SorrelDesktop
