/*
 * Picks a move by trying each legal one on the live board and comparing material. Choose makes a
 * move and Score rates it from the mover's side, taking the opponent's most damaging reply when a
 * second ply is asked for. Each trial is undone by scope before the next begins, so the game ends
 * as it started, but another reader would see trial positions meanwhile.
 */
#include "xiangqi/rules/XiangqiSearch.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace SorrelDesktop {

namespace {

// Above any difference of material.
constexpr int Mate = 100000;

int Value(char piece, int square) {
    switch (piece | 0x20) {
        case 'r':
            return 90;
        case 'c':
            return 45;
        case 'n':
            return 40;
        case 'a':
        case 'b':
            return 20;
        case 'p': {
            // Squares 45 and up are rows 5 to 9, Black's half: on square 45 a red soldier counts
            // 20 and a black one 10.
            const bool crossed = XiangqiGame::Red(piece) ? square >= 45 : square < 45;
            return crossed ? 20 : 10;
        }
        default:
            return 0;
    }
}

// A move made straight on the board, without the game's history, and its undoing.
struct Made {
    int From;
    int To;
    char Taken;

    Made(XiangqiGame& game, const std::string& move)
        : From(XiangqiGame::Square(move[0], move[1])),
          To(XiangqiGame::Square(move[2], move[3])),
          Taken(game.Board[To]),
          board(game) {
        game.Board[To] = game.Board[From];
        game.Board[From] = '\0';
        game.RedTurn = !game.RedTurn;
    }
    // Reverses the constructor's steps using the saved Taken, so nested trials have to end in the
    // opposite order to their start, as block scope ensures.
    ~Made() {
        board.Board[From] = board.Board[To];
        board.Board[To] = Taken;
        board.RedTurn = !board.RedTurn;
    }
    Made(const Made&) = delete;
    Made& operator=(const Made&) = delete;

  private:
    XiangqiGame& board;
};

int Balance(const XiangqiGame& game, bool red) {
    return XiangqiSearch::Material(game, red) - XiangqiSearch::Material(game, !red);
}

// The mover's score once its move is on the board and the opponent is to move.
int Score(XiangqiGame& game, bool mover, int pliesLeft) {
    const auto replies = game.LegalMoves();
    if (replies.empty()) {
        // Mate and stalemate both count as a win. A full set with five crossed soldiers totals
        // 530, far below Mate.
        return Mate;
    }
    if (pliesLeft == 0) {
        return Balance(game, mover);
    }
    int worst = std::numeric_limits<int>::max();
    for (const auto& reply : replies) {
        const Made made(game, reply);
        worst = std::min(worst, Balance(game, mover));
    }
    return worst;
}

}  // namespace

int XiangqiSearch::Material(const XiangqiGame& game, bool red) {
    int total = 0;
    for (int square = 0; square < 90; ++square) {
        const char p = game.Board[square];
        if (p != '\0' && XiangqiGame::Red(p) == red) {
            total += Value(p, square);
        }
    }
    return total;
}

std::string XiangqiSearch::Choose(XiangqiGame& game, int plies, std::mt19937& random) {
    const bool mover = game.RedTurn;
    // The lowest start lets the first move into the list. With scores 0, 45, 45 the list is
    // cleared at the first 45 and ends with two moves.
    int best = std::numeric_limits<int>::min();
    std::vector<std::string> equal;
    for (const auto& move : game.LegalMoves()) {
        int score = 0;
        {
            const Made made(game, move);
            score = Score(game, mover, plies - 1);
        }
        if (score > best) {
            best = score;
            equal.clear();
        }
        if (score == best) {
            equal.push_back(move);
        }
    }
    return equal[std::uniform_int_distribution<std::size_t>(0, equal.size() - 1)(random)];
}

}  // namespace SorrelDesktop
