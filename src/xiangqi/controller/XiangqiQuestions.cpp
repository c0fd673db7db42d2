#include "xiangqi/controller/XiangqiQuestions.h"

#include <algorithm>
#include <array>
#include <vector>

namespace SorrelDesktop {

namespace {

// Kings first, then the strong pieces, the guards and the soldiers.
constexpr std::array<char, 7> Kinds = {'k', 'r', 'n', 'c', 'a', 'b', 'p'};

// The board holds uppercase letters for Red, so 'r' becomes 'R' for Red and stays 'r' for Black.
char Of(char kind, bool red) {
    return red ? static_cast<char>(kind - 'a' + 'A') : kind;
}

// The piece's name without its colour: 帅, 车, 卒, …
std::string Word(char piece) {
    // The colour is one Chinese character, three bytes in UTF-8, so the cut at byte 3 falls
    // between characters.
    return XiangqiGame::Name(piece).substr(3);
}

std::string Side(bool red) {
    return red ? "红方" : "黑方";
}

std::string Joined(const std::vector<std::string>& parts, const std::string& separator) {
    std::string text;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        text += (i > 0 ? separator : "") + parts[i];
    }
    return text;
}

// The player's file (1 to 9 from the right) and rank (1 to 10 from the back).
int FileOf(const XiangqiGame& game, int square) {
    // Files count from the player's right, which is column 8 for Red and column 0 for Black.
    // Square 8 is therefore file 1 for a Red player and file 9 for a Black one.
    return game.HumanRed ? 9 - square % 9 : square % 9 + 1;
}
int RankOf(const XiangqiGame& game, int square) {
    // The player's back rank is rank 1: row 0 for Red, row 9 for Black.
    return game.HumanRed ? square / 9 + 1 : 10 - square / 9;
}

// The square of the player's file and rank.
int SquareOf(const XiangqiGame& game, int file, int rank) {
    // The inverse of FileOf and RankOf; change the three together. File 5, rank 1 is column 4, row
    // 0, square 4 for Red, and column 4, row 9, square 85 for Black.
    const int column = game.HumanRed ? 9 - file : file - 1;
    const int row = game.HumanRed ? rank - 1 : 10 - rank;
    return row * 9 + column;
}

// The squares in order from the player's side: file first, then rank.
std::vector<int> InPlayerOrder(const XiangqiGame& game, std::vector<int> squares) {
    std::sort(squares.begin(), squares.end(), [&game](int a, int b) {
        const int fa = FileOf(game, a);
        const int fb = FileOf(game, b);
        return fa != fb ? fa < fb : RankOf(game, a) < RankOf(game, b);
    });
    return squares;
}

// The count must lie between 1 and 10, as it indexes the table less one. Ten is reached by a file
// without a piece, and callers leave out a run of zero.
std::string Empty(int count) {
    static constexpr std::array<const char*, 10> Counts = {"一", "两", "三", "四", "五",
                                                           "六", "七", "八", "九", "十"};
    return std::string("空") + Counts[static_cast<std::size_t>(count - 1)] + "格";
}

// The points in order, each piece as the cursor names it, empty runs counted.
std::string Line(const XiangqiGame& game, const std::vector<int>& squares) {
    std::vector<std::string> parts;
    int empty = 0;
    for (const int square : squares) {
        if (game.Board[square] == '\0') {
            ++empty;
            continue;
        }
        if (empty > 0) {
            parts.push_back(Empty(empty));
            empty = 0;
        }
        parts.push_back(game.Cell(square));
    }
    // A run that reaches the end of the line has no piece after it to write it out, so it is added
    // here.
    if (empty > 0) {
        parts.push_back(Empty(empty));
    }
    return Joined(parts, "；");
}

std::string Named(const XiangqiGame& game, const std::vector<int>& squares) {
    if (squares.empty()) {
        // An explicit word for none, so that the sentence does not break off after its colon.
        return "没有";
    }
    std::vector<std::string> parts;
    for (const int square : InPlayerOrder(game, squares)) {
        parts.push_back(game.Cell(square));
    }
    return Joined(parts, "、");
}

}  // namespace

std::string XiangqiQuestions::Pieces(const XiangqiGame& game, bool red) {
    std::vector<std::string> kinds;
    for (const char kind : Kinds) {
        const char piece = Of(kind, red);
        std::vector<int> squares;
        for (int square = 0; square < 90; ++square) {
            if (game.Board[square] == piece) {
                squares.push_back(square);
            }
        }
        if (squares.empty()) {
            // A kind that is wholly captured is left out, not read with an empty list of points.
            continue;
        }
        std::vector<std::string> points;
        for (const int square : InPlayerOrder(game, squares)) {
            points.push_back(game.SpokenPosition(square));
        }
        kinds.push_back(Word(piece) + "在" + Joined(points, "、"));
    }
    return Side(red) + "：" + Joined(kinds, "；") + "。";
}

std::string XiangqiQuestions::File(const XiangqiGame& game, int square) {
    const int file = FileOf(game, square);
    std::vector<int> squares;
    for (int rank = 1; rank <= 10; ++rank) {
        // The walk goes by the player's ranks, not by rising square index: for a Black player on
        // file 5 it runs 85, 76, 67 and so on down to 4.
        squares.push_back(SquareOf(game, file, rank));
    }
    return "第" + std::to_string(file) + "路：" + Line(game, squares) + "。";
}

std::string XiangqiQuestions::Rank(const XiangqiGame& game, int square) {
    const int rank = RankOf(game, square);
    std::vector<int> squares;
    for (int file = 1; file <= 9; ++file) {
        squares.push_back(SquareOf(game, file, rank));
    }
    return "第" + std::to_string(rank) + "排：" + Line(game, squares) + "。";
}

std::string XiangqiQuestions::Attackers(XiangqiGame& game, int square) {
    const char piece = game.Board[square];
    std::string text = game.Cell(square) + "；";
    // On an empty point both colours are named as attackers. On an occupied one the other colour
    // attacks and the piece's own colour guards. A piece pinned to its king is still listed, since
    // the rules test here how pieces move, not whether the move is legal.
    if (piece == '\0') {
        return text + "红方攻击：" + Named(game, game.Attackers(square, true)) + "；黑方攻击：" +
               Named(game, game.Attackers(square, false)) + "。";
    }
    const bool red = XiangqiGame::Red(piece);
    return text + Side(!red) + "攻击：" + Named(game, game.Attackers(square, !red)) + "；" +
           Side(red) + "保护：" + Named(game, game.Attackers(square, red)) + "。";
}

std::string XiangqiQuestions::Moves(XiangqiGame& game, int square) {
    const char piece = game.Board[square];
    if (piece == '\0' || XiangqiGame::Red(piece) != game.HumanRed) {
        return "光标处不是你的棋子。";
    }
    // Asked on the computer's turn too: the player's side is put to move.
    XiangqiGame mine = game;
    // Legal refuses a piece whose colour is not to move. Setting the turn on a copy gets past that
    // and leaves the real game's turn alone.
    mine.RedTurn = game.HumanRed;
    std::vector<int> targets;
    for (int to = 0; to < 90; ++to) {
        if (mine.Legal(square, to)) {
            targets.push_back(to);
        }
    }
    if (targets.empty()) {
        return "没有可走的步。";
    }
    // Nearest rank first, then file from the right. This differs from InPlayerOrder, which puts
    // the file first.
    std::sort(targets.begin(), targets.end(), [&game](int a, int b) {
        const int ra = RankOf(game, a);
        const int rb = RankOf(game, b);
        return ra != rb ? ra < rb : FileOf(game, a) < FileOf(game, b);
    });
    std::vector<std::string> moves;
    for (const int to : targets) {
        moves.push_back(game.Notation(square, to));
    }
    return Joined(moves, "，") + "。";
}

std::string XiangqiQuestions::Last(const XiangqiGame& game) {
    const auto& records = game.Records;
    if (records.empty()) {
        return "本局还没有走棋记录";
    }
    // "你，红方炮二平五" is told as "你上一步：红方炮二平五".
    const auto told = [](const std::string& record) {
        // The full-width comma is three bytes long, hence the + 3. In the example it sits at byte
        // 3, after 你, and the move begins at byte 6.
        const auto comma = record.find("，");
        return record.substr(0, comma) + "上一步：" + record.substr(comma + 3);
    };
    // The latest move comes first, then the one before it, which is missing when just one move has
    // been played.
    std::string text = told(records.back());
    if (records.size() >= 2) {
        text += "；" + told(records[records.size() - 2]);
    }
    const auto& captures = game.Captures();
    // Goes back from the newest move. The test comes before the decrement, so k runs from size - 1
    // down to 0 without wrapping, and an empty list is skipped. captures[k] is read as the piece
    // taken by records[k], so the two lists must stay in step.
    for (std::size_t k = captures.size(); k-- > 0;) {
        if (captures[k] != '\0') {
            return text + "；最近吃子：" + records[k] + "。";
        }
    }
    return text + "；还没有吃子。";
}

std::string XiangqiQuestions::Material(const XiangqiGame& game) {
    std::vector<std::string> sides;
    for (const bool red : {true, false}) {
        std::vector<std::string> counts;
        for (const char kind : Kinds) {
            const char piece = Of(kind, red);
            // The king is not counted; it is named when the side has nothing else left, as in
            // "红方：只剩帅".
            if (kind == 'k') {
                continue;
            }
            const auto count = std::count(game.Board.begin(), game.Board.end(), piece);
            if (count > 0) {
                counts.push_back(Word(piece) + std::to_string(count));
            }
        }
        sides.push_back(Side(red) + "：" +
                        (counts.empty() ? "只剩" + Word(Of('k', red)) : Joined(counts, "、")));
    }
    return Joined(sides, "；") + "。";
}

}  // namespace SorrelDesktop
