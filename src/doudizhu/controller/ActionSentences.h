#pragma once

#include <optional>
#include <string>
#include <vector>

#include "doudizhu/controller/CoinRecords.h"
#include "doudizhu/rules/DoudizhuGame.h"

namespace SorrelDesktop {

// The sentences that tell what one seat did, in the table's own words, each
// marked with whether the seat's voice clip already says it: the landlord
// with the bottom cards, a redeal and a new multiplier have no clip. In
// brief wording the other seats' plays and passes are told in their
// shortest form that still keeps who, what, the new multiplier and the
// warning of cards running out; the player's own never are.
class ActionSentences {
  public:
    enum class Wording { Full, Brief };

    struct Line {
        std::string Text;
        bool Voiced = false;
        bool operator==(const Line&) const = default;
    };

    // `game` holds the round after the action: names, bottom cards and the
    // multiplier are read there.
    static std::vector<Line> Of(const DoudizhuGame& game, const DoudizhuGame::Action& action,
                                Wording wording = Wording::Full);

    // The combination a played event's cards are read as: the reading the
    // event names when its cards allow it, else their first reading.
    static std::optional<DoudizhuGame::Move> ReadingOf(const CoinEvent& event);

    // A coin service event as the round's action.
    static DoudizhuGame::Action FromEvent(const CoinEvent& event);
};

}  // namespace SorrelDesktop
