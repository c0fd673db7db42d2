/*
 * Collects the plays open to a hand by storing what forEachLegalMove reports. An invalid hand
 * gives an empty list before the walk starts, and the callback returns true each time so that the
 * walk runs to its end.
 */
#include "doudizhu/rules/DoudizhuGame.h"
#include "doudizhu/rules/LegalMoveWalk.h"

namespace SorrelDesktop {

std::vector<DoudizhuGame::Move> DoudizhuGame::legalMoves(std::span<const int> hand,
                                                         const std::optional<Move>& target) {
    std::vector<Move> moves;
    if (!validCards(hand)) {
        return moves;
    }
    Cards h{};
    std::copy(hand.begin(), hand.end(), h.begin());
    moves.reserve(64);
    forEachLegalMove(h, CardReadings::RankMasks(h), target,
                     [&](const Cards& cards, int type, int high, int span) {
                         moves.emplace_back(cards, type, high, span);
                         return true;
                     });
    return moves;
}

}  // namespace SorrelDesktop
