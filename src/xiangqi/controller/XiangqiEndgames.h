#pragma once

#include <string>
#include <vector>

namespace SorrelDesktop {

// The built-in endgames of the set-up: textbook endings that Red, to move,
// wins with good play, for practice against the engine.
struct XiangqiEndgame {
    std::string Name;
    std::string Position;

    static const std::vector<XiangqiEndgame>& All();
};

}  // namespace SorrelDesktop
