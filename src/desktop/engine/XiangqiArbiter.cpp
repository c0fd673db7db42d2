#include "desktop/engine/XiangqiArbiter.h"

#include <cstddef>
#include <vector>

namespace SorrelDesktop::Desktop {

namespace {

constexpr auto Repeats = static_cast<std::size_t>(XiangqiArbiter::RepetitionCount);

bool RedToMove(const std::string& position) {
    return position.ends_with(" w");
}

// Ruling on the last position when it stands for the third time: the moves
// since the first of the three occurrences show who kept checking.
std::string Repetition(const XiangqiGame& game) {
    const auto& positions = game.Positions();
    const auto& checks = game.Checks();
    std::vector<std::size_t> seen;
    for (std::size_t i = 0; i < positions.size(); ++i) {
        if (positions[i] == positions.back()) {
            seen.push_back(i);
        }
    }
    if (seen.size() < Repeats) {
        return "";
    }
    bool redAlwaysChecked = true;
    bool blackAlwaysChecked = true;
    // Move k leads from positions[k] to positions[k + 1].
    for (std::size_t k = seen[seen.size() - Repeats]; k < checks.size(); ++k) {
        bool& always = RedToMove(positions[k]) ? redAlwaysChecked : blackAlwaysChecked;
        always = always && checks[k];
    }
    if (redAlwaysChecked != blackAlwaysChecked) {
        return redAlwaysChecked ? "black" : "red";
    }
    return "draw";
}

}  // namespace

std::string XiangqiArbiter::Ruling(XiangqiGame& game) {
    if (game.LegalMoves().empty()) {
        return game.RedTurn ? "black" : "red";
    }
    auto repetition = Repetition(game);
    if (!repetition.empty()) {
        return repetition;
    }
    if (game.QuietPlies() >= QuietPlyLimit) {
        return "draw";
    }
    return "";
}

}  // namespace SorrelDesktop::Desktop
