#pragma once

#include <array>
#include <optional>

#include "doudizhu/rules/DoudizhuGame.h"

namespace SorrelDesktop {

// The play of one deal after the bidding, without sentences or sounds: what the
// search plays out thousands of times a decision and what the arena referees.
// Seats act in turn from s to (s + 1) mod 3, as at the table.
class PlayState {
  public:
    using Cards = DoudizhuGame::Cards;
    using Move = DoudizhuGame::Move;

    // The landlord's hand already holds the bottom cards; the landlord leads.
    PlayState(const std::array<Cards, 3>& hands, int landlord);

    // The seat in turn plays cards read as the round reads them (the lowest type
    // among the readings that beat the target). False, changing nothing, when the
    // cards are not in the hand or do not beat the target, or the deal is over.
    bool Play(const Cards& cards);
    // False, changing nothing, when the seat leads or the deal is over.
    bool Pass();

    bool Over() const { return winner >= 0; }
    bool LandlordWon() const { return winner == landlord; }
    bool SameSide(int a, int b) const { return (a == landlord) == (b == landlord); }
    // Points of the landlord's side at the end: 2, doubled per bomb or rocket;
    // negative when the farmers won.
    int LandlordPoints() const;

    std::array<Cards, 3> hands;
    std::array<int, 3> counts{};
    std::array<Cards, 3> played{};  // each seat's cards played so far
    Cards discarded{};              // every card played so far
    int landlord;
    int turn;
    std::optional<Move> target;  // absent: the seat in turn leads
    int targetPlayer = -1;
    int passes = 0;  // passes in a row since the last play
    int bombs = 0;   // bombs and rockets played
    int winner = -1;
};

}  // namespace SorrelDesktop
