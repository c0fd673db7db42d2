#pragma once

#include <string>
#include <vector>

#include "doudizhu/rules/DoudizhuGame.h"
#include "doudizhu/search/SearchPlayer.h"
#include "doudizhu/search/SeatView.h"

namespace SorrelDesktop {

// A seat of a round in play, seen as the search player must see it: from the
// round and the turns played so far, nothing of the other hands.
class RoundSeat {
  public:
    // What the seat in turn knows; `turns` are the plays and passes of the deal, in order.
    static SeatView View(const DoudizhuGame& game, const std::vector<SeatView::Turn>& turns);

    struct Decision {
        std::string kind;  // "bid", "double", "play" or "pass"
        int value = 0;     // the bid, or 1 to double
        DoudizhuGame::Cards cards{};
    };
    // The search player's decision for the seat in turn.
    static Decision Decide(const DoudizhuGame& game, const std::vector<SeatView::Turn>& turns,
                           const SearchSettings& settings);
};

}  // namespace SorrelDesktop
