#pragma once

#include <optional>
#include <vector>

#include "doudizhu/rules/DoudizhuGame.h"

namespace SorrelDesktop {

// The plays a hint offers one after another: the computer's choice for the
// hand first (when it is a play the hand can make), then every other legal
// play from the weakest to the strongest, each once. Against a target these
// are the plays that beat it; on a free lead every play.
class PlaySuggestions {
  public:
    static std::vector<DoudizhuGame::Move> For(const DoudizhuGame::Cards& hand,
                                               const std::optional<DoudizhuGame::Move>& target,
                                               const DoudizhuGame::Cards& first);

    // Plain plays before bombs, bombs before the rocket; then the lower body,
    // the fewer cards, and last the lower cards from the highest rank down.
    static bool Weaker(const DoudizhuGame::Move& a, const DoudizhuGame::Move& b);
};

}  // namespace SorrelDesktop
