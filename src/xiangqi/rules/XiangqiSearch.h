#pragma once

#include <random>
#include <string>

#include "xiangqi/rules/XiangqiGame.h"

namespace SorrelDesktop {

// A plain searcher that counts material one or two plies ahead: the yardstick
// a beginner who knows the rules is measured by. It sees a mate it gives on
// the last ply it looks at, nothing deeper; equal moves are chosen at random.
class XiangqiSearch {
  public:
    // Soldiers count 10 on their own half and 20 across the river, advisors
    // and elephants 20, horses 40, cannons 45, chariots 90; kings nothing.
    static int Material(const XiangqiGame& game, bool red);

    // A move for the side to move, which has one; `plies` is 1 or 2.
    static std::string Choose(XiangqiGame& game, int plies, std::mt19937& random);
};

}  // namespace SorrelDesktop
