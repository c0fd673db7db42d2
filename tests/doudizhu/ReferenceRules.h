/*
 * A set of cards is an array of fifteen counts, one per rank, with the two jokers at 13 and 14.
 * legalMoves wraps a hand and an optional target in a MoveList and calls Build, which lays out
 * single ranks, the joker pair and runs, and passes triples and fours on to Wings for attached
 * cards. All those sets end in Candidate, which drops repeats, asks classify for the readings and
 * keeps the first one that beats the target. The moves therefore come out in the order they were
 * generated.
 */
#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "doudizhu/rules/DoudizhuGame.h"

// The readings and the move list computed the slow, literal way: every run of
// every start and end checked rank by rank, every generated set classified and
// remembered by its set key. The fast rules must agree with it exactly.
namespace SorrelDesktop::Reference {

using Cards = DoudizhuGame::Cards;
using Move = DoudizhuGame::Move;

// Ranks inside start..end are ignored, as the caller has already checked them. Four of a rank
// passes as two pairs, while a lone joker has an odd count and fails.
inline bool pairWings(const Cards& c, int start, int end) {
    for (int r = 0; r < 15; ++r) {
        if ((r < start || r > end) && c[r] % 2 != 0) {
            return false;
        }
    }
    return true;
}

// One set can have several readings, and their order matters because Candidate takes the first
// that beats the target. Three each of ranks 0 to 3 make twelve cards: first a plane of ranks 0 to
// 2 with three singles, then a run of four triples, then a plane of ranks 1 to 3.
inline std::vector<Move> classify(const Cards& c) {
    std::vector<Move> moves;
    if (!DoudizhuGame::validCards(c)) {
        return moves;
    }
    const int n = DoudizhuGame::count(c);
    if (n < 1 || n > 20) {
        return moves;
    }
    if (n == 2 && c[13] == 1 && c[14] == 1) {
        moves.emplace_back(c, DoudizhuGame::ROCKET, 14, 1);
    }
    for (int r = 0; r < 15; ++r) {
        // The count equals the whole set, so nothing else is in it. The count itself serves as the
        // type for one, two or three cards; four become a bomb.
        if (n <= 4 && c[r] == n) {
            moves.emplace_back(c, n == 4 ? DoudizhuGame::BOMB : n, r, 1);
        }
        if (n == 4 && c[r] == 3) {
            moves.emplace_back(c, DoudizhuGame::TRIPLE_ONE, r, 1);
        }
        if (n == 5 && c[r] == 3 && pairWings(c, r, r)) {
            moves.emplace_back(c, DoudizhuGame::TRIPLE_PAIR, r, 1);
        }
        // The other two cards may be anything, a pair included, so only the four is checked.
        if (n == 6 && c[r] == 4) {
            moves.emplace_back(c, DoudizhuGame::FOUR_ONE, r, 1);
        }
        if (n == 8 && c[r] == 4 && pairWings(c, r, r)) {
            moves.emplace_back(c, DoudizhuGame::FOUR_PAIR, r, 1);
        }
    }
    // Runs stop at rank 11, so rank 12 and the jokers never belong to one.
    for (int s = 0; s <= 10; ++s) {
        for (int e = s + 1; e <= 11; ++e) {
            const int length = e - s + 1;
            for (int k = 1; k <= 3; ++k) {
                // Single runs need five ranks and pair runs three; triple runs need two, which e
                // starting at s + 1 already ensures.
                if ((k == 1 && length < 5) || (k == 2 && length < 3) || length * k != n) {
                    continue;
                }
                bool exact = true;
                for (int r = 0; r < 15 && exact; ++r) {
                    exact = c[r] == (r >= s && r <= e ? k : 0);
                }
                if (exact) {
                    moves.emplace_back(c, DoudizhuGame::STRAIGHT + k - 1, e, length);
                }
            }
            // A plane has three cards per rank plus one or two attached for each, so any other
            // size is ruled out before the ranks are looked at.
            if (n != 4 * length && n != 5 * length) {
                continue;
            }
            bool triples = true;
            for (int r = s; r <= e && triples; ++r) {
                triples = c[r] == 3;
            }
            if (!triples) {
                continue;
            }
            // The triples test wants exactly three, so an attached card is never a fourth one of a
            // run rank. Otherwise single attachments are free, even another triple.
            if (n == 4 * length) {
                moves.emplace_back(c, DoudizhuGame::PLANE_ONE, e, length);
            } else if (pairWings(c, s, e)) {
                moves.emplace_back(c, DoudizhuGame::PLANE_PAIR, e, length);
            }
        }
    }
    return moves;
}

class MoveList {
  public:
    MoveList(const Cards& hand_, const std::optional<Move>& target_)
        : hand(hand_), target(target_) {}

    std::vector<Move> Build() {
        if (!DoudizhuGame::validCards(hand)) {
            return moves;
        }
        const bool free = !target;
        const int type = free ? 0 : target->type;
        for (int r = 0; r < 15; ++r) {
            // Each count up to the number held is tried, so a rank held three times gives a
            // single, a pair and a triple.
            for (int j = 1; j <= hand[r]; ++j) {
                Cards cards{};
                cards[r] = j;
                Candidate(cards);
                if (j == 3) {
                    // The type test only spares generating attachments that cannot match the
                    // target's type. Plain sets are all generated and left to beats.
                    if (free || type == DoudizhuGame::TRIPLE_ONE) {
                        Wings(cards, r, r, 1, 1, 0);
                    }
                    if (free || type == DoudizhuGame::TRIPLE_PAIR) {
                        Wings(cards, r, r, 2, 2, 0);
                    }
                } else if (j == 4) {
                    if (free || type == DoudizhuGame::FOUR_ONE) {
                        Wings(cards, r, r, 2, 1, 0);
                    }
                    if (free || type == DoudizhuGame::FOUR_PAIR) {
                        Wings(cards, r, r, 4, 2, 0);
                    }
                }
            }
        }
        if (hand[13] > 0 && hand[14] > 0) {
            Cards rocket{};
            rocket[13] = 1;
            rocket[14] = 1;
            Candidate(rocket);
        }
        for (int unit = 1; unit <= 3; ++unit) {
            const int shortest = unit == 1 ? 5 : unit == 2 ? 3 : 2;
            for (int start = 0; start <= 11; ++start) {
                Cards cards{};
                // The set grows with end, so each longer run adds one rank to the last. The first
                // rank with too few cards ends all runs from this start.
                for (int end = start; end <= 11 && hand[end] >= unit; ++end) {
                    cards[end] = unit;
                    const int length = end - start + 1;
                    if (length >= shortest) {
                        Candidate(cards);
                    }
                    // Five triples with a single each already make 20 cards, the most classify
                    // accepts.
                    if (unit == 3 && length >= 2 && length <= 5) {
                        if (free || type == DoudizhuGame::PLANE_ONE) {
                            Wings(cards, start, end, length, 1, 0);
                        }
                        if (free || type == DoudizhuGame::PLANE_PAIR) {
                            Wings(cards, start, end, 2 * length, 2, 0);
                        }
                    }
                }
            }
        }
        return moves;
    }

  private:
    void Candidate(const Cards& cards) {
        // The same set can be reached twice: four consecutive triples appear first as a three-rank
        // plane carrying the fourth triple, then as a run.
        if (!seen.insert(DoudizhuGame::setKey(cards)).second) {
            return;
        }
        for (const Move& reading : classify(cards)) {
            if (DoudizhuGame::beats(reading, target)) {
                moves.push_back(reading);
                return;
            }
        }
    }

    // Attaches left more cards, in steps of unit, from ranks at or above rank. Going upward only
    // means each combination is built once.
    void Wings(Cards& cards, int start, int end, int left, int unit, int rank) {
        if (left == 0) {
            Candidate(cards);
            return;
        }
        int i = rank;
        // The core's own ranks are stepped over, so their counts stay as the caller set them.
        while (i < 15 && i >= start && i <= end) {
            ++i;
        }
        // Cards are still owed but no rank is left to take them from, so this branch yields
        // nothing.
        if (i >= 15) {
            return;
        }
        for (int n = 0; n <= left && n <= hand[i]; n += unit) {
            cards[i] = n;
            Wings(cards, start, end, left - n, unit, i + 1);
        }
        // The array is shared by the whole recursion and by Build, so the rank must be zero again
        // before returning.
        cards[i] = 0;
    }

    Cards hand;
    std::optional<Move> target;
    std::set<std::string> seen;
    std::vector<Move> moves;
};

// A pass is never listed: the result is empty when the hand is invalid or nothing in it beats the
// target.
inline std::vector<Move> legalMoves(const Cards& hand, const std::optional<Move>& target) {
    return MoveList(hand, target).Build();
}

}  // namespace SorrelDesktop::Reference
