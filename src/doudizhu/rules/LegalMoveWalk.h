#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <optional>
#include <type_traits>

#include "doudizhu/rules/CardReadings.h"
#include "doudizhu/rules/DoudizhuGame.h"

namespace SorrelDesktop {

// Streams legalMoves(hand, target) in its documented order without classifying
// each set: the generator knows the shape it builds, and the few sets it can build
// twice (a four with another four as its pairs, planes whose wings hold a
// neighbouring triple) are recognised by their shape. Internal to the rules.
//
// emit(cards, type, high, span) is called once per move and answers false to stop.
// With a rank given, only the moves that use that rank are walked, in the same order.
template <class Emit>
class LegalMoveWalk {
  public:
    using Cards = DoudizhuGame::Cards;
    using Move = DoudizhuGame::Move;

    LegalMoveWalk(const Cards& hand_, const CardReadings::RankMasks& masks_,
                  const std::optional<Move>& target_, int rank, Emit& emit_)
        : hand(hand_),
          masks(masks_),
          target(target_ ? &*target_ : nullptr),
          required(rank),
          emit(emit_) {
        // Only wings ask for capacities, and only a triple or a four has wings.
        if (masks.atLeast[3] != 0) {
            for (int r = 14; r >= 0; --r) {
                cardsFrom[r] = cardsFrom[r + 1] + hand[r];
                pairCardsFrom[r] = pairCardsFrom[r + 1] + (hand[r] & ~1);
            }
        }
    }

    // The hand must be valid.
    void Run() {
        if (target && target->type == DoudizhuGame::ROCKET) {
            return;
        }
        Groups();
        if (!stopped && hand[13] > 0 && hand[14] > 0) {
            Cards rocket{};
            rocket[13] = 1;
            rocket[14] = 1;
            Offer(rocket, DoudizhuGame::ROCKET, 14, 1, 2);
        }
        for (int unit = 1; unit <= 3 && !stopped; ++unit) {
            if (RunsCanBeat(unit)) {
                Runs(unit);
            }
        }
    }

  private:
    bool Wanted(int type) const { return !target || target->type == type; }

    // beats() on the fields of a move not built yet.
    bool Beats(int type, int high, int span, int size) const {
        if (!target) {
            return true;
        }
        if (type == DoudizhuGame::ROCKET) {
            return true;
        }
        if (type == DoudizhuGame::BOMB && target->type != DoudizhuGame::BOMB) {
            return true;
        }
        return type == target->type && span == target->span && size == target->size &&
               high > target->high;
    }

    void Yield(const Cards& cards, int type, int high, int span) {
        if (required >= 0 && cards[required] == 0) {
            return;
        }
        if (!emit(cards, type, high, span)) {
            stopped = true;
        }
    }

    void Offer(const Cards& cards, int type, int high, int span, int size) {
        if (Beats(type, high, span, size)) {
            Yield(cards, type, high, span);
        }
    }

    void Groups() {
        Cards cards{};
        // Away from the required rank only a body's wings can hold it.
        unsigned ranks = required < 0 ? masks.atLeast[1] : masks.atLeast[3] | (1u << required);
        while (ranks != 0 && !stopped) {
            const int r = std::countr_zero(ranks);
            ranks &= ranks - 1;
            const bool plain = required < 0 || r == required;
            for (int j = plain ? 1 : 3; j <= hand[r] && !stopped; ++j) {
                cards[r] = j;
                if (plain) {
                    Offer(cards, j == 4 ? DoudizhuGame::BOMB : j, r, 1, j);
                }
                if (j == 3) {
                    if (Wanted(DoudizhuGame::TRIPLE_ONE)) {
                        BodyWings(cards, r, 1, 1, DoudizhuGame::TRIPLE_ONE, 4);
                    }
                    if (Wanted(DoudizhuGame::TRIPLE_PAIR)) {
                        BodyWings(cards, r, 2, 2, DoudizhuGame::TRIPLE_PAIR, 5);
                    }
                } else if (j == 4) {
                    if (Wanted(DoudizhuGame::FOUR_ONE)) {
                        BodyWings(cards, r, 2, 1, DoudizhuGame::FOUR_ONE, 6);
                    }
                    if (Wanted(DoudizhuGame::FOUR_PAIR)) {
                        FourPairs(cards, r);
                    }
                }
            }
            cards[r] = 0;
        }
    }

    // Every set of one body rank and its wings has the single reading of that body.
    void BodyWings(Cards& cards, int rank, int left, int unit, int type, int size) {
        if (!Beats(type, rank, 1, size)) {
            return;
        }
        Wings(cards, rank, rank, left, unit, 0,
              [&](const Cards& set) { Yield(set, type, rank, 1); });
    }

    // A four with another four as its two pairs reads as either four; it is built
    // first from the lower one, which also gives its first reading.
    void FourPairs(Cards& cards, int rank) {
        if (Beats(DoudizhuGame::FOUR_PAIR, rank, 1, 8)) {
            Wings(cards, rank, rank, 4, 2, 0, [&](const Cards& set) {
                for (int r = 0; r < rank; ++r) {
                    if (set[r] == 4) {
                        return;
                    }
                }
                Yield(set, DoudizhuGame::FOUR_PAIR, rank, 1);
            });
            return;
        }
        // Wing fours come highest first, as the wing order puts them.
        for (int w = 12; w > rank && !stopped; --w) {
            if (hand[w] == 4 && Beats(DoudizhuGame::FOUR_PAIR, w, 1, 8)) {
                cards[w] = 4;
                Yield(cards, DoudizhuGame::FOUR_PAIR, w, 1);
                cards[w] = 0;
            }
        }
    }

    bool RunsCanBeat(int unit) const {
        if (!target || target->type == DoudizhuGame::STRAIGHT + unit - 1) {
            return true;
        }
        return unit == 3 && (target->type == DoudizhuGame::PLANE_ONE ||
                             target->type == DoudizhuGame::PLANE_PAIR);
    }

    void Runs(int unit) {
        const int shortest = unit == 1 ? 5 : unit == 2 ? 3 : 2;
        const int type = DoudizhuGame::STRAIGHT + unit - 1;
        // Four triples in a row were already built as a plane of three with the
        // fourth triple as its wings.
        const bool planes = Wanted(DoudizhuGame::PLANE_ONE);
        Cards cards{};
        unsigned starts = masks.atLeast[unit] & CardReadings::RunRankMask;
        // A run starting above the required rank can hold it only in a plane's wings.
        if (required >= 0 && unit < 3) {
            starts &= (2u << required) - 1;
        }
        while (starts != 0 && !stopped) {
            const int start = std::countr_zero(starts);
            starts &= starts - 1;
            const bool plain = required < 0 || start <= required;
            int end = start;
            for (; end <= 11 && hand[end] >= unit && !stopped; ++end) {
                cards[end] = unit;
                const int length = end - start + 1;
                if (plain && length >= shortest && !(unit == 3 && length == 4 && planes)) {
                    Offer(cards, type, end, length, unit * length);
                }
                if (unit == 3 && length >= 2 && length <= 5) {
                    if (planes) {
                        PlaneOne(cards, start, end, length);
                    }
                    if (Wanted(DoudizhuGame::PLANE_PAIR) &&
                        Beats(DoudizhuGame::PLANE_PAIR, end, length, 5 * length)) {
                        Wings(cards, start, end, 2 * length, 2, 0, [&](const Cards& set) {
                            Yield(set, DoudizhuGame::PLANE_PAIR, end, length);
                        });
                    }
                }
            }
            std::fill(cards.begin() + start, cards.begin() + end, 0);
        }
    }

    // A plane whose wings hold the triple just below its body was built first from
    // that triple. Its readings are the planes of every body of triples in the
    // set, lowest first.
    void PlaneOne(Cards& cards, int start, int end, int length) {
        const int size = 4 * length;
        const bool bodyBeats = Beats(DoudizhuGame::PLANE_ONE, end, length, size);
        if (!bodyBeats && !HigherBodyPossible(end, length)) {
            return;
        }
        Wings(cards, start, end, length, 1, 0, [&](const Cards& set) {
            if (start > 0 && set[start - 1] == 3) {
                return;
            }
            if (bodyBeats) {
                Yield(set, DoudizhuGame::PLANE_ONE, end, length);
                return;
            }
            for (int top = end + 1; top <= 11 && set[top] == 3; ++top) {
                if (Beats(DoudizhuGame::PLANE_ONE, top, length, size)) {
                    Yield(set, DoudizhuGame::PLANE_ONE, top, length);
                    return;
                }
            }
        });
    }

    // Whether wings of triples above the body could lift a plane over the target.
    bool HigherBodyPossible(int end, int length) const {
        if (target->type != DoudizhuGame::PLANE_ONE || target->span != length ||
            target->size != 4 * length) {
            return false;
        }
        const int needed = target->high - end + 1;
        if (3 * needed > length || target->high + 1 > 11) {
            return false;
        }
        for (int r = end + 1; r <= target->high + 1; ++r) {
            if (hand[r] < 3) {
                return false;
            }
        }
        return true;
    }

    // Cards at ranks from `rank` up, outside start..end, usable in groups of unit.
    int Capacity(int rank, int start, int end, int unit) const {
        const auto& from = unit == 1 ? cardsFrom : pairCardsFrom;
        int total = from[rank];
        if (rank <= end) {
            total -= from[std::max(rank, start)] - from[end + 1];
        }
        return total;
    }

    // Adds every way of taking `left` wing cards in groups of unit from ranks
    // outside start..end, rank and up, to cards; calls complete with each set,
    // the wing counts in ascending order from the lowest rank.
    template <class Complete>
    void Wings(Cards& cards, int start, int end, int left, int unit, int rank,
               Complete&& complete) {
        if (stopped) {
            return;
        }
        if (left == 0) {
            complete(cards);
            return;
        }
        int i = rank;
        if (i >= start && i <= end) {
            i = end + 1;
        }
        if (i >= 15 || Capacity(i, start, end, unit) < left) {
            return;
        }
        if (required >= 0 && required < i && cards[required] == 0) {
            return;
        }
        for (int n = i == required ? unit : 0; n <= left && n <= hand[i] && !stopped; n += unit) {
            cards[i] = n;
            Wings(cards, start, end, left - n, unit, i + 1, complete);
        }
        cards[i] = 0;
    }

    const Cards& hand;
    const CardReadings::RankMasks& masks;
    const Move* target;
    int required;
    Emit& emit;
    bool stopped = false;
    std::array<int, 16> cardsFrom{};
    std::array<int, 16> pairCardsFrom{};
};

// Calls emit(cards, type, high, span) for every legal move of the valid hand, whose
// masks are given, or for those that use withRank when it is given.
template <class Emit>
void forEachLegalMove(const DoudizhuGame::Cards& hand, const CardReadings::RankMasks& masks,
                      const std::optional<DoudizhuGame::Move>& target, Emit&& emit,
                      int withRank = -1) {
    LegalMoveWalk<std::remove_reference_t<Emit>> walk(hand, masks, target, withRank, emit);
    walk.Run();
}

}  // namespace SorrelDesktop
