/*
 * Reads and writes position texts and decides which moves the rules allow. A move is tested in two
 * stages: Pseudo looks at how the piece moves and what blocks it, then Legal makes the move on
 * Board and asks InCheck, which uses Pseudo in turn for the enemy pieces. Legal and Attackers
 * alter Board during the test and restore it before they return, so one game must not be used from
 * two threads at once. Load checks the form of a text; CheckPlayable adds whether a game can go on
 * from it.
 */
#include <algorithm>
#include <cstdlib>
#include <stdexcept>

#include "base/Split.h"
#include "xiangqi/rules/XiangqiGame.h"

namespace SorrelDesktop {

namespace {

constexpr std::string_view PieceLetters = "KABNRCPkabnrcp";

int Column(int square) {
    return square % 9;
}
int Row(int square) {
    return square / 9;
}
bool OnBoard(int square) {
    return square >= 0 && square < 90;
}

// Whether a piece of this kind and colour can ever stand on the point: kings
// and advisors keep to the palace, elephants to their seven points, soldiers
// never stand behind their starting rank nor beside it before the river.
bool Reachable(char piece, int square) {
    const bool red = XiangqiGame::Red(piece);
    const int column = Column(square);
    // Rows counted from the piece's own back rank.
    const int row = red ? Row(square) : 9 - Row(square);
    // Setting bit 0x20 turns an ASCII capital into its small letter, so both colours share the
    // cases.
    switch (piece | 0x20) {
        case 'k':
            return column >= 3 && column <= 5 && row <= 2;
        case 'a':
            return (row == 1 && column == 4) ||
                   ((row == 0 || row == 2) && (column == 3 || column == 5));
        case 'b':
            // Columns 2 and 6 on rows 0 and 4, columns 0, 4 and 8 on row 2: seven points in all.
            return (row == 0 || row == 4) ? (column == 2 || column == 6)
                                          : row == 2 && column % 4 == 0;
        case 'p':
            // Rows 3 and 4 are before the river, where a soldier can only go forward and so stays
            // on its starting column, an even one. From row 5 on it can reach any column.
            return row >= 5 || (row >= 3 && column % 2 == 0);
        default:
            return true;
    }
}

// How many of each kind a side starts with; no piece is ever added.
int MostOf(char piece) {
    switch (piece | 0x20) {
        case 'k':
            return 1;
        case 'p':
            return 5;
        default:
            return 2;
    }
}

}  // namespace

XiangqiGame::XiangqiGame(bool humanRed) : HumanRed(humanRed) {
    Load(Initial);
}

XiangqiGame::XiangqiGame(bool humanRed, const std::string& position) : HumanRed(humanRed) {
    Load(position);
    CheckPlayable();
}

void XiangqiGame::CheckPlayable() {
    // Indexed by the letter itself. 128 entries are enough, because Load admits nothing but the
    // ASCII letters in PieceLetters.
    std::array<int, 128> counts{};
    for (int square = 0; square < 90; ++square) {
        const char p = Board[square];
        if (p == '\0') {
            continue;
        }
        if (++counts[static_cast<unsigned char>(p)] > MostOf(p)) {
            throw std::invalid_argument("Too many pieces of one kind");
        }
        if (!Reachable(p, square)) {
            throw std::invalid_argument("Piece on a point it cannot reach");
        }
    }
    // The loop has ruled out a second king; this catches a missing one. It comes before InCheck,
    // which reports a side without a king as in check.
    if (counts['K'] != 1 || counts['k'] != 1) {
        throw std::invalid_argument("Missing king");
    }
    // Covers kings that face each other on an open file as well, since Pseudo lets one take the
    // other.
    if (InCheck(!RedTurn)) {
        throw std::invalid_argument("Side not to move is in check");
    }
    if (LegalMoves().empty()) {
        throw std::invalid_argument("Side to move has no legal move");
    }
}

bool XiangqiGame::Red(char p) {
    return p >= 'A' && p <= 'Z';
}

int XiangqiGame::Square(char file, char rank) {
    // "e0" is 0 * 9 + 4 = 4 and "h2" is 2 * 9 + 7 = 25. Nothing is checked here; MoveText tests
    // the form.
    return (rank - '0') * 9 + (file - 'a');
}

std::string XiangqiGame::Coordinate(int square) {
    return {static_cast<char>('a' + square % 9), static_cast<char>('0' + square / 9)};
}

std::string XiangqiGame::Move(int from, int to) {
    return Coordinate(from) + Coordinate(to);
}

bool XiangqiGame::MoveText(std::string_view s) {
    return s.size() == 4 && s[0] >= 'a' && s[0] <= 'i' && s[1] >= '0' && s[1] <= '9' &&
           s[2] >= 'a' && s[2] <= 'i' && s[3] >= '0' && s[3] <= '9';
}

bool XiangqiGame::Palace(int x, int y, bool red) {
    // Rows are absolute here, not counted from the piece's own side: 0 to 2 for Red, 7 to 9 for
    // Black.
    return x >= 3 && x <= 5 && (red ? y <= 2 : y >= 7);
}

char XiangqiGame::At(int square) const {
    return OnBoard(square) ? Board[square] : '\0';
}

void XiangqiGame::Load(const std::string& fen) {
    // The old game is wiped before the text is parsed, so a text that throws leaves a partly
    // filled board.
    Board.fill('\0');
    Moves.clear();
    Records.clear();
    positions.clear();
    checks.clear();
    captures.clear();
    quietHistory.clear();

    const auto fields = Split(fen, ' ');
    const auto ranks = Split(fields[0], '/');
    if (ranks.size() != 10) {
        throw std::invalid_argument("Invalid Xiangqi FEN");
    }
    for (int i = 0; i < 10; ++i) {
        int b = 0;
        for (char c : ranks[i]) {
            // E and H are other common letters for the elephant and the horse. They are folded
            // into B and N so that the rest of the code meets one letter per kind.
            if (c == 'E') {
                c = 'B';
            } else if (c == 'H') {
                c = 'N';
            } else if (c == 'e') {
                c = 'b';
            } else if (c == 'h') {
                c = 'n';
            }
            if (c >= '1' && c <= '9') {
                // Past 9 the rank is doomed anyway; the cap keeps long digit runs from overflowing.
                b = std::min(b + (c - '0'), 10);
                continue;
            }
            // Stops a tenth piece before it is written into the neighbouring row: in "9p" the
            // column is already 9 when p arrives.
            if (b > 8 || PieceLetters.find(c) == std::string_view::npos) {
                throw std::invalid_argument("Invalid piece");
            }
            // The text begins with Black's back rank, so its first rank goes to row 9 and its last
            // to row 0.
            Board[(9 - i) * 9 + b] = c;
            ++b;
        }
        if (b != 9) {
            throw std::invalid_argument("Invalid rank");
        }
    }
    // A text without a side field means Red to move; any field other than "w" means Black.
    RedTurn = fields.size() < 2 || fields[1] == "w";
    Finished = false;
    quietPlies = 0;
    Winner = 0;
    Result.clear();
    // The first entry is what StartPosition() returns. It is written anew by Position(), so it
    // holds the board and the side to move without the other fields.
    positions.push_back(Position());
}

std::string XiangqiGame::Position() const {
    std::string text;
    for (int row = 9; row >= 0; --row) {
        int empty = 0;
        for (int column = 0; column < 9; ++column) {
            const char p = Board[row * 9 + column];
            // Empty points are counted and written as one digit before the next piece or at the
            // end of the rank. A rank has nine points, so one digit is enough: "1c5c1".
            if (p == '\0') {
                ++empty;
                continue;
            }
            if (empty > 0) {
                text += static_cast<char>('0' + empty);
                empty = 0;
            }
            text += p;
        }
        if (empty > 0) {
            text += static_cast<char>('0' + empty);
        }
        if (row > 0) {
            text += '/';
        }
    }
    text += RedTurn ? " w" : " b";
    return text;
}

int XiangqiGame::Between(int a, int b) const {
    // Both squares must differ and share a row or column, or the steps would never land on b. The
    // ends are not counted, so neighbours give 0.
    const int step = Column(a) == Column(b) ? (b > a ? 9 : -9) : (b > a ? 1 : -1);
    int count = 0;
    for (int s = a + step; s != b; s += step) {
        if (Board[s] != '\0') {
            ++count;
        }
    }
    return count;
}

bool XiangqiGame::Pseudo(int from, int to) const {
    // Refusing from == to also keeps Between from being called with equal squares.
    if (!OnBoard(from) || !OnBoard(to) || from == to) {
        return false;
    }
    const char piece = Board[from];
    if (piece == '\0') {
        return false;
    }
    const bool red = Red(piece);
    const char target = Board[to];
    if (target != '\0' && Red(target) == red) {
        return false;
    }
    const int dx = Column(to) - Column(from);
    const int dy = Row(to) - Row(from);
    const int adx = std::abs(dx);
    const int ady = std::abs(dy);
    switch (piece | 0x20) {
        case 'k':
            if (adx + ady == 1 && Palace(Column(to), Row(to), red)) {
                return true;
            }
            // A king may take the other king along an open file. No such capture is ever played
            // out; the rule makes InCheck see kings that face each other.
            return dx == 0 && (target | 0x20) == 'k' && Between(from, to) == 0;
        case 'a':
            return adx == 1 && ady == 1 && Palace(Column(to), Row(to), red);
        case 'b':
            // The elephant stays on its own side of the river, and the point halfway must be
            // empty: from 2 to 22 that is 2 + 9 + 1 = 12.
            return adx == 2 && ady == 2 && (red ? to < 45 : to >= 45) &&
                   Board[from + (dy / 2) * 9 + dx / 2] == '\0';
        case 'n':
            // The horse is blocked by a piece next to it in the direction of its long step: from 1
            // to 20 it goes two rows up, so square 10 must be empty.
            if (adx == 2 && ady == 1) {
                return Board[from + dx / 2] == '\0';
            }
            if (adx == 1 && ady == 2) {
                return Board[from + (dy / 2) * 9] == '\0';
            }
            return false;
        case 'r':
            return (dx == 0 || dy == 0) && Between(from, to) == 0;
        case 'c':
            if (dx != 0 && dy != 0) {
                return false;
            }
            // A cannon moves over empty points but captures across exactly one piece of either
            // colour.
            return Between(from, to) == (target != '\0' ? 1 : 0);
        case 'p': {
            const int forward = red ? 1 : -1;
            if (dx == 0 && dy == forward) {
                return true;
            }
            // Square 45 is the first point of row 5, just past the river for Red. Sideways steps
            // are allowed from there on, backward ones nowhere.
            const bool crossed = red ? from >= 45 : from < 45;
            return crossed && dy == 0 && adx == 1;
        }
        default:
            return false;
    }
}

bool XiangqiGame::InCheck(bool red) const {
    const char king = red ? 'K' : 'k';
    int square = -1;
    for (int s = 0; s < 90; ++s) {
        if (Board[s] == king) {
            square = s;
            break;
        }
    }
    // A side without a king counts as in check, so Legal refuses all its moves.
    if (square < 0) {
        return true;
    }
    for (int s = 0; s < 90; ++s) {
        const char p = Board[s];
        if (p != '\0' && Red(p) != red && Pseudo(s, square)) {
            return true;
        }
    }
    return false;
}

bool XiangqiGame::Legal(int from, int to) {
    if (!OnBoard(from) || Board[from] == '\0' || Red(Board[from]) != RedTurn || !Pseudo(from, to)) {
        return false;
    }
    const char moving = Board[from];
    const char taken = Board[to];
    // InCheck reads Board, so the move is really made and then taken back. This one test covers
    // pinned pieces, unanswered checks and kings left facing each other.
    Board[to] = moving;
    Board[from] = '\0';
    const bool check = InCheck(RedTurn);
    Board[from] = moving;
    Board[to] = taken;
    return !check;
}

std::vector<int> XiangqiGame::Attackers(int square, bool red) {
    std::vector<int> found;
    if (!OnBoard(square)) {
        return found;
    }
    const char standing = Board[square];
    // Pseudo refuses to take a piece of the mover's own colour, and a cannon needs a target to
    // jump to. A soldier of the other colour therefore stands in on an empty point or in place of
    // a defended piece.
    if (standing == '\0' || Red(standing) == red) {
        Board[square] = red ? 'p' : 'P';
    }
    for (int s = 0; s < 90; ++s) {
        const char p = Board[s];
        if (p != '\0' && Red(p) == red && Pseudo(s, square)) {
            found.push_back(s);
        }
    }
    Board[square] = standing;
    return found;
}

std::vector<std::string> XiangqiGame::LegalMoves() {
    std::vector<std::string> moves;
    for (int from = 0; from < 90; ++from) {
        const char p = Board[from];
        if (p == '\0' || Red(p) != RedTurn) {
            continue;
        }
        for (int to = 0; to < 90; ++to) {
            // Moves come out by rising from square, then rising to square. An empty list means the
            // side to move cannot move.
            if (Legal(from, to)) {
                moves.push_back(Move(from, to));
            }
        }
    }
    return moves;
}

}  // namespace SorrelDesktop
