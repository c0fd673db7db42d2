/*
 * Checks what happens around a move: playing and refusing it, its Chinese notation and spoken
 * record, the end of the game, and undo. Play changes the board and the histories together and
 * reports capture and check through its two flags. Winner is counted by colour, 1 for Red and -1
 * for Black, while Result, Status and Records speak to the human player, so the same win can read
 * as won or lost. Once a game is finished, moves, rulings, resignation and undo leave it as it is.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "xiangqi/rules/XiangqiGame.h"

namespace SorrelDesktop {
namespace {

// Load keeps the human side, so humanRed still holds in the returned game, whichever side the text
// gives the move.
XiangqiGame Loaded(const std::string& fen, bool humanRed = true) {
    XiangqiGame game(humanRed);
    game.Load(fen);
    return game;
}

std::string NotationOf(const XiangqiGame& game, const std::string& move) {
    // Notation reads the pieces where they stand now, so it has to be asked before the move is
    // played.
    return game.Notation(XiangqiGame::Square(move[0], move[1]),
                         XiangqiGame::Square(move[2], move[3]));
}

// Plays moves that must all be legal; returns the check flags they gave.
std::vector<bool> PlayAll(XiangqiGame& game, const std::vector<std::string>& moves) {
    std::vector<bool> checks;
    for (const auto& move : moves) {
        bool capture = false;
        bool check = false;
        // EXPECT is used because the ASSERT macros work only in functions that return nothing. A
        // refused move is therefore reported and the list goes on, with one flag per move in the
        // result.
        EXPECT_TRUE(game.Play(move, capture, check)) << move;
        checks.push_back(check);
    }
    return checks;
}

TEST(XiangqiPlay, FirstMoveOfTheRedPlayer) {
    XiangqiGame game(true);
    // Both flags start as true, so the test sees that Play writes them even when the answer is no.
    bool capture = true;
    bool check = true;
    ASSERT_TRUE(game.Play("h2e2", capture, check));
    EXPECT_FALSE(capture);
    EXPECT_FALSE(check);
    EXPECT_EQ(game.Moves, std::vector<std::string>{"h2e2"});
    // Red's files are counted from Red's right in Chinese numerals: i is 一, h is 二 and e is 五. The
    // record puts the player and the side in front of the notation.
    EXPECT_EQ(game.Records, std::vector<std::string>{"你，红方炮二平五"});
    EXPECT_EQ(game.Status(), "你执红，黑方行动，电脑思考中");
    ASSERT_EQ(game.Positions().size(), 2u);
    EXPECT_EQ(game.Positions()[1], "rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C2C4/9/RNBAKABNR b");
    // Counts the moves since the last capture; a capture sets it back to 0.
    EXPECT_EQ(game.QuietPlies(), 1);
    EXPECT_FALSE(game.RedTurn);
}

TEST(XiangqiPlay, ComputerReplyIsRecordedWithArabicDigits) {
    XiangqiGame game(true);
    PlayAll(game, {"h2e2", "b9c7"});
    // Black counts files from its own right, which is column a, in Arabic digits: b is 2 and c is
    // 3.
    EXPECT_EQ(game.Records[1], "电脑，黑方马2进3");
    EXPECT_EQ(game.Status(), "你执红，红方行动，轮到你");

    // With the human on the other side the notation stays the same; only the words for player and
    // computer change places.
    XiangqiGame black(false);
    PlayAll(black, {"h2e2", "b9c7"});
    EXPECT_EQ(black.Records, (std::vector<std::string>{"电脑，红方炮二平五", "你，黑方马2进3"}));
    EXPECT_EQ(black.Status(), "你执黑，红方行动，电脑思考中");
}

TEST(XiangqiPlay, CaptureAndCheckAreRecorded) {
    auto game = Loaded("3k5/9/9/9/3rP4/9/9/9/9/4K4 b");
    bool capture = false;
    bool check = false;
    // The chariot takes the soldier on e5 and then looks down the empty file at the king on e0.
    // The king can still step to f0, so the game goes on; d0 would face the black king on d9.
    ASSERT_TRUE(game.Play("d5e5", capture, check));
    EXPECT_TRUE(capture);
    EXPECT_TRUE(check);
    EXPECT_EQ(game.Records.back(), "电脑，黑方车4平5，吃红兵，将军");
    EXPECT_EQ(game.QuietPlies(), 0);
    EXPECT_EQ(game.Captures().back(), 'P');
    EXPECT_FALSE(game.Finished);
}

TEST(XiangqiPlay, RefusedMovesChangeNothing) {
    XiangqiGame game(true);
    PlayAll(game, {"h2e2"});
    const XiangqiGame before = game;
    // Covers wrong lengths, capitals, columns off the board, a king step of two points and a red
    // piece on Black's turn. Without its last letter e6e5e would be a legal move, so its length
    // alone must refuse it.
    for (const char* move : {"h2e2x", "", "E2E3", "e9e7", "a0a5", "z1z2", "e6e5e"}) {
        // The flags start as true here as well, because a refused move must clear them too.
        bool capture = true;
        bool check = true;
        EXPECT_FALSE(game.Play(move, capture, check)) << move;
        EXPECT_FALSE(capture);
        EXPECT_FALSE(check);
    }
    EXPECT_EQ(game.Board, before.Board);
    EXPECT_EQ(game.Moves, before.Moves);
    EXPECT_EQ(game.Positions(), before.Positions());

    game.Resign();
    bool capture = false;
    bool check = false;
    // Black could play this move in the position, so only the finished game stands in its way.
    EXPECT_FALSE(game.Play("h9g7", capture, check));
    EXPECT_EQ(game.Moves.size(), 1u);
}

struct NotationCase {
    const char* fen;
    const char* move;
    const char* notation;
};

class XiangqiNotation : public ::testing::TestWithParam<NotationCase> {};

// The last numeral depends on the direction. Straight forward or back it counts steps, as in 车九进二
// for a0a2; sideways or for slanting movers it names the file reached, as in 马八进七 for b0c2.
TEST_P(XiangqiNotation, NamesTheMove) {
    const auto& c = GetParam();
    // When pieces of one kind share a file, a place word stands instead of the file number. If
    // soldiers are doubled on two files the place word is not enough, so the file is added: with
    // pairs on c and e, e6e7 becomes 前兵（五路）进一.
    EXPECT_EQ(NotationOf(Loaded(c.fen), c.move), c.notation) << c.fen << " " << c.move;
}

const NotationCase NotationCases[] = {
    {XiangqiGame::Initial, "h2e2", "炮二平五"},
    {XiangqiGame::Initial, "b0c2", "马八进七"},
    {XiangqiGame::Initial, "c0e2", "相七进五"},
    {XiangqiGame::Initial, "f0e1", "仕四进五"},
    {XiangqiGame::Initial, "a0a2", "车九进二"},
    {XiangqiGame::Initial, "g3g4", "兵三进一"},
    {XiangqiGame::Initial, "b9c7", "马2进3"},
    {XiangqiGame::Initial, "h7e7", "炮8平5"},
    {XiangqiGame::Initial, "i9i7", "车9进2"},
    {XiangqiGame::Initial, "c6c5", "卒3进1"},
    {XiangqiGame::Initial, "d9e8", "士4进5"},
    {"3k5/9/9/9/9/9/9/9/9/4K4 w", "e0e1", "帅五进一"},
    {"3k5/9/9/9/9/9/9/9/4K4/9 w", "e1e0", "帅五退一"},
    {"4k4/9/9/9/9/9/9/9/9/3K5 b", "e9e8", "将5进1"},
    {"3k5/9/9/9/9/9/9/9/4R4/4K4 w", "e1e8", "车五进七"},
    {"3k5/9/9/9/R8/9/9/9/9/4K4 w", "a5a1", "车九退四"},
    {"3k5/9/9/9/9/9/9/4N4/9/4K4 w", "e2d0", "马五退六"},
    // Two chariots on one file: front and rear, file number dropped.
    {"3k5/9/9/9/9/R8/9/9/R8/4K4 w", "a4a5", "前车进一"},
    {"3k5/9/9/9/9/R8/9/9/R8/4K4 w", "a1a2", "后车进一"},
    {"3k5/9/9/9/9/R8/9/9/R8/4K4 w", "a1b1", "后车平八"},
    // Two horses on file 七.
    {"3k5/9/9/9/9/9/2N6/9/2N6/4K4 w", "c3d5", "前马进六"},
    {"3k5/9/9/9/9/9/2N6/9/2N6/4K4 w", "c1d3", "后马进六"},
    {"3k5/9/9/9/9/9/2C6/9/2C6/4K4 w", "c1c2", "后炮进一"},
    // Soldiers: three, four, and a second doubled file.
    {"5k3/9/4P4/4P4/4P4/9/9/9/9/3K5 w", "e7e8", "前兵进一"},
    {"5k3/9/4P4/4P4/4P4/9/9/9/9/3K5 w", "e6d6", "中兵平六"},
    {"5k3/9/4P4/4P4/4P4/9/9/9/9/3K5 w", "e5d5", "后兵平六"},
    {"5k3/4P4/4P4/4P4/4P4/9/9/9/9/3K5 w", "e8e9", "前兵进一"},
    {"5k3/4P4/4P4/4P4/4P4/9/9/9/9/3K5 w", "e7d7", "二兵平六"},
    {"5k3/4P4/4P4/4P4/4P4/9/9/9/9/3K5 w", "e6d6", "三兵平六"},
    {"5k3/4P4/4P4/4P4/4P4/9/9/9/9/3K5 w", "e5f5", "后兵平四"},
    {"5k3/9/9/2P1P4/2P1P4/9/9/9/9/3K5 w", "e6e7", "前兵（五路）进一"},
    {"5k3/9/9/2P1P4/2P1P4/9/9/9/9/3K5 w", "c5b5", "后兵（七路）平八"},
    {"5k3/9/9/2P1P4/4P4/9/9/9/9/3K5 w", "c6c7", "兵七进一"},
    {"5k3/9/9/2P1P4/4P4/9/9/9/9/3K5 w", "e6e7", "前兵进一"},
    // Advisors keep their file number.
    {"5k3/9/9/9/9/9/9/3A5/9/3AK4 w", "d0e1", "仕六进五"},
    {"5k3/9/9/9/9/9/9/3A5/9/3AK4 w", "d2e1", "仕六退五"},
    // Black: front is the lower row.
    {"3k5/9/r8/9/r8/9/9/9/9/4K4 b", "a5a4", "前车进1"},
    {"3k5/9/r8/9/r8/9/9/9/9/4K4 b", "a7a8", "后车退1"},
    {"3k5/9/9/9/9/4p4/4p4/4p4/9/5K3 b", "e2e1", "前卒进1"},
    {"3k5/9/9/9/9/4p4/4p4/4p4/9/5K3 b", "e3d3", "中卒平4"},
    {"3k5/9/9/9/9/4p4/4p4/4p4/4p4/5K3 b", "e2d2", "2卒平4"},
    {"3k5/9/9/9/9/4p4/4p4/4p4/4p4/5K3 b", "e3f3", "3卒平6"},
    {"3k5/9/9/9/9/2p1p4/2p1p4/9/9/5K3 b", "c3c2", "前卒（3路）进1"},
};

// Makes each row its own test, so a wrong name is reported with its position and move.
INSTANTIATE_TEST_SUITE_P(Moves, XiangqiNotation, ::testing::ValuesIn(NotationCases));

TEST(XiangqiPlay, SpokenPositionsCountFromThePlayersSide) {
    XiangqiGame black(false);
    // Both numbers are counted from the player's seat. For Black they are column + 1 and 10 - row,
    // so 89, which is i9, gives 9 and 1. For Red they are 9 - column and row + 1, so 0, which is
    // a0, also gives 9 and 1.
    EXPECT_EQ(black.Cell(89), "黑车，9，1");
    EXPECT_EQ(black.Cell(80), "空位，9，2");
    EXPECT_EQ(black.Cell(4), "红帅，5，10");
    EXPECT_EQ(black.SpokenPosition(0), "1，10");
    XiangqiGame red(true);
    EXPECT_EQ(red.Cell(0), "红车，9，1");
    EXPECT_EQ(red.Cell(85), "黑将，5，10");
    EXPECT_EQ(red.Cell(9), "空位，9，2");
    EXPECT_EQ(red.SpokenPosition(89), "1，10");
}

TEST(XiangqiPlay, CheckmateAndStalemateEndTheGame) {
    struct Case {
        const char* fen;
        bool humanRed;
        const char* move;
        int winner;
        const char* result;
    };
    // The first two rows are one mate seen from both sides: the chariot on b9 gives check and the
    // one on a8 holds the row below. In the third the king is not in check, but d8 is covered, e9
    // would face the other king and c9 is outside the palace. A side without a move loses here; it
    // is not a draw.
    const Case cases[] = {
        {"3k5/R8/9/9/9/9/9/9/9/1R3K3 w", true, "b0b9", 1, "将死，你赢了"},
        {"3k5/R8/9/9/9/9/9/9/9/1R3K3 w", false, "b0b9", 1, "将死，你输了"},
        {"3k5/9/9/9/9/9/9/9/9/R3K4 w", true, "a0a8", 1, "困毙，你赢了"},
        {"r3k4/9/9/9/9/9/9/9/9/3K5 b", true, "a9a1", -1, "困毙，你输了"},
    };
    for (const auto& c : cases) {
        auto game = Loaded(c.fen, c.humanRed);
        bool capture = false;
        bool check = false;
        ASSERT_TRUE(game.Play(c.move, capture, check)) << c.fen;
        EXPECT_TRUE(game.Finished) << c.fen;
        EXPECT_EQ(game.Winner, c.winner) << c.fen;
        EXPECT_EQ(game.Result, c.result) << c.fen;
        // After the end, Status puts the result where the turn was.
        EXPECT_EQ(game.Status(), std::string(c.humanRed ? "你执红，" : "你执黑，") + c.result);
        EXPECT_FALSE(game.UndoHumanMove());
    }
}

TEST(XiangqiPlay, ResignationGivesTheComputerTheGame) {
    XiangqiGame red(true);
    red.Resign();
    EXPECT_TRUE(red.Finished);
    EXPECT_EQ(red.Winner, -1);
    EXPECT_EQ(red.Result, "你已认输，你输了");
    // The first ending stands: neither a later ruling nor a second resignation changes winner or
    // text.
    red.ApplyRule("red", "皮卡鱼");
    red.Resign();
    EXPECT_EQ(red.Winner, -1);
    EXPECT_EQ(red.Result, "你已认输，你输了");

    XiangqiGame black(false);
    black.Resign();
    EXPECT_EQ(black.Winner, 1);
    EXPECT_EQ(black.Status(), "你执黑，你已认输，你输了");
}

TEST(XiangqiPlay, EngineRulings) {
    struct Case {
        const char* outcome;
        bool humanRed;
        bool finished;
        int winner;
        const char* result;
    };
    // Only the exact lower-case words draw, red and black end the game; other texts, even Draw,
    // leave it running. Winner is 0 both for a draw and for a running game, so Finished has to
    // tell them apart. The second argument of ApplyRule opens the result text.
    const Case cases[] = {
        {"draw", true, true, 0, "皮卡鱼棋规判定和棋"},
        {"red", true, true, 1, "皮卡鱼棋规判定，你赢了"},
        {"black", true, true, -1, "皮卡鱼棋规判定，你输了"},
        {"red", false, true, 1, "皮卡鱼棋规判定，你输了"},
        {"none", true, false, 0, ""},
        {"", true, false, 0, ""},
        {"Draw", true, false, 0, ""},
    };
    for (const auto& c : cases) {
        XiangqiGame game(c.humanRed);
        game.ApplyRule(c.outcome, "皮卡鱼");
        EXPECT_EQ(game.Finished, c.finished) << c.outcome;
        EXPECT_EQ(game.Winner, c.winner) << c.outcome;
        EXPECT_EQ(game.Result, c.result) << c.outcome;
    }
    XiangqiGame drawn(true);
    drawn.ApplyRule("draw", "皮卡鱼");
    drawn.ApplyRule("black", "皮卡鱼");
    EXPECT_EQ(drawn.Winner, 0);
    EXPECT_EQ(drawn.Status(), "你执红，皮卡鱼棋规判定和棋");
}

// Two checks in a row in the list are not enough, because the sides take turns: the last flag has
// to be compared with the one two places before it. Flags true, false, true count as continued;
// true, true do not, since each side gave one of them.
TEST(XiangqiPlay, ContinuedCheckNeedsTheSameSidesLastTwoMoves) {
    struct Case {
        const char* fen;
        std::vector<std::string> moves;
        std::vector<bool> checks;
        bool continued;
    };
    // The first position: a horse check answered by a king step that uncovers a cannon.
    const Case cases[] = {
        {"4c4/4k4/9/9/4P4/2N6/9/9/9/4K4 w", {"c4d6", "e8f8"}, {true, true}, false},
        {"4c4/4k4/9/9/4P4/2N6/9/9/9/4K4 w", {"c4d6", "e8f8", "e5d5"}, {true, true, false}, false},
        {"4k4/9/R8/9/9/9/9/9/9/3K5 w", {"a7a9", "e9e8", "a9a8"}, {true, false, true}, true},
        {"4k4/9/R8/9/9/9/9/9/9/3K5 w", {"d0d1", "e9e8", "a7a8"}, {false, false, true}, false},
    };
    for (const auto& c : cases) {
        auto game = Loaded(c.fen);
        // The flags are compared first, so a wrong check flag shows up here and not only as a
        // wrong answer below.
        EXPECT_EQ(PlayAll(game, c.moves), c.checks) << c.fen;
        EXPECT_EQ(game.ContinuedCheck(), c.continued) << c.fen;
    }
}

TEST(XiangqiPlay, UndoTakesBackThePlayersMoveAndTheReply) {
    XiangqiGame red(true);
    EXPECT_FALSE(red.UndoHumanMove());
    const XiangqiGame start = red;
    // The reply has not come yet, so only the player's own move is taken back.
    PlayAll(red, {"h2e2"});
    ASSERT_TRUE(red.UndoHumanMove());
    EXPECT_EQ(red.Board, start.Board);
    EXPECT_TRUE(red.RedTurn);
    EXPECT_TRUE(red.Moves.empty());
    EXPECT_EQ(red.Positions(), start.Positions());

    // Three moves leave Black to answer. The first undo removes only e2e6, the second removes the
    // pair before it, and each time Red is to move again.
    PlayAll(red, {"h2e2", "h9g7", "e2e6"});
    ASSERT_TRUE(red.UndoHumanMove());
    EXPECT_EQ(red.Moves, (std::vector<std::string>{"h2e2", "h9g7"}));
    ASSERT_TRUE(red.UndoHumanMove());
    EXPECT_TRUE(red.Moves.empty());
    EXPECT_TRUE(red.RedTurn);
    EXPECT_EQ(red.Board, start.Board);

    // The computer's opening move stays.
    XiangqiGame black(false);
    PlayAll(black, {"h2e2"});
    // The human has not moved yet, so there is nothing of theirs to take back and the call returns
    // false.
    EXPECT_FALSE(black.UndoHumanMove());
    EXPECT_EQ(black.Moves.size(), 1u);
    PlayAll(black, {"h9g7"});
    ASSERT_TRUE(black.UndoHumanMove());
    EXPECT_EQ(black.Moves, std::vector<std::string>{"h2e2"});
    EXPECT_FALSE(black.RedTurn);
}

TEST(XiangqiPlay, UndoRestoresACapturedPiece) {
    XiangqiGame game(true);
    PlayAll(game, {"h2e2", "h9g7"});
    const XiangqiGame before = game;
    bool capture = false;
    bool check = false;
    ASSERT_TRUE(game.Play("e2e6", capture, check));
    ASSERT_TRUE(capture);
    // The horse takes the cannon that has just taken the soldier, so one undo has to bring back
    // two pieces in the right order.
    PlayAll(game, {"g7e6"});
    EXPECT_EQ(game.QuietPlies(), 0);
    ASSERT_TRUE(game.UndoHumanMove());
    EXPECT_EQ(game.Board, before.Board);
    // Point 58 is 6 * 9 + 4, or e6, where the black soldier stood before the cannon took it.
    EXPECT_EQ(game.Board[58], 'p');
    // The captures had set the count to 0, so the earlier 2 cannot be worked out by counting down;
    // it has to come from a kept value.
    EXPECT_EQ(game.QuietPlies(), 2);
    EXPECT_EQ(game.Records, before.Records);
    EXPECT_EQ(game.Captures(), before.Captures());
    EXPECT_EQ(game.Checks(), before.Checks());
    EXPECT_EQ(game.QuietHistory(), before.QuietHistory());
    EXPECT_EQ(game.Positions(), before.Positions());
}

}  // namespace
}  // namespace SorrelDesktop
