#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "doudizhu/rules/DoudizhuGame.h"
#include "doudizhu/search/SearchPlayer.h"
#include "doudizhu/search/SeatView.h"

namespace SorrelDesktop::Coin {

// One move or decision that a round took, with what it did to the round.
// Seats are the round's own seats.
struct RoundEvent {
    std::string kind;  // "bid", "double", "play" or "pass"
    int player = 0;
    int value = 0;
    DoudizhuGame::Cards cards{};
    std::optional<DoudizhuGame::Move> move;
    int remaining = 0;
    int landlord = -1;
    int winner = -1;
    bool multiplierIncreased = false;
    bool landlordChosen = false;
    bool finished = false;
    bool spring = false;
    bool redeal = false;
};

// Carries out moves on a round through DoudizhuGame, which judges them, and
// reports each as a RoundEvent.
class RoundAction {
  public:
    using Result = std::variant<RoundEvent, std::string>;

    // A seat's own move; the round's refusal sentence when it does not stand.
    static Result Apply(DoudizhuGame& game, const std::string& kind, int player, int value,
                        const DoudizhuGame::Cards& cards);

    // The computer's choice for the seat to act.
    static RoundEvent Computer(DoudizhuGame& game);
    // The search player's choice for the seat to act, from what that seat
    // knows: the round and the plays and passes so far (`turns`).
    static RoundEvent Expert(DoudizhuGame& game, const std::vector<SeatView::Turn>& turns,
                             const SearchSettings& settings);

    // What is done for a player whose time ran out: no bid, no double, a pass,
    // or the least playable move (the lowest single) when leading.
    static RoundEvent Automatic(DoudizhuGame& game);

    // The seat to act is to bid, double or play.
    static bool Acting(const DoudizhuGame& game);
};

}  // namespace SorrelDesktop::Coin
