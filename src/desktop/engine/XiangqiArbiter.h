#pragma once

#include <string>

#include "xiangqi/rules/XiangqiGame.h"

namespace SorrelDesktop::Desktop {

// The rulings the engine leaves to its host. Debian's fairy-stockfish stops at
// `bestmove (none)` for mate and stalemate alike, keeps no limit on moves
// without capture and only avoids perpetual check inside its own search, so
// the end of a game is judged here on the replayed game:
//
// - no legal move: the side to move loses, checkmated or stalemated alike;
// - the same position (board and side to move) for the third time: the side
//   that gave check with every one of its moves since the first of those three
//   loses; when both or neither did, the game is drawn;
// - sixty moves each (120 plies) without a capture: drawn.
class XiangqiArbiter {
  public:
    static constexpr int RepetitionCount = 3;
    static constexpr int QuietPlyLimit = 120;

    // "red" or "black" for the winner, "draw", or "" while the game goes on.
    // Not const: the legality test moves pieces for a moment.
    static std::string Ruling(XiangqiGame& game);
};

}  // namespace SorrelDesktop::Desktop
