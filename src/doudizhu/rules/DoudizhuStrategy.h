#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "doudizhu/rules/DoudizhuGame.h"

namespace SorrelDesktop {

namespace CardReadings {
struct RankMasks;
}

// How a computer seat chooses its cards: every legal move is scored by shape, card
// value, the danger of being beaten and the table situation, and the best few are
// re-ranked by how many plays the rest of the hand still needs.
class DoudizhuStrategy {
  public:
    using Cards = DoudizhuGame::Cards;
    using Move = DoudizhuGame::Move;

    // The cards to play, or an empty set to pass. An absent target is a free lead;
    // counts are the hand sizes of seats 0, 1 and 2.
    static Cards Choose(const Cards& hand, const std::optional<Move>& target, int targetPlayer,
                        int player, int landlord, const std::array<int, 3>& counts,
                        const std::optional<Cards>& discarded);

    // The moves Choose weighs in its look-ahead, best first, so that its answer
    // leads; empty when it answers without weighing any (going out, leaving the
    // partner's play stand, nothing to beat the target with).
    static std::vector<Cards> Shortlist(const Cards& hand, const std::optional<Move>& target,
                                        int targetPlayer, int player, int landlord,
                                        const std::array<int, 3>& counts,
                                        const std::optional<Cards>& discarded);

    // Whether a hand of limit cards drawn from the unseen cards could beat move.
    static bool CouldBeat(const Cards& unseen, int limit, const Move& move);

  private:
    // Endgame positions already solved in one Choose call, keyed by their rank masks
    // (never 0: the empty hand is not stored). Open addressing: one call may look
    // up thousands of positions.
    class Cache {
      public:
        const int* find(std::uint64_t key) const;
        void emplace(std::uint64_t key, int value);
        bool empty() const { return stored == 0; }

      private:
        std::size_t slot(std::uint64_t key) const;

        std::vector<std::uint64_t> keys;
        std::vector<int> values;
        std::size_t stored = 0;
    };

    struct Weighed {
        Cards cards;
        double value;
    };

    // Choose's answer when it needs no look-ahead; otherwise nothing, with the
    // searched moves and their look-ahead values in score order.
    static std::optional<Cards> Weigh(const Cards& hand, const std::optional<Move>& target,
                                      int targetPlayer, int player, int landlord,
                                      const std::array<int, 3>& counts,
                                      const std::optional<Cards>& discarded,
                                      std::vector<Weighed>& weighed);
    static int Shape(const Cards& hand);
    // Shape of a hand, whose masks are given, that holds cards and is not one combination.
    static int Estimate(const Cards& hand, const CardReadings::RankMasks& masks);
    static int Endgame(const Cards& h, Cache& cache, int& budget);
    static int Compare(const Cards& a, const Cards& b);

    friend struct DoudizhuStrategyProbe;
};

}  // namespace SorrelDesktop
