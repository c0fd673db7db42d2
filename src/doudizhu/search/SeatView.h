#pragma once

#include <array>
#include <optional>
#include <vector>

#include "doudizhu/rules/DoudizhuGame.h"

namespace SorrelDesktop {

class PlayState;

// Everything one seat can know while the cards are played: its own hand, what
// each seat has played, how many cards each holds and, once shown, the bottom.
struct SeatView {
    using Cards = DoudizhuGame::Cards;
    using Move = DoudizhuGame::Move;

    int seat = 0;
    int landlord = 0;
    Cards hand{};
    std::array<Cards, 3> played{};
    std::array<int, 3> counts{};
    std::optional<Cards> bottom;  // the landlord's three extra cards
    std::optional<Move> target;   // absent: the seat leads
    int targetPlayer = -1;
    int passes = 0;  // passes in a row since the last play
    int bombs = 0;   // bombs and rockets played so far

    struct Turn {
        int seat;
        Cards cards;  // none: a pass
    };
    // Every turn of the play so far, in order; may be left empty when unknown.
    std::vector<Turn> history;

    // What the seat in turn sees of a deal in play (all but the history); the
    // bottom was shown.
    static SeatView Of(const PlayState& state, const Cards& bottom);
    // What a seat sees of a round's game but the plays and the history, which
    // the game does not keep; the bottom once there is a landlord.
    static SeatView Of(const DoudizhuGame& game, int seat);

    // Whether the hands, plays, counts, bottom and history fit one deck and one
    // deal, so that hidden hands can be drawn for it.
    bool Consistent() const;
    // The cards of the deck in no hand the seat sees and not yet played.
    Cards Unseen() const;
};

}  // namespace SorrelDesktop
