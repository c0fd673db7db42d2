#include "doudizhu/search/HiddenHands.h"

#include <algorithm>
#include <optional>

#include "doudizhu/search/Draw.h"

namespace SorrelDesktop {

namespace {

// Draws tried for a deal that fits every pass before the best one is taken.
constexpr int Tries = 48;

// The reading the round gives a play: the lowest type among those that beat.
std::optional<DoudizhuGame::Move> readingOf(const DoudizhuGame::Cards& cards,
                                            const std::optional<DoudizhuGame::Move>& target) {
    std::optional<DoudizhuGame::Move> chosen;
    for (const auto& reading : DoudizhuGame::classify(cards)) {
        if (DoudizhuGame::beats(reading, target) && (!chosen || reading.type < chosen->type)) {
            chosen = reading;
        }
    }
    return chosen;
}

}  // namespace

HiddenHands::HiddenHands(const SeatView& view) {
    fixed[view.seat] = view.hand;
    others = {(view.seat + 1) % 3, (view.seat + 2) % 3};
    Cards unseen = view.Unseen();
    if (view.bottom && view.landlord != view.seat) {
        for (int r = 0; r < 15; ++r) {
            const int kept = std::max(0, (*view.bottom)[r] - view.played[view.landlord][r]);
            fixed[view.landlord][r] = kept;
            unseen[r] -= kept;
        }
    }
    for (int r = 0; r < 15; ++r) {
        loose.insert(loose.end(), unseen[r], r);
    }
    firstOpen = view.counts[others[0]] - DoudizhuGame::count(fixed[others[0]]);

    std::optional<Move> target;
    int targetPlayer = -1;
    int inRow = 0;
    for (const SeatView::Turn& turn : view.history) {
        if (DoudizhuGame::count(turn.cards) == 0) {
            const bool opponents = (turn.seat == view.landlord) != (targetPlayer == view.landlord);
            if (target && turn.seat != view.seat && opponents) {
                refusals.push_back({turn.seat, *target, Cards{}});
            }
            if (++inRow == 2) {
                target.reset();
                inRow = 0;
            }
            continue;
        }
        for (Refusal& refusal : refusals) {
            if (refusal.seat == turn.seat) {
                for (int r = 0; r < 15; ++r) {
                    refusal.playedSince[r] += turn.cards[r];
                }
            }
        }
        target = readingOf(turn.cards, target);
        if (!target) {
            refusals.clear();  // a history the round could not have played
            return;
        }
        targetPlayer = turn.seat;
        inRow = 0;
    }
}

std::array<HiddenHands::Cards, 3> HiddenHands::Draw(std::mt19937_64& random) const {
    std::array<Cards, 3> best = DrawAny(random);
    int fewest = Contradicted(best);
    for (int tried = 1; tried < Tries && fewest > 0; ++tried) {
        const auto hands = DrawAny(random);
        if (const int contradicted = Contradicted(hands); contradicted < fewest) {
            best = hands;
            fewest = contradicted;
        }
    }
    return best;
}

std::array<HiddenHands::Cards, 3> HiddenHands::DrawAny(std::mt19937_64& random) const {
    std::array<Cards, 3> hands = fixed;
    std::vector<int> cards = loose;
    // A partial shuffle: only the first seat's share needs drawing.
    const int size = static_cast<int>(cards.size());
    for (int i = 0; i < firstOpen; ++i) {
        std::swap(cards[i], cards[i + Below(random, size - i)]);
    }
    for (int i = 0; i < size; ++i) {
        ++hands[others[i < firstOpen ? 0 : 1]][cards[i]];
    }
    return hands;
}

int HiddenHands::Contradicted(const std::array<Cards, 3>& hands) const {
    int contradicted = 0;
    for (const Refusal& refusal : refusals) {
        Cards then = hands[refusal.seat];
        for (int r = 0; r < 15; ++r) {
            then[r] += refusal.playedSince[r];
        }
        for (const Move& answer : DoudizhuGame::legalMoves(then, refusal.target)) {
            if (answer.type == refusal.target.type) {
                ++contradicted;
                break;
            }
        }
    }
    return contradicted;
}

}  // namespace SorrelDesktop
