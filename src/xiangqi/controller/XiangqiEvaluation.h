#pragma once

#include <optional>
#include <string>
#include <vector>

namespace SorrelDesktop {

// One answer of the engine's analysis of a position: its best move and what
// the position is worth to the side to move.
struct XiangqiEvaluation {
    // Beyond any count of material: a mate in n moves is worth MateValue − n.
    static constexpr int MateValue = 10000;
    // Half a soldier: smaller differences are the engine's noise.
    static constexpr int Noticeable = 50;
    // A whole soldier: what a review counts as a mistake, above the noise of
    // its short thinks.
    static constexpr int Mistake = 100;

    // Empty when the game is over in that position.
    std::string Move;
    // Hundredths of a soldier for the side to move, or a mate's worth.
    int Value = 0;

    // Reads "move|cp N", "move|mate N" (negative: the side to move is mated)
    // and "terminal|" with "red", "black" or "draw"; absent for anything else.
    static std::optional<XiangqiEvaluation> Read(const std::string& payload, bool redToMove);

    static bool IsMate(int value) { return value > MateValue - 1000 || value < 1000 - MateValue; }
    // The position in words seen from neither side: "均势", "红方稍优", "黑方大优", "红方有杀棋".
    std::string Judgement(bool redToMove) const;
    // What a move worth `played` gives away against one worth `best`, both for
    // the mover: "失分约三个兵", "错过杀棋", "让对方有杀棋"; empty below `least`.
    static std::string Loss(int best, int played, int least = Noticeable);
};

// The moves part of an engine request: the game's moves from its start,
// preceded by the start position and a colon when that is not the opening one.
std::string RequestMoves(const std::string& start, const std::vector<std::string>& moves);

}  // namespace SorrelDesktop
