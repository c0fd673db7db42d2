#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "xiangqi/rules/XiangqiGame.h"
#include "xiangqi/table/XiangqiLayout.h"

namespace SorrelDesktop::Testing {

// The "point:" word over a board square, as the player with `humanRed` sees
// the board on a desktop screen of the given size.
inline std::string PointAt(int square, bool humanRed, int width = 1280, int height = 720) {
    const XiangqiLayout layout(static_cast<float>(width), static_cast<float>(height), false);
    const int column = humanRed ? square % 9 : 8 - square % 9;
    const int row = humanRed ? 9 - square / 9 : square / 9;
    const double x = layout.X() + static_cast<float>(column) * layout.StepX();
    const double y = layout.Y() + static_cast<float>(row) * layout.StepY();
    return "point:" + std::to_string(std::lround(x * 10000 / width)) + ":" +
           std::to_string(std::lround(y * 10000 / height));
}

// The player's words that make one move by pointing and confirming.
inline std::vector<std::string> MoveWords(const std::string& move, bool humanRed) {
    return {PointAt(XiangqiGame::Square(move[0], move[1]), humanRed), "confirm",
            PointAt(XiangqiGame::Square(move[2], move[3]), humanRed), "confirm"};
}

}  // namespace SorrelDesktop::Testing
