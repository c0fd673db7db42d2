/*
 * Checks how the rules class reads a position text, writes it back and decides which moves are
 * legal. Points are numbered row * 9 + column, from 0 at a0 to 89 at i9, and moves appear either
 * as two such numbers or as a four-character text. The usual path is Load, then a question to
 * Legal, LegalMoves or InCheck. Load accepts positions with facing kings or without a king, so a
 * case can hold just the pieces its rule needs.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "xiangqi/rules/XiangqiGame.h"

namespace SorrelDesktop {
namespace {

// Rows run from 9 down to 0, so Black's lower-case pieces come first, and digits count empty
// points. Position() is compared with this text character by character, so it must end right after
// the side letter, without move counters.
constexpr const char* Start = "rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNR w";

// Loads a position and says whether the side to move may play the move text.
bool CanPlay(const std::string& fen, const std::string& move) {
    // The human side given here does not decide the answer: rows with b to move expect legal black
    // moves as well, so Legal goes by the side field of the text.
    XiangqiGame game(true);
    game.Load(fen);
    // Reads four characters without looking at the length, so move must hold at least four.
    return game.Legal(XiangqiGame::Square(move[0], move[1]), XiangqiGame::Square(move[2], move[3]));
}

TEST(XiangqiBoard, NewGameHasStartingPositionAndFortyFourMoves) {
    XiangqiGame game(true);
    EXPECT_EQ(game.Position(), Start);
    // The sum is chariots 4, horses 4, elephants 4, advisors 2, king 1, cannons 24 and soldiers 5.
    // Each cannon has 11 quiet moves and one capture, of the horse behind the black cannon.
    EXPECT_EQ(game.LegalMoves().size(), 44u);
    EXPECT_TRUE(game.RedTurn);
    EXPECT_FALSE(game.Finished);
    EXPECT_EQ(game.Winner, 0);
    EXPECT_EQ(game.Result, "");
    EXPECT_EQ(game.Board[4], 'K');
    EXPECT_EQ(game.Board[85], 'k');
    EXPECT_EQ(game.Board[19], 'C');
    // The list begins with the position before any move, so it stays one entry longer than Moves.
    EXPECT_EQ(game.Positions(), std::vector<std::string>{Start});
}

TEST(XiangqiBoard, LegalMovesAreOrderedByFromThenTo) {
    XiangqiGame game(true);
    const auto moves = game.LegalMoves();
    // Stops the test here on a wrong count, because the lines below index into the list.
    ASSERT_EQ(moves.size(), 44u);
    // Chariot a0 first: a1, a2; the last mover is the soldier on i3.
    EXPECT_EQ(moves[0], "a0a1");
    EXPECT_EQ(moves[1], "a0a2");
    // The soldier on i3 stands on point 3 * 9 + 8 = 35, the highest number any red piece has at
    // the start.
    EXPECT_EQ(moves.back(), "i3i4");
    for (std::size_t i = 1; i < moves.size(); ++i) {
        // Folds a move into one number that sorts by from and then by to: a0a1 gives 0 * 90 + 9 =
        // 9, a0a2 gives 18. The strict comparison below therefore also fails on a move listed
        // twice.
        const int a = XiangqiGame::Square(moves[i - 1][0], moves[i - 1][1]) * 90 +
                      XiangqiGame::Square(moves[i - 1][2], moves[i - 1][3]);
        const int b = XiangqiGame::Square(moves[i][0], moves[i][1]) * 90 +
                      XiangqiGame::Square(moves[i][2], moves[i][3]);
        EXPECT_LT(a, b) << moves[i - 1] << " before " << moves[i];
    }
}

TEST(XiangqiBoard, CoordinatesAndMoveTexts) {
    EXPECT_EQ(XiangqiGame::Square('e', '0'), 4);
    EXPECT_EQ(XiangqiGame::Square('e', '9'), 85);
    EXPECT_EQ(XiangqiGame::Coordinate(85), "e9");
    EXPECT_EQ(XiangqiGame::Coordinate(0), "a0");
    // 25 is 2 * 9 + 7, column h of row 2, and 22 is 2 * 9 + 4, column e of the same row.
    EXPECT_EQ(XiangqiGame::Move(25, 22), "h2e2");
    EXPECT_TRUE(XiangqiGame::Red('K'));
    EXPECT_FALSE(XiangqiGame::Red('k'));
    // A zero character is not red either, so a false answer alone does not mean that the piece is
    // black.
    EXPECT_FALSE(XiangqiGame::Red('\0'));
    // Only the form is judged, without a board: a0i9 passes although no piece moves that way.
    for (const char* good : {"h2e2", "a0i9"}) {
        EXPECT_TRUE(XiangqiGame::MoveText(good)) << good;
    }
    // Covers wrong lengths, a column just past i, capitals, a letter or the character after 9 in a
    // digit's place, and column and row swapped.
    for (const char* bad : {"", "h2e", "h2e22", "j2e2", "H2E2", "h2ea", "h:e2", "2he2"}) {
        EXPECT_FALSE(XiangqiGame::MoveText(bad)) << bad;
    }
}

TEST(XiangqiBoard, AlternativeLettersLoadAsElephantAndHorse) {
    XiangqiGame game(true);
    // H and E are read as N and B, and Position() writes only N and B. The fields after the side
    // letter are accepted but do not come back in the text.
    game.Load("rheakaehr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RHEAKAEHR w - - 0 1");
    EXPECT_EQ(game.Position(), Start);
}

TEST(XiangqiBoard, BadPositionTextsFailWithTheirMessage) {
    struct Case {
        const char* fen;
        const char* message;
    };
    // The message depends on what fails first. A wrong number of rows gives the FEN message, and a
    // row that does not add up to nine gives the rank message: 44 makes 8, 99 makes 18, an empty
    // row 0. An unknown character, the digit 0 or a piece in a row that is already full gives the
    // piece message, which is why 9k and 99 differ.
    const Case cases[] = {
        {"rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/RNBAKABNR w", "Invalid Xiangqi FEN"},
        {"rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNR/9 w", "Invalid Xiangqi FEN"},
        {"", "Invalid Xiangqi FEN"},
        {"rnbakabn/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNR w", "Invalid rank"},
        {"rnbakabnrr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNR w", "Invalid piece"},
        {"rnbakabnr/44/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNR w", "Invalid rank"},
        {"rnbakabnr/9/1c5c1/p1p1p1p1p/4x4/9/P1P1P1P1P/1C5C1/9/RNBAKABNR w", "Invalid piece"},
        {"rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/09/RNBAKABNR w", "Invalid piece"},
        {"rnbakabnr/99/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNR w", "Invalid rank"},
        {"rnbakabnr/9k/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNR w", "Invalid piece"},
        {"rnbakabnr//1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNR w", "Invalid rank"},
    };
    for (const auto& c : cases) {
        XiangqiGame game(true);
        try {
            game.Load(c.fen);
            // Without this line a text that loads would pass unnoticed, since the check of the
            // message runs only in the handler.
            ADD_FAILURE() << "loaded " << c.fen;
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), c.message) << c.fen;
        }
    }
}

TEST(XiangqiBoard, LongDigitRunsFailWithoutOverflow) {
    XiangqiGame game(true);
    // Added digit by digit the row comes to 900000 columns; read as one number it would fit no
    // integer type. The refusal must still be std::invalid_argument, as any other exception type
    // fails the check.
    const std::string rank(100000, '9');
    EXPECT_THROW(
        game.Load("rnbakabnr/" + rank + "/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNR"),
        std::invalid_argument);
}

TEST(XiangqiBoard, SideFieldChoosesTheMover) {
    struct Case {
        const char* suffix;
        bool redTurn;
    };
    // Red moves when the field is missing or is exactly w. Other values are not refused but give
    // Black the move, even a capital W or a w behind a second space.
    const Case cases[] = {{"", true},    {" w", true},  {" b", false},
                          {" x", false}, {" W", false}, {"  w", false}};
    for (const auto& c : cases) {
        XiangqiGame game(true);
        game.Load(std::string("rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNR") +
                  c.suffix);
        EXPECT_EQ(game.RedTurn, c.redTurn) << "'" << c.suffix << "'";
        // Position() writes only w or b, so an odd field such as x comes back as b.
        EXPECT_EQ(game.Position().back(), c.redTurn ? 'w' : 'b');
    }
}

TEST(XiangqiBoard, LoadResetsTheGame) {
    XiangqiGame game(false);
    bool capture = false;
    bool check = false;
    ASSERT_TRUE(game.Play("h2e2", capture, check));
    // The move fills the histories and the resignation sets Finished, Winner and Result, so each
    // reset checked below has something to clear. The move has to come first, because a finished
    // game refuses moves.
    game.Resign();
    game.Load("3k5/9/9/9/9/9/9/9/9/4K4 b");
    EXPECT_TRUE(game.Moves.empty());
    EXPECT_TRUE(game.Records.empty());
    EXPECT_TRUE(game.Checks().empty());
    EXPECT_TRUE(game.Captures().empty());
    EXPECT_TRUE(game.QuietHistory().empty());
    // The loaded position becomes the new first entry; nothing from the earlier game stays in
    // front of it.
    EXPECT_EQ(game.Positions(), std::vector<std::string>{"3k5/9/9/9/9/9/9/9/9/4K4 b"});
    EXPECT_FALSE(game.Finished);
    EXPECT_EQ(game.Winner, 0);
    EXPECT_EQ(game.Result, "");
    // Load keeps the human side chosen in the constructor.
    EXPECT_FALSE(game.HumanRed);
}

// One row of the movement table: the position, the move tried in it and the expected answer. The
// what text only labels a failure.
struct MoveCase {
    const char* what;
    const char* fen;
    const char* move;
    bool legal;
};

class XiangqiMovement : public ::testing::TestWithParam<MoveCase> {};

// Many rows come in pairs that differ in one piece, so a refusal can be put down to that piece.
// The horse goes b0c2 on an open board, but not with a soldier on b1, the point it has to pass.
TEST_P(XiangqiMovement, FollowsThePieceRule) {
    const auto& c = GetParam();
    EXPECT_EQ(CanPlay(c.fen, c.move), c.legal) << c.what << ": " << c.move;
}

// Unless a case is about them, the kings stand on different files.
const MoveCase MovementCases[] = {
    {"kings may not face on an open file", "4k4/9/9/9/9/9/9/9/9/5K3 w", "f0e0", false},
    {"king steps beside the open file", "4k4/9/9/9/9/9/9/9/9/5K3 w", "f0f1", true},
    {"the only screen between kings may not leave", "4k4/9/9/9/9/9/9/9/4R4/4K4 w", "e1d1", false},
    {"the screen may move along the file", "4k4/9/9/9/9/9/9/9/4R4/4K4 w", "e1e5", true},
    {"king stays in the palace", "5k3/9/9/9/9/9/9/9/9/3K5 w", "d0c0", false},
    {"king steps one point only", "3k5/9/9/9/9/9/9/9/9/5K3 w", "f0f2", false},
    {"king never steps diagonally", "3k5/9/9/9/9/9/9/9/9/5K3 w", "f0e1", false},
    {"advisor steps diagonally in the palace", "3k5/9/9/9/9/9/9/9/9/3AK4 w", "d0e1", true},
    {"advisor never leaves the palace", "3k5/9/9/9/9/9/9/9/9/3AK4 w", "d0c1", false},
    {"advisor never steps straight", "3k5/9/9/9/9/9/9/9/9/3AK4 w", "d0d1", false},
    {"black advisor stays in its palace", "3ka4/9/9/9/9/9/9/9/9/5K3 b", "e9f8", true},
    {"elephant moves two points diagonally", "3k5/9/9/9/9/9/9/9/9/2B2K3 w", "c0e2", true},
    {"elephant eye blocked", "3k5/9/9/9/9/9/9/9/3P5/2B2K3 w", "c0e2", false},
    {"elephant never crosses the river", "3k5/9/9/9/9/2B6/9/9/9/5K3 w", "c4e6", false},
    {"black elephant never crosses the river", "3k5/9/9/9/2b6/9/9/9/9/5K3 b", "c5e3", false},
    {"elephant moves only two and two", "3k5/9/9/9/9/9/9/9/9/2B2K3 w", "c0d1", false},
    {"horse moves two and one", "3k5/9/9/9/9/9/9/9/9/1N3K3 w", "b0c2", true},
    {"horse leg along the column blocked", "3k5/9/9/9/9/9/9/9/1P7/1N3K3 w", "b0c2", false},
    {"horse leg along the row blocked", "3k5/9/9/9/9/9/9/9/9/1NP2K3 w", "b0d1", false},
    {"horse other leg free", "3k5/9/9/9/9/9/9/9/9/1NP2K3 w", "b0a2", true},
    {"chariot slides", "3k5/9/9/9/9/9/9/9/9/R4K3 w", "a0a9", true},
    {"chariot blocked", "3k5/9/9/9/9/9/9/9/P8/R4K3 w", "a0a9", false},
    {"chariot never diagonal", "3k5/9/9/9/9/9/9/9/9/R4K3 w", "a0b1", false},
    {"chariot captures", "3k5/9/9/9/9/9/9/9/p8/R4K3 w", "a0a1", true},
    {"chariot never takes its own", "3k5/9/9/9/9/9/9/9/P8/R4K3 w", "a0a1", false},
    {"cannon captures over one screen", "p2k5/9/9/9/P8/9/9/9/9/C4K3 w", "a0a9", true},
    {"cannon cannot capture without a screen", "p2k5/9/9/9/9/9/9/9/9/C4K3 w", "a0a9", false},
    {"cannon cannot capture over two screens", "p2k5/9/9/P8/P8/9/9/9/9/C4K3 w", "a0a9", false},
    {"cannon cannot move over a screen", "3k5/9/9/9/P8/9/9/9/9/C4K3 w", "a0a8", false},
    {"cannon moves freely to empty points", "3k5/9/9/9/9/9/9/9/9/C4K3 w", "a0a8", true},
    {"soldier steps forward", "3k5/9/9/9/9/9/4P4/9/9/5K3 w", "e3e4", true},
    {"soldier before the river never sideways", "3k5/9/9/9/9/9/4P4/9/9/5K3 w", "e3d3", false},
    {"soldier on row 4 never sideways", "3k5/9/9/9/9/4P4/9/9/9/5K3 w", "e4d4", false},
    {"soldier over the river steps sideways", "3k5/9/9/9/4P4/9/9/9/9/5K3 w", "e5d5", true},
    {"soldier never steps back", "3k5/9/9/9/4P4/9/9/9/9/5K3 w", "e5e4", false},
    {"soldier never diagonal", "3k5/9/9/9/4P4/9/9/9/9/5K3 w", "e5d6", false},
    {"soldier steps one point only", "3k5/9/9/9/9/9/4P4/9/9/5K3 w", "e3e5", false},
    {"black soldier steps down", "3k5/9/9/4p4/9/9/9/9/9/5K3 b", "e6e5", true},
    {"black soldier before the river never sideways", "3k5/9/9/4p4/9/9/9/9/9/5K3 b", "e6d6", false},
    {"black soldier over the river steps sideways", "3k5/9/9/9/9/4p4/9/9/9/5K3 b", "e4f4", true},
    {"the side not to move cannot move", "3k5/9/9/9/9/9/9/9/9/R4K3 b", "a0a9", false},
    {"a move into check is illegal", "3k5/9/9/9/9/9/9/9/9/4K4 w", "e0d0", false},
    {"a pinned piece may not leave the line", "4k4/9/9/9/4r4/9/9/9/4N4/4K4 w", "e1d3", false},
    {"from an empty point", "3k5/9/9/9/9/9/9/9/9/5K3 w", "a0a1", false},
};

// Turns each row into a test of its own, so one failing row does not hide the others. Without it
// the pattern above would have no rows to run on.
INSTANTIATE_TEST_SUITE_P(Pieces, XiangqiMovement, ::testing::ValuesIn(MovementCases));

TEST(XiangqiBoard, SquaresOffTheBoardAreNeverLegal) {
    XiangqiGame game(true);
    EXPECT_FALSE(game.Legal(-1, 4));
    EXPECT_FALSE(game.Legal(90, 4));
    // -9 and 90 lie in column a, one row below and one row above the board, in line with the
    // chariot on a0. The range has to be checked before the board is read, as it holds only points
    // 0 to 89.
    EXPECT_FALSE(game.Legal(0, -9));
    EXPECT_FALSE(game.Legal(0, 90));
    EXPECT_FALSE(game.Legal(0, 0));
}

// Kings on one open file attack each other, whoever is to move. This is also what makes a move
// illegal when it takes the last piece from between them.
TEST(XiangqiBoard, FacingKingsPutBothSidesInCheck) {
    XiangqiGame game(true);
    game.Load("4k4/9/9/9/9/9/9/9/9/4K4 w");
    EXPECT_TRUE(game.InCheck(true));
    EXPECT_TRUE(game.InCheck(false));
    game.Load("3k5/9/9/9/9/9/9/9/9/4K4 w");
    EXPECT_FALSE(game.InCheck(true));
    EXPECT_FALSE(game.InCheck(false));
}

TEST(XiangqiBoard, MissingKingCountsAsCheckWithoutMoves) {
    XiangqiGame game(true);
    game.Load("r8/9/9/9/9/9/9/9/9/4K4 b");
    // Black has a chariot on a9 with open lines but no king. Since a side without a king counts as
    // in check, no chariot move can end that check and the list is empty.
    EXPECT_TRUE(game.InCheck(false));
    EXPECT_TRUE(game.LegalMoves().empty());
}

TEST(XiangqiBoard, LegalLeavesTheBoardAsItWas) {
    XiangqiGame game(true);
    // The horse on e1 shields its king from the chariot on e5, so its jumps fit the piece rule and
    // are refused only because of the king. That takes Legal through its full test of a move, not
    // just the early refusals.
    game.Load("4k4/9/9/9/4r4/9/9/9/4N4/4K4 w");
    const auto before = game.Board;
    for (int to = 0; to < 90; ++to) {
        // Point 13 is e1. The answers are dropped, as only the board afterwards matters.
        game.Legal(13, to);
    }
    game.LegalMoves();
    EXPECT_EQ(game.Board, before);
}

}  // namespace
}  // namespace SorrelDesktop
