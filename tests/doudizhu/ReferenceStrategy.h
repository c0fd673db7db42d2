/*
 * Chooses a move in two stages. weigh first settles the decisions that need no search, such as
 * going out at once or leaving a partner's move alone; otherwise it scores the legal moves, sorts
 * them and charges the best 24 for the plays their remaining cards would still need. That number
 * comes from the greedy shape for larger remainders and from the recursive endgame for smaller
 * ones. The endgame calls of one decision share a cache and a budget, so the order in which moves
 * are examined affects the values. choose then takes the highest value.
 */
#pragma once

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "doudizhu/ReferenceRules.h"
#include "doudizhu/rules/DoudizhuStrategy.h"

// The computer's move choice taken literally, on the literal rules: every move
// scored, the whole list sorted, positions remembered by their set keys. The
// fast strategy must choose exactly what this chooses.
namespace SorrelDesktop::Reference {

inline int total(const Cards& cards) {
    return DoudizhuGame::count(cards);
}

// The cards must be part of the hand, or counts go negative.
inline Cards without(const Cards& hand, const Cards& cards) {
    Cards rest = hand;
    for (int r = 0; r < 15; ++r) {
        rest[r] -= cards[r];
    }
    return rest;
}

inline bool isBomb(const Move& move) {
    return move.type == DoudizhuGame::BOMB || move.type == DoudizhuGame::ROCKET;
}

// Estimates how many plays empty the hand by stripping runs greedily in three different orders and
// keeping the best. Counts 3, 3, 1, 1, 1 on ranks 0 to 4 give 3 plays when single runs go first
// (one run, two pairs), but 4 when triple runs do.
inline int shape(const Cards& hand) {
    if (total(hand) == 0) {
        return 0;
    }
    if (!classify(hand).empty()) {
        return 1;
    }
    static constexpr int orders[3][3] = {{1, 2, 3}, {3, 2, 1}, {2, 1, 3}};
    int best = 20;
    for (const auto& order : orders) {
        Cards c = hand;
        int plays = 0;
        // The joker pair and the fours are set aside as plays of their own, so the run sweeps
        // below cannot break them up.
        if (c[13] > 0 && c[14] > 0) {
            c[13] = 0;
            c[14] = 0;
            plays = 1;
        }
        for (int r = 0; r <= 12; ++r) {
            if (c[r] == 4) {
                c[r] = 0;
                ++plays;
            }
        }
        for (int unit : order) {
            const int shortest = unit == 1 ? 5 : unit == 2 ? 3 : 2;
            int r = 0;
            while (r <= 11) {
                if (c[r] < unit) {
                    ++r;
                    continue;
                }
                int end = r;
                // The run is stretched as far as it goes. If it is still too short, no later start
                // inside it can do better, so the sweep resumes past its end either way.
                while (end + 1 <= 11 && c[end + 1] >= unit) {
                    ++end;
                }
                if (end - r + 1 >= shortest) {
                    for (int x = r; x <= end; ++x) {
                        c[x] -= unit;
                    }
                    ++plays;
                }
                r = end + 1;
            }
        }
        int triples = 0;
        int pairs = 0;
        int singles = 0;
        for (int n : c) {
            triples += n == 3 ? 1 : 0;
            pairs += n == 2 ? 1 : 0;
            singles += n == 1 ? 1 : 0;
        }
        // Each leftover triple can carry one leftover pair or single, which saves a play. Two
        // triples, one pair and two singles take 5 - 2 = 3 plays.
        best =
            std::min(best, plays + triples + pairs + singles - std::min(triples, pairs + singles));
    }
    return best;
}

// Finds the fewest plays by trying moves recursively, with shape as the ceiling. Empty, remembered
// and one-move hands are answered before the budget is touched.
inline int endgame(const Cards& h, std::map<std::string, int>& cache, int& budget) {
    if (total(h) == 0) {
        return 0;
    }
    const std::string key = DoudizhuGame::setKey(h);
    if (const auto found = cache.find(key); found != cache.end()) {
        return found->second;
    }
    if (!classify(h).empty()) {
        cache.emplace(key, 1);
        return 1;
    }
    // A budget of 160 allows 160 expansions; after that the estimate stands in. It is not cached
    // under this key.
    if (budget-- <= 0) {
        return shape(h);
    }
    int low = 0;
    while (h[low] == 0) {
        ++low;
    }
    int best = shape(h);
    for (const Move& m : legalMoves(h, std::nullopt)) {
        // The lowest card has to leave in some play, and the order of plays does not change their
        // number, so moves without it can be skipped.
        if (m.cards[low] == 0) {
            continue;
        }
        best = std::min(best, 1 + endgame(without(h, m.cards), cache, budget));
        // One-move hands returned earlier, so two plays is the least possible here and further
        // search cannot improve on it.
        if (best <= 2) {
            break;
        }
    }
    cache.emplace(key, best);
    return best;
}

struct Weighed {
    Cards cards;
    double value;
};

// The answer when it needs no look-ahead; otherwise nothing, with the searched
// moves and their look-ahead values in score order.
inline std::optional<Cards> weigh(const Cards& hand, const std::optional<Move>& target,
                                  int targetPlayer, int player, int landlord,
                                  const std::array<int, 3>& counts,
                                  const std::optional<Cards>& discarded,
                                  std::vector<Weighed>& weighed) {
    // All zeros stands for a pass.
    Cards none{};
    if (player < 0 || player > 2 || landlord < 0 || landlord > 2) {
        return none;
    }
    // If the whole hand is a move that beats the target, it is played at once, whoever made the
    // target.
    for (const Move& reading : classify(hand)) {
        if (DoudizhuGame::beats(reading, target)) {
            return hand;
        }
    }
    // Without a record of the discards, the target's cards are the only ones known to be gone.
    Cards known{};
    if (discarded) {
        known = *discarded;
    } else if (target) {
        known = target->cards;
    }
    Cards unseen{};
    for (int r = 0; r < 15; ++r) {
        // Four of each rank, one of each joker, less those held and those known. With two held and
        // one discarded, one is unseen.
        unseen[r] = std::max(0, (r < 13 ? 4 : 1) - hand[r] - known[r]);
    }
    const bool isLandlord = player == landlord;
    // The three seats add up to 3, so with landlord 0 and player 1 the partner is 3 - 1 - 0 = 2.
    const int partner = isLandlord ? -1 : 3 - player - landlord;
    int minOpp = 20;
    int maxOpp = 0;
    for (int seat = 0; seat < 3; ++seat) {
        // The landlord faces both other seats, a farmer only the landlord; for a farmer minOpp and
        // maxOpp are thus equal.
        if (isLandlord ? seat != player : seat == landlord) {
            minOpp = std::min(minOpp, counts[seat]);
            maxOpp = std::max(maxOpp, counts[seat]);
        }
    }
    // False only when a farmer would be playing over the partner's move. It can be true with a
    // target present, so leading is tested separately below.
    const bool free = isLandlord || targetPlayer == landlord || !target;
    if (!free) {
        const int landlordCount = counts[landlord];
        // A partner's move is left alone unless the landlord plays next, holds one or two cards,
        // exactly as many as the target's size, and could beat it from the unseen cards.
        if (!(landlord == (player + 1) % 3 && landlordCount <= 2 && landlordCount == target->size &&
              DoudizhuStrategy::CouldBeat(unseen, landlordCount, *target))) {
            return none;
        }
    }
    const bool relaxed = !target || minOpp > 2;
    const bool saveBombs =
        target && target->type != DoudizhuGame::BOMB && target->type != DoudizhuGame::ROCKET;
    struct Scored {
        Move move;
        double score;
        bool beatable;
    };
    std::vector<Scored> kept;
    for (const Move& m : legalMoves(hand, target)) {
        const Cards rest = without(hand, m.cards);
        // While every opponent has at least five cards, a bomb is held back unless the rest would
        // go in two plays. This can leave no move at all, which becomes a pass.
        if (saveBombs && isBomb(m) && minOpp >= 5 && shape(rest) > 2) {
            continue;
        }
        // Size counts far more than rank: size 5 with high 4 starts at 60 - 3.2 = 56.8, size 1
        // with the same high at 8.8.
        double score = 12 * m.size - 0.8 * m.high;
        if (isBomb(m)) {
            score -= 65;
        }
        for (int r = 0; r < 15; ++r) {
            // Taking only part of a rank costs more the larger the group broken: 22 for a four, 8
            // for a triple, 4 for a pair.
            if (m.cards[r] > 0 && m.cards[r] < hand[r]) {
                score -= hand[r] == 4 ? 22 : hand[r] == 3 ? 8 : 4;
            }
        }
        for (int r = 12; r < 15; ++r) {
            score -= 5 * m.cards[r];
        }
        const bool beatable = DoudizhuStrategy::CouldBeat(unseen, maxOpp, m);
        if (beatable) {
            // A beatable move gains by height only under pressure or over a partner's move, where
            // a higher card is harder to answer.
            score += (relaxed ? 0 : 5 * m.high) + (free ? 0 : 12 * m.high);
        } else {
            // If nothing can answer and the rest is a single move, the 2000 lifts this move above
            // the ordinary terms.
            score += (classify(rest).empty() ? 0 : 2000) + (relaxed ? 0 : 110) + (free ? 0 : 170);
        }
        if (free && !target) {
            if (minOpp == 2 && m.type == DoudizhuGame::PAIR) {
                // With an opponent on two cards, low pairs lose points: high 5 gives 20 - 45 =
                // -25, and the sum turns positive only from 12.
                score += 4 * m.high - 45;
            }
            if (minOpp == 1) {
                // Against a last card even the highest single stays negative, 6 * 14 - 100 = -16,
                // while other types gain 50.
                score += m.type == DoudizhuGame::SINGLE ? 6 * m.high - 100 : 50;
            }
            // A partner next in turn with one or two cards is fed a low single or pair. The
            // comparison works because those types equal their card counts.
            if (partner >= 0 && partner == (player + 1) % 3 && counts[partner] <= 2 &&
                m.type == counts[partner]) {
                score += 90 - 5 * m.high;
            }
        }
        kept.push_back({m, score, beatable});
    }
    if (kept.empty()) {
        return none;
    }
    std::stable_sort(kept.begin(), kept.end(), [](const Scored& a, const Scored& b) {
        if (a.score != b.score) {
            return a.score > b.score;
        }
        // No set is listed twice, so comparing the cards settles equal scores and leaves no ties
        // to the generation order.
        return a.move.cards < b.move.cards;
    });
    std::map<std::string, int> cache;
    int budget = 160;
    for (std::size_t i = 0; i < std::min<std::size_t>(24, kept.size()); ++i) {
        const Scored& s = kept[i];
        const Cards rest = without(hand, s.move.cards);
        // Eleven or more remaining cards get the estimate only; smaller hands draw on the shared
        // budget, best scores first.
        const int plays = total(rest) >= 11 ? shape(rest) : endgame(rest, cache, budget);
        double value = s.score - 55 * plays;
        if (!target && plays >= 3 && !s.beatable) {
            value -= 25;
        }
        weighed.push_back({s.move.cards, value});
    }
    return std::nullopt;
}

inline Cards choose(const Cards& hand, const std::optional<Move>& target, int targetPlayer,
                    int player, int landlord, const std::array<int, 3>& counts,
                    const std::optional<Cards>& discarded) {
    std::vector<Weighed> weighed;
    if (const auto early =
            weigh(hand, target, targetPlayer, player, landlord, counts, discarded, weighed)) {
        return *early;
    }
    std::size_t best = 0;
    for (std::size_t i = 1; i < weighed.size(); ++i) {
        // Only a strictly greater value replaces the choice, so the move with the better score
        // wins a tie. The list is not empty here, because weigh returns a pass when no move was
        // kept.
        if (weighed[i].value > weighed[best].value) {
            best = i;
        }
    }
    return weighed[best].cards;
}

}  // namespace SorrelDesktop::Reference
