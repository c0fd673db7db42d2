/*
 * Picks a play by fixed rules and tells how likely a given pick is. A lead comes from splitting
 * the hand into groups; a follow passes on the partner's play, else takes the lowest legal play of
 * the target's type, else draws evenly among the legal plays and the pass. Choose and Chance go
 * through the same branches in the same order, so a change to one needs the same change in the
 * other, or the chances no longer describe the play.
 */
#include "doudizhu/search/SimplePlayer.h"

#include <algorithm>

#include "doudizhu/search/Draw.h"

namespace SorrelDesktop {

namespace {

using Cards = DoudizhuGame::Cards;
using Move = DoudizhuGame::Move;

// Lowest body first, then the lowest wing cards.
bool lower(const Move& a, const Move& b) {
    // The sum of rank times count settles equal bodies: three of rank 5 with a wing of rank 3
    // weigh 18, with a wing of rank 7 they weigh 22.
    if (a.high != b.high) {
        return a.high < b.high;
    }
    int weightA = 0;
    int weightB = 0;
    for (int r = 0; r < 15; ++r) {
        weightA += r * a.cards[r];
        weightB += r * b.cards[r];
    }
    return weightA < weightB;
}

// The lowest of the legal plays of that type, or none.
const Move* lowestOfType(const std::vector<Move>& legal, int type) {
    // Points into legal, so the result is good only while that vector lives unchanged.
    const Move* best = nullptr;
    for (const Move& move : legal) {
        if (move.type == type && (!best || lower(move, *best))) {
            best = &move;
        }
    }
    return best;
}

// Takes every stretch of `unit` cards a rank, at least `shortest` ranks long,
// from ranks 0 to 11, longest first and lowest first among equals.
void takeRuns(Cards& hand, int unit, int shortest, std::vector<Cards>& groups) {
    // Each round takes one run and searches again, since taking it changes the counts. With unit 1
    // and ranks 0 to 6 held, start 0 gives length 7 and wins over start 1 with 6; the strict
    // comparison keeps the lower start when lengths are equal.
    for (;;) {
        int bestStart = -1;
        int bestLength = 0;
        for (int start = 0; start <= 11; ++start) {
            int length = 0;
            while (start + length <= 11 && hand[start + length] >= unit) {
                ++length;
            }
            if (length >= shortest && length > bestLength) {
                bestStart = start;
                bestLength = length;
            }
        }
        if (bestStart < 0) {
            return;
        }
        Cards run{};
        for (int r = bestStart; r < bestStart + bestLength; ++r) {
            run[r] = unit;
            hand[r] -= unit;
        }
        groups.push_back(run);
    }
}

}  // namespace

SimplePlayer::Cards SimplePlayer::Choose(const Cards& hand, const std::optional<Move>& target,
                                         int targetPlayer, int seat, int landlord,
                                         std::mt19937_64& random) {
    if (!target) {
        int lowest = 0;
        // Relies on a hand that holds cards, as nothing else stops the loop.
        while (hand[lowest] == 0) {
            ++lowest;
        }
        // Several groups can hold the lowest rank, and the first in Split's order wins: two cards
        // of rank 0 and one each of 1 to 4 lead the straight, not the leftover single.
        for (const Cards& group : Split(hand)) {
            if (group[lowest] > 0) {
                return group;
            }
        }
        return Cards{};
    }
    const bool partner = targetPlayer != landlord && seat != landlord;
    if (partner) {
        return Cards{};
    }
    const auto legal = DoudizhuGame::legalMoves(hand, target);
    const Move* best = lowestOfType(legal, target->type);
    if (best) {
        return best->cards;
    }
    // Any legal choice, the pass last.
    const auto choice = static_cast<std::size_t>(Below(random, static_cast<int>(legal.size()) + 1));
    // Three legal plays make four outcomes, and the draw equal to the size is the pass. With no
    // legal play the pass is the only outcome.
    return choice < legal.size() ? legal[choice].cards : Cards{};
}

double SimplePlayer::Chance(const Cards& hand, const std::optional<Move>& target, int targetPlayer,
                            int seat, int landlord, const Cards& cards) {
    const bool pass = DoudizhuGame::count(cards) == 0;
    if (!target) {
        std::mt19937_64 unused;  // a lead draws nothing at random
        return !pass && Choose(hand, target, targetPlayer, seat, landlord, unused) == cards ? 1 : 0;
    }
    if (targetPlayer != landlord && seat != landlord) {
        return pass ? 1 : 0;
    }
    const auto legal = DoudizhuGame::legalMoves(hand, target);
    const Move* best = lowestOfType(legal, target->type);
    if (best) {
        return best->cards == cards ? 1 : 0;
    }
    // The same share goes to each legal play and to the pass, 0.25 with three plays. The caller
    // must ask about one of these, since cards is not looked up here.
    return 1.0 / static_cast<double>(legal.size() + 1);
}

std::vector<SimplePlayer::Cards> SimplePlayer::Split(const Cards& hand) {
    Cards rest = hand;
    std::vector<Cards> groups;
    if (rest[13] > 0 && rest[14] > 0) {
        Cards rocket{};
        rocket[13] = rocket[14] = 1;
        rest[13] = rest[14] = 0;
        groups.push_back(rocket);
    }
    for (int r = 0; r <= 12; ++r) {
        if (rest[r] == 4) {
            Cards bomb{};
            bomb[r] = 4;
            rest[r] = 0;
            groups.push_back(bomb);
        }
    }
    // Indexes mark the triple bodies, because references into groups would break as it grows.
    const std::size_t bodies = groups.size();
    takeRuns(rest, 3, 2, groups);
    const std::size_t planesEnd = groups.size();
    takeRuns(rest, 1, 5, groups);
    takeRuns(rest, 2, 3, groups);
    std::vector<std::size_t> triples;
    for (std::size_t i = bodies; i < planesEnd; ++i) {
        triples.push_back(i);
    }
    for (int n = 3; n >= 1; --n) {
        for (int r = 0; r < 15; ++r) {
            if (rest[r] == n) {
                Cards group{};
                group[r] = n;
                rest[r] = 0;
                if (n == 3) {
                    triples.push_back(groups.size());
                }
                groups.push_back(group);
            }
        }
    }
    // Wings: each body of triples takes as many of the lowest singles as it has
    // triples, else as many of the lowest pairs.
    for (std::size_t body : triples) {
        const int length = DoudizhuGame::count(groups[body]) / 3;
        // Five triples with single wings already fill 20 cards.
        if (length > 5) {
            continue;  // no plane that long
        }
        for (int unit : {1, 2}) {
            std::vector<std::size_t> spare;
            for (std::size_t i = 0; i < groups.size() && static_cast<int>(spare.size()) < length;
                 ++i) {
                // The second test wants all cards in one rank, so the rocket, two cards of two
                // ranks, is not taken for a pair.
                if (DoudizhuGame::count(groups[i]) == unit &&
                    std::count(groups[i].begin(), groups[i].end(), unit) == 1) {
                    spare.push_back(i);
                }
            }
            if (static_cast<int>(spare.size()) < length) {
                continue;
            }
            for (std::size_t i : spare) {
                for (int r = 0; r < 15; ++r) {
                    groups[body][r] += groups[i][r];
                }
                // Emptied but not erased, so the indexes still waiting in triples stay right; the
                // empty groups go at the end.
                groups[i] = Cards{};
            }
            break;
        }
    }
    std::erase_if(groups, [](const Cards& group) { return DoudizhuGame::count(group) == 0; });
    return groups;
}

}  // namespace SorrelDesktop
