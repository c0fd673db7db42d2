/*
 * Generates the legal moves, sorts them by a strict ordering, then lifts the caller's preferred
 * set to the front without disturbing the order of the rest.
 */
#include "doudizhu/rules/PlaySuggestions.h"

#include <algorithm>

namespace SorrelDesktop {

namespace {

int Force(const DoudizhuGame::Move& move) {
    if (move.type == DoudizhuGame::ROCKET) {
        return 2;
    }
    return move.type == DoudizhuGame::BOMB ? 1 : 0;
}

}  // namespace

bool PlaySuggestions::Weaker(const DoudizhuGame::Move& a, const DoudizhuGame::Move& b) {
    if (Force(a) != Force(b)) {
        return Force(a) < Force(b);
    }
    if (a.high != b.high) {
        return a.high < b.high;
    }
    if (a.size != b.size) {
        return a.size < b.size;
    }
    for (int r = 14; r >= 0; --r) {
        const auto rank = static_cast<std::size_t>(r);
        if (a.cards[rank] != b.cards[rank]) {
            return a.cards[rank] < b.cards[rank];
        }
    }
    // Moves that tie on every key must compare false both ways, because stable_sort requires a
    // strict weak ordering.
    return false;
}

std::vector<DoudizhuGame::Move> PlaySuggestions::For(
    const DoudizhuGame::Cards& hand, const std::optional<DoudizhuGame::Move>& target,
    const DoudizhuGame::Cards& first) {
    std::vector<DoudizhuGame::Move> moves = DoudizhuGame::legalMoves(hand, target);
    std::stable_sort(moves.begin(), moves.end(), Weaker);
    const auto chosen =
        std::find_if(moves.begin(), moves.end(),
                     [&first](const DoudizhuGame::Move& m) { return m.cards == first; });
    // Without a match the sorted order stands. Rotating only as far as chosen + 1 moves the
    // earlier plays back one place: A B C D with C chosen becomes C A B D.
    if (chosen != moves.end()) {
        std::rotate(moves.begin(), chosen, chosen + 1);
    }
    return moves;
}

}  // namespace SorrelDesktop
