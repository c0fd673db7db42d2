#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "xiangqi/controller/XiangqiEvaluation.h"
#include "xiangqi/rules/XiangqiGame.h"

namespace SorrelDesktop {

// A finished game gone over with the engine: every position from the start
// to the end evaluated in turn, then the player's moves that gave away the
// most, each against the engine's best move there.
class XiangqiReview {
  public:
    static constexpr std::size_t MostMistakes = 10;

    struct Mistake {
        // Index of the move in the game.
        std::size_t Move;
        int Loss;
        // "第12回合，你走马八进七，失分约三个兵；好的是车一平二。"
        std::string Sentence;
    };

    // `moves` are legal from `start`, a position text.
    XiangqiReview(std::string start, std::vector<std::string> moves, bool humanRed);

    std::size_t Moves() const { return moves.size(); }
    const std::string& Move(std::size_t index) const { return moves[index]; }
    // Evaluated so far, from the start position on; the game has Moves() + 1 positions.
    std::size_t Evaluated() const { return evaluations.size(); }
    bool Complete() const { return evaluations.size() == moves.size() + 1; }
    // The moves part of the engine request for the next position to evaluate.
    std::string NextRequest() const;
    bool RedToMove(std::size_t position) const;
    void Add(const XiangqiEvaluation& evaluation);

    // Worst first, ties in the order played; at most MostMistakes.
    std::vector<Mistake> Mistakes() const;

    // The game as it stood before a move, the player to move.
    XiangqiGame Before(std::size_t move) const;
    // The engine request's moves part for the position after trying `tried` there.
    std::string RequestAfter(std::size_t move, const std::string& tried) const;
    const XiangqiEvaluation& Evaluation(std::size_t position) const {
        return evaluations[position];
    }
    // How a move tried in place of `move` compares with the engine's best,
    // from the evaluation of the position it leaves.
    std::string Compare(std::size_t move, const XiangqiEvaluation& after) const;

  private:
    std::string start;
    std::vector<std::string> moves;
    bool humanRed;
    // Each position's side to move and each move's notation, from a replay.
    std::vector<bool> redToMove;
    std::vector<std::string> notations;
    std::vector<XiangqiEvaluation> evaluations;

    // Counted in pairs of moves from the first, whichever side began.
    int Round(std::size_t move) const;
};

}  // namespace SorrelDesktop
