/*
 * Applies moves to the board, words them in Chinese notation, ends the game and takes moves back.
 * Play writes a move's record while the board still stands as before, then changes board and turn,
 * and last looks for check and for a side without moves. Six lists gain one entry for each move
 * and lose one for each undone, so a change to Play's bookkeeping needs its match in
 * UndoHumanMove. Resign and ApplyRule finish a game through End or Draw.
 */
#include <algorithm>
#include <cstdlib>

#include "xiangqi/rules/XiangqiGame.h"

namespace SorrelDesktop {

namespace {

int Column(int square) {
    return square % 9;
}
int Row(int square) {
    return square / 9;
}

// Column counted from the given side's own right, 1 to 9.
int FileNumber(int square, bool red) {
    return red ? 9 - Column(square) : Column(square) + 1;
}

// Every name starts with the one colour character, three bytes in UTF-8.
std::string PieceWord(char p) {
    return XiangqiGame::Name(p).substr(3);
}

}  // namespace

std::string XiangqiGame::Name(char p) {
    switch (p) {
        case 'K':
            return "红帅";
        case 'A':
            return "红仕";
        case 'B':
            return "红相";
        case 'N':
            return "红马";
        case 'R':
            return "红车";
        case 'C':
            return "红炮";
        case 'P':
            return "红兵";
        case 'k':
            return "黑将";
        case 'a':
            return "黑士";
        case 'b':
            return "黑象";
        case 'n':
            return "黑马";
        case 'r':
            return "黑车";
        case 'c':
            return "黑炮";
        case 'p':
            return "黑卒";
        default:
            return "空位";
    }
}

// Red's numbers are Chinese numerals and Black's are digits: 5 is 五 or 5. A red number outside 1
// to 9 falls back to digits, which keeps the array index in range.
std::string XiangqiGame::Number(int number, bool red) {
    static constexpr std::array<const char*, 9> Numerals = {"一", "二", "三", "四", "五",
                                                            "六", "七", "八", "九"};
    if (red && number >= 1 && number <= 9) {
        return Numerals[number - 1];
    }
    return std::to_string(number);
}

// Counts from the human's seat, columns from the right and rows from the human's own back row.
// Square 0 is 9，1 when the human plays Red and 1，10 when Black.
std::string XiangqiGame::SpokenPosition(int square) const {
    const int column = HumanRed ? 9 - Column(square) : Column(square) + 1;
    const int row = HumanRed ? Row(square) + 1 : 10 - Row(square);
    return std::to_string(column) + "，" + std::to_string(row);
}

std::string XiangqiGame::Cell(int square) const {
    return Name(At(square)) + "，" + SpokenPosition(square);
}

// Reads the piece and its twins from the board, so it has to run before the move is made. A red
// cannon going from square 25 (column 7) to 22 (column 4) gives 炮二平五: file 9 - 7 = 2, level, file
// 9 - 4 = 5.
std::string XiangqiGame::Notation(int from, int to) const {
    const char piece = At(from);
    const bool red = Red(piece);
    const char kind = static_cast<char>(piece | 0x20);
    const int file = FileNumber(from, red);
    std::string prefix = PieceWord(piece) + Number(file, red);

    std::vector<int> same;
    for (int row = 0; row < 10; ++row) {
        const int square = row * 9 + Column(from);
        if (Board[square] == piece) {
            same.push_back(square);
        }
    }
    // Collected from row 0 up, the list has Black's front piece first; Red advances towards higher
    // rows, so its list is reversed to put the front at index 0.
    if (red) {
        std::reverse(same.begin(), same.end());
    }
    if (same.size() >= 2 && (kind == 'r' || kind == 'n' || kind == 'c' || kind == 'p')) {
        const auto position = std::find(same.begin(), same.end(), from) - same.begin();
        std::string word;
        if (position == 0) {
            word = "前";
        } else if (position == static_cast<std::ptrdiff_t>(same.size()) - 1) {
            word = "后";
        } else if (same.size() == 3) {
            word = "中";
        } else {
            word = Number(static_cast<int>(position) + 1, red);
        }
        prefix = word + PieceWord(piece);
        if (kind == 'p') {
            // When a second column also holds two or more soldiers, 前 or 后 alone would fit several
            // of them, so the file is added.
            bool otherFile = false;
            for (int column = 0; column < 9 && !otherFile; ++column) {
                if (column == Column(from)) {
                    continue;
                }
                int count = 0;
                for (int row = 0; row < 10; ++row) {
                    if (Board[row * 9 + column] == piece) {
                        ++count;
                    }
                }
                otherFile = count >= 2;
            }
            if (otherFile) {
                prefix += "（" + Number(file, red) + "路）";
            }
        }
    }

    const int dy = Row(to) - Row(from);
    std::string direction;
    if (dy == 0) {
        direction = "平";
    } else {
        direction = (red ? dy > 0 : dy < 0) ? "进" : "退";
    }
    const bool diagonal = kind == 'n' || kind == 'a' || kind == 'b';
    // Diagonal and level moves end with the destination file, straight ones with the number of
    // rows crossed.
    const int last = diagonal || dy == 0 ? FileNumber(to, red) : std::abs(dy);
    return prefix + direction + Number(last, red);
}

std::string XiangqiGame::Status() const {
    std::string text = std::string("你执") + (HumanRed ? "红" : "黑") + "，";
    if (Finished) {
        return text + Result;
    }
    text += RedTurn ? "红方行动" : "黑方行动";
    text += RedTurn == HumanRed ? "，轮到你" : "，电脑思考中";
    return text;
}

bool XiangqiGame::Play(const std::string& move, bool& capture, bool& check) {
    capture = false;
    check = false;
    if (Finished || !MoveText(move)) {
        return false;
    }
    const int from = Square(move[0], move[1]);
    const int to = Square(move[2], move[3]);
    if (!Legal(from, to)) {
        return false;
    }
    const bool moverRed = RedTurn;
    const char taken = Board[to];
    capture = taken != '\0';
    std::string record = std::string(moverRed == HumanRed ? "你，" : "电脑，") +
                         (moverRed ? "红方" : "黑方") + Notation(from, to);
    if (capture) {
        record += "，吃" + Name(taken);
    }
    // A quiet move stores '\0', and quietPlies is saved before it changes, so UndoHumanMove can
    // put both back without special cases.
    captures.push_back(taken);
    quietHistory.push_back(quietPlies);

    Board[to] = Board[from];
    Board[from] = '\0';
    Moves.push_back(move);
    RedTurn = !RedTurn;
    quietPlies = capture ? 0 : quietPlies + 1;

    // The turn has already passed, so this asks about the opponent's king.
    check = InCheck(RedTurn);
    if (check) {
        record += "，将军";
    }
    checks.push_back(check);
    Records.push_back(std::move(record));
    positions.push_back(Position());

    // A side without a legal move loses whether in check or not; only the wording differs.
    if (LegalMoves().empty()) {
        End(moverRed, check ? "将死" : "困毙");
    }
    return true;
}

// Entries alternate between the sides, so the last and the third from last belong to one player,
// whose two latest moves both gave check.
bool XiangqiGame::ContinuedCheck() const {
    const auto n = checks.size();
    return n >= 3 && checks[n - 1] && checks[n - 3];
}

// The flag names the winner, not the loser.
void XiangqiGame::End(bool red, const std::string& why) {
    Finished = true;
    Winner = red ? 1 : -1;
    Result = why + "，" + (red == HumanRed ? "你赢了" : "你输了");
}

void XiangqiGame::Draw(const std::string& why) {
    Result = why;
    Finished = true;
    Winner = 0;
}

void XiangqiGame::Resign() {
    if (!Finished) {
        End(!HumanRed, "你已认输");
    }
}

// An outcome other than these three leaves the game running, and a finished game keeps its result.
void XiangqiGame::ApplyRule(const std::string& outcome, const std::string& engine) {
    if (Finished) {
        return;
    }
    if (outcome == "red" || outcome == "black") {
        End(outcome == "red", engine + "棋规判定");
    } else if (outcome == "draw") {
        Draw(engine + "棋规判定和棋");
    }
}

bool XiangqiGame::UndoHumanMove() {
    if (Finished) {
        return false;
    }
    // On the human's turn the computer's reply has to go too, so two moves come off, otherwise
    // one; both ways the turn returns to the human. If the computer has opened and nothing
    // followed, two are needed, one exists, and nothing changes.
    const std::size_t count = RedTurn == HumanRed ? 2 : 1;
    if (Moves.size() < count) {
        return false;
    }
    for (std::size_t i = 0; i < count; ++i) {
        const std::string& move = Moves.back();
        const int from = Square(move[0], move[1]);
        const int to = Square(move[2], move[3]);
        Board[from] = Board[to];
        Board[to] = captures.back();
        RedTurn = !RedTurn;
        quietPlies = quietHistory.back();
        captures.pop_back();
        quietHistory.pop_back();
        Moves.pop_back();
        Records.pop_back();
        checks.pop_back();
        positions.pop_back();
    }
    return true;
}

}  // namespace SorrelDesktop
