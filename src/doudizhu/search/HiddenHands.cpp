#include "doudizhu/search/HiddenHands.h"

#include <algorithm>
#include <optional>

#include "doudizhu/search/Draw.h"
#include "doudizhu/search/SimplePlayer.h"

namespace SorrelDesktop {

namespace {

// Draws tried for a deal that fits every pass before the best one is taken.
constexpr int Tries = 48;
// Deals that fit, weighed by how well they explain the plays seen.
constexpr int Pool = 256;
// A play the simple rule player would not have made still counts this much: the
// other seat may play otherwise.
constexpr double Unexplained = 0.05;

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

HiddenHands::HiddenHands(const SeatView& view, std::uint64_t seed) : landlord(view.landlord) {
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
        if (turn.seat != view.seat) {
            seen.push_back({turn.seat, target, targetPlayer, turn.cards});
        }
        target = readingOf(turn.cards, target);
        if (!target) {
            refusals.clear();  // a history the round could not have played
            seen.clear();
            return;
        }
        targetPlayer = turn.seat;
        inRow = 0;
    }
    if (seen.empty()) {
        return;
    }
    std::array<Cards, 3> later{};
    for (auto play = seen.rbegin(); play != seen.rend(); ++play) {
        Cards& from = later[static_cast<std::size_t>(play->seat)];
        for (int r = 0; r < 15; ++r) {
            from[r] += play->cards[r];
        }
        play->playedFrom = from;
    }
    // Weighing a deal costs more than drawing it: a pool is weighed once, and each
    // draw takes one of its deals in proportion to its weight.
    const std::uint64_t poolSeed = Stream(seed, ~std::uint64_t{0})();  // apart from the playouts'
    double total = 0;
    for (int k = 0; k < Pool; ++k) {
        std::mt19937_64 random = Stream(poolSeed, static_cast<std::uint64_t>(k));
        pool.push_back(DrawFitting(random));
        total += Likelihood(pool.back());
        cumulative.push_back(total);
    }
}

std::array<HiddenHands::Cards, 3> HiddenHands::Draw(std::mt19937_64& random) const {
    if (pool.empty()) {
        return DrawFitting(random);
    }
    // 53 random bits, as every standard library draws them alike
    const double pick = cumulative.back() * static_cast<double>(random() >> 11) * 0x1.0p-53;
    const auto at = std::upper_bound(cumulative.begin(), cumulative.end(), pick);
    return pool[static_cast<std::size_t>(
        std::min<std::ptrdiff_t>(at - cumulative.begin(), std::ssize(pool) - 1))];
}

double HiddenHands::Likelihood(const std::array<Cards, 3>& hands) const {
    double weight = 1;
    for (const Seen& play : seen) {
        Cards then = hands[static_cast<std::size_t>(play.seat)];
        for (int r = 0; r < 15; ++r) {
            then[r] += play.playedFrom[r];
        }
        weight *= Unexplained + SimplePlayer::Chance(then, play.target, play.targetPlayer,
                                                     play.seat, landlord, play.cards);
    }
    return weight;
}

std::array<HiddenHands::Cards, 3> HiddenHands::DrawFitting(std::mt19937_64& random) const {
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
