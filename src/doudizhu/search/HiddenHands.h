#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <random>
#include <vector>

#include "doudizhu/search/SeatView.h"

namespace SorrelDesktop {

// Deals the cards one seat cannot see to the two other hands, at random among the
// deals that fit what it knows: how many cards each holds, the bottom cards the
// landlord took and has not played, and, as far as a few tries allow, the passes.
// Once the other seats have played, deals are favoured by how likely those plays
// are from the hands they give, were the seats the simple rule player.
class HiddenHands {
  public:
    using Cards = DoudizhuGame::Cards;
    using Move = DoudizhuGame::Move;

    // The view must be consistent. The seed draws the deals that are weighed.
    HiddenHands(const SeatView& view, std::uint64_t seed);

    // All three hands of one such deal; the seat's own hand as it is.
    std::array<Cards, 3> Draw(std::mt19937_64& random) const;

  private:
    // A seat that passed on an opponent's play is taken to have held nothing of
    // its kind that beats it: players keep bombs back, seldom anything else.
    struct Refusal {
        int seat;
        Move target;
        Cards playedSince;  // what the seat has played after passing
    };

    // A play of another seat, to weigh a drawn deal by how likely the simple
    // rule player would have made it from the hand the deal gives that seat.
    struct Seen {
        int seat;
        std::optional<Move> target;
        int targetPlayer;
        Cards cards;
        Cards playedFrom{};  // what the seat has played from this play on
    };

    std::array<Cards, 3> DrawFitting(std::mt19937_64& random) const;
    std::array<Cards, 3> DrawAny(std::mt19937_64& random) const;
    int Contradicted(const std::array<Cards, 3>& hands) const;
    double Likelihood(const std::array<Cards, 3>& hands) const;

    std::array<Cards, 3> fixed{};  // the seat's hand, and the landlord's known cards
    std::vector<int> loose;        // ranks of the other unseen cards, one per card
    std::array<int, 2> others{};   // the two other seats
    int firstOpen = 0;             // cards the first other seat still receives
    std::vector<Refusal> refusals;
    std::vector<Seen> seen;
    int landlord = 0;
    std::vector<std::array<Cards, 3>> pool;  // weighed deals, once plays are seen
    std::vector<double> cumulative;          // running sum of their weights
};

}  // namespace SorrelDesktop
