#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace SorrelDesktop {

// One game of Xiangqi between the player and the computer. Squares are
// row * 9 + column seen from Red's side: row 0 is Red's back rank, column 0
// file "a" on Red's left. Pieces are letters, uppercase for Red; 0 is empty.
class XiangqiGame {
  public:
    static constexpr const char* Initial =
        "rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNR w - - 0 1";

    std::array<char, 90> Board{};
    std::vector<std::string> Moves;
    std::vector<std::string> Records;
    bool RedTurn = true;
    bool HumanRed;
    int Winner = 0;
    bool Finished = false;
    std::string Result;

    explicit XiangqiGame(bool humanRed);
    // A game from a position text that can be played out: both kings, every
    // piece on a point it can reach, the side not to move out of check and
    // the side to move with a move. Throws std::invalid_argument otherwise.
    XiangqiGame(bool humanRed, const std::string& position);

    static bool Red(char p);
    static int Square(char file, char rank);
    static std::string Coordinate(int square);
    static std::string Move(int from, int to);
    static bool MoveText(std::string_view s);
    static std::string Name(char p);

    // Throws std::invalid_argument on bad text; the object is then unusable.
    void Load(const std::string& fen);
    std::string Position() const;

    bool InCheck(bool red) const;
    // Temporarily makes the move on Board to test the mover's king.
    bool Legal(int from, int to);
    std::vector<std::string> LegalMoves();
    // The squares of the pieces of one colour that could take a piece of the
    // other colour standing on `square`; for an empty point or a piece of that
    // colour (its defenders) a stand-in is put there for the test.
    std::vector<int> Attackers(int square, bool red);

    std::string SpokenPosition(int square) const;
    std::string Cell(int square) const;
    std::string Notation(int from, int to) const;
    std::string Status() const;

    bool Play(const std::string& move, bool& capture, bool& check);
    bool ContinuedCheck() const;
    // A ruling of the engine, named by `engine` in the result.
    void ApplyRule(const std::string& outcome, const std::string& engine);
    void Resign();
    bool UndoHumanMove();

    // The history that take-backs and the engine's rulings rest on.
    const std::vector<std::string>& Positions() const { return positions; }
    // The position the game was loaded from.
    const std::string& StartPosition() const { return positions.front(); }
    const std::vector<bool>& Checks() const { return checks; }
    int QuietPlies() const { return quietPlies; }
    const std::vector<char>& Captures() const { return captures; }
    const std::vector<int>& QuietHistory() const { return quietHistory; }

  private:
    std::vector<std::string> positions;
    std::vector<bool> checks;
    int quietPlies = 0;
    std::vector<char> captures;
    std::vector<int> quietHistory;

    static std::string Number(int number, bool red);
    static bool Palace(int x, int y, bool red);
    bool Pseudo(int from, int to) const;
    void CheckPlayable();
    int Between(int a, int b) const;
    char At(int square) const;
    void End(bool red, const std::string& why);
    void Draw(const std::string& why);
};

}  // namespace SorrelDesktop
