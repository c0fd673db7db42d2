/*
 * Decides and performs one action for a computer seat. Bids and doubles rest on a single rating of
 * the hand, while the cards to play come from DoudizhuStrategy. stepComputer picks the step by
 * phase and passes the choice to bid, chooseDouble, play or pass, which check it like a person's
 * action.
 */
#include "doudizhu/rules/DoudizhuGame.h"
#include "doudizhu/rules/DoudizhuStrategy.h"

namespace SorrelDesktop {

int DoudizhuGame::strength(int player) const {
    const Cards& hand = hands[player];
    int rating = hand[12] + 2 * hand[13] + 3 * hand[14];
    for (int r = 0; r <= 12; ++r) {
        if (hand[r] == 4) {
            rating += 3;
        }
    }
    return rating;
}

int DoudizhuGame::aiBid(int player) const {
    if (player < 0 || player > 2) {
        return 0;
    }
    const int rating = strength(player);
    // A hand with one 2, both jokers and one four of a kind rates 1 + 2 + 3 + 3 = 9 and wants 3. A
    // wish that does not exceed highBid becomes 0, since bid would refuse it.
    const int wanted = rating >= 8 ? 3 : rating >= 5 ? 2 : rating >= 3 ? 1 : 0;
    return wanted > highBid ? wanted : 0;
}

int DoudizhuGame::aiDouble(int player) const {
    if (player < 0 || player > 2) {
        return 0;
    }
    return strength(player) >= 5 ? 1 : 0;
}

DoudizhuGame::Cards DoudizhuGame::chooseAiCards(int player) const {
    if (player < 0 || player > 2) {
        return Cards{};
    }
    // The real hand sizes: a computer seat of a local round sees the table as it is.
    std::array<int, 3> counts{};
    for (int seat = 0; seat < 3; ++seat) {
        counts[seat] = count(hands[seat]);
    }
    return DoudizhuStrategy::Choose(hands[player], target, targetPlayer, player, landlord, counts,
                                    discarded);
}

void DoudizhuGame::stepComputer() {
    if (turn == 0 || turn < 0 || turn > 2) {
        return;
    }
    if (phase == BID) {
        bid(turn, aiBid(turn));
    } else if (phase == DOUBLE) {
        chooseDouble(turn, aiDouble(turn));
    } else if (phase == PLAY) {
        const Cards cards = chooseAiCards(turn);
        if (count(cards) > 0) {
            play(turn, cards);
        } else {
            pass(turn);
        }
    }
}

}  // namespace SorrelDesktop
