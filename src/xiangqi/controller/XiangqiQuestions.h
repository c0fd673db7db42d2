#pragma once

#include <string>

#include "xiangqi/rules/XiangqiGame.h"

namespace SorrelDesktop {

// Answers about the board, so that a player need not walk the cursor over
// all 90 points. Points are named as the cursor names them, from the
// player's own side.
class XiangqiQuestions {
  public:
    // Where each piece of one side stands, by kind:
    // "红方：帅在5，1；车在1，1、9，1；…。"
    static std::string Pieces(const XiangqiGame& game, bool red);
    // Every point of the square's file from the player's back rank forwards,
    // or of its rank from the player's right, runs of empty points counted:
    // "第5路：红帅，5，1；空两格；红兵，5，4；…。"
    static std::string File(const XiangqiGame& game, int square);
    static std::string Rank(const XiangqiGame& game, int square);
    // Which pieces attack the point, and who guards the piece standing there.
    static std::string Attackers(XiangqiGame& game, int square);
    // The legal moves of the player's piece on the square, in notation.
    static std::string Moves(XiangqiGame& game, int square);
    // Each side's last move and the last capture.
    static std::string Last(const XiangqiGame& game);
    // What each side has left, counted by kind.
    static std::string Material(const XiangqiGame& game);
};

}  // namespace SorrelDesktop
