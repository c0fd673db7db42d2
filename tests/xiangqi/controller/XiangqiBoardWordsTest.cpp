/*
 * Drives games through words, pointer browsing and engine answers, and compares the ordered log of
 * sounds, speech, saved text and cancelled work. Clearing the log before a step limits the next
 * comparison to that step, so extra output or a changed order fails. Squares are numbered file + 9
 * × rank from Red's left corner: b0 is 1, e2 is 22, and e9, the Black king's square, is 85. Spoken
 * coordinates count files from the player's right and ranks from the player's own side.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ControllerHarness.h"

namespace SorrelDesktop {
namespace {

using Log = std::vector<std::string>;

TEST(XiangqiBoardWords, PickingAndPuttingBack) {
    ControllerHarness h;
    h.Start(0, true);
    h.table.Browse(4, 8);  // empty e1
    h.log.clear();
    h.Send("confirm");
    // The extra parentheses keep the macro from splitting the braced list at its comma.
    EXPECT_EQ(h.log, (Log{"sound:illegal", "speak:请选择自己的棋子"}));
    h.table.Browse(4, 0);  // Black's king
    h.log.clear();
    h.Send("confirm");
    EXPECT_EQ(h.log, (Log{"sound:illegal", "speak:请选择自己的棋子"}));
    EXPECT_EQ(h.table.Held, -1);

    h.PointAndConfirm(1);
    EXPECT_EQ(h.table.Held, 1);
    h.log.clear();
    h.Send("confirm");
    EXPECT_EQ(h.log, (Log{"sound:selectChess", "speak:已放回原位，红马，8，1"}));
    EXPECT_EQ(h.table.Held, -1);

    for (const char* putBack : {"cancel", "escape"}) {
        h.PointAndConfirm(1);
        // Moving the cursor away first shows that putting back returns it to the piece's square.
        h.table.Browse(0, 0);
        h.log.clear();
        h.Send(putBack);
        EXPECT_EQ(h.log, (Log{"sound:selectChess", "speak:已放回原位，红马，8，1"})) << putBack;
        EXPECT_EQ(h.table.Cursor, 1);
        EXPECT_FALSE(h.table.MenuOpen);
    }
    h.log.clear();
    h.Send("cancel");
    EXPECT_TRUE(h.log.empty());
}

TEST(XiangqiBoardWords, IllegalDropKeepsThePieceHeld) {
    for (const bool android : {false, true}) {
        ControllerHarness h(android);
        h.Start(0, true);
        h.PointAndConfirm(1);
        h.log.clear();
        h.PointAndConfirm(28);  // b3, not a horse's step
        EXPECT_EQ(h.log,
                  (Log{"speak:空位，8，4", "sound:illegal",
                       android ? "speak:不能这样走，请重新选择落点，或双指长按打开菜单并放回棋子。"
                               : "speak:不能这样走，请重新选择落点，或按Esc放回"}));
        EXPECT_EQ(h.table.Held, 1);
        EXPECT_TRUE(h.table.Game->Moves.empty());
        EXPECT_TRUE(h.requests.empty());
        h.log.clear();
        // With a piece in hand, read adds that piece and the square it came from.
        h.Send("read");
        EXPECT_EQ(h.log, Log{"speak:空位，8，4，手中拿着红马，8，1"});
    }
}

TEST(XiangqiBoardWords, StatusReadAndRecordSteps) {
    ControllerHarness h;
    h.Start(0, true);
    h.SendAll({"status", "read", "previous", "next"});
    EXPECT_EQ(h.Spoken(), (Log{"你执红，红方行动，轮到你", "红帅，5，1", "本局还没有走棋记录",
                               "本局还没有走棋记录"}));
    h.PlayerMoves("h2e2");
    h.Answer("h9g7");
    h.PlayerMoves("b0c2");
    h.log.clear();
    // With no record chosen yet, previous begins at the newest move. At either end a further step
    // repeats the same move, as the third previous in a row does on the first move.
    h.SendAll({"previous", "next", "previous", "previous", "previous", "next", "next", "next"});
    EXPECT_EQ(h.Spoken(), (Log{"你，红方马八进七", "你，红方马八进七", "电脑，黑方马8进7",
                               "你，红方炮二平五", "你，红方炮二平五", "电脑，黑方马8进7",
                               "你，红方马八进七", "你，红方马八进七"}));
    // A new move clears the reading position, so next begins at the first move. Had it stayed on
    // the third, next would read the fourth.
    h.Answer("b9c7");
    h.log.clear();
    h.Send("next");
    EXPECT_EQ(h.Spoken(), Log{"你，红方炮二平五"});
}

TEST(XiangqiBoardWords, UndoAfterTheReply) {
    ControllerHarness h;
    h.Start(0, true);
    h.PlayerMoves("h2e2");
    h.Answer("h9g7");
    h.PlayerMoves("e2e6");
    h.Answer("g7e6");
    h.table.Browse(0, 0);
    h.log.clear();
    h.Send("undo");
    EXPECT_EQ(h.log, (Log{"cancel", "stop",
                          "persist:你，红方炮二平五\n电脑，黑方马8进7\n你执红，红方行动，轮到你",
                          "speak:已悔棋，你执红，红方行动，轮到你"}));
    // The reply and the player's own move are both taken back. The cursor goes to e2, where the
    // withdrawn cannon move began, and e6 (58) holds Black's soldier again.
    EXPECT_EQ(h.table.Cursor, 22);
    EXPECT_EQ(h.table.Game->Board[58], 'p');
    EXPECT_EQ(h.table.Game->Board[22], 'C');
    EXPECT_EQ(h.table.RecordIndex, -1);
    EXPECT_EQ(h.requests.size(), 2u);
    // The player's next move asks with the shortened move list.
    h.PlayerMoves("b0c2");
    EXPECT_EQ(h.MovesRequested(), "h2e2 h9g7 b0c2");
}

TEST(XiangqiBoardWords, UndoOnlyWhatThePlayerCanTakeBack) {
    ControllerHarness red;
    red.Start(0, true);
    red.Send("undo");
    EXPECT_EQ(red.log, Log{"speak:还没有可撤销的走棋"});

    ControllerHarness black;
    black.Start(0, false);
    // The engine's opening move is not the player's to take back, so undo refuses and the list
    // keeps its one move.
    black.Answer("h2e2");
    black.log.clear();
    black.Send("undo");
    EXPECT_EQ(black.log, Log{"speak:还没有可撤销的走棋"});
    EXPECT_EQ(black.table.Game->Moves.size(), 1u);
}

TEST(XiangqiBoardWords, ResignAsksOnceThenEndsTheGame) {
    ControllerHarness h;
    h.Start(0, true);
    h.PlayerMoves("h2e2");
    h.log.clear();
    h.Send("resign");
    EXPECT_EQ(h.log, Log{"speak:确定认输吗？回车确认，Esc取消。"});
    // Asking the question leaves the engine's search running; it is cancelled when the player
    // confirms.
    EXPECT_TRUE(h.table.Thinking);
    h.log.clear();
    h.Send("confirm");
    EXPECT_EQ(h.log,
              (Log{"cancel", "cancel", "sound:loss", "persist:你，红方炮二平五\n你已认输，你输了",
                   "narrate:你已认输，你输了。已返回象棋菜单"}));
    EXPECT_TRUE(h.table.MenuOpen);
    // Red resigned, so -1 marks a win for Black.
    EXPECT_EQ(h.table.Game->Winner, -1);
    EXPECT_FALSE(h.table.Thinking);
}

TEST(XiangqiBoardWords, AnyOtherAnswerKeepsThePlayerInTheGame) {
    // The question uses up the word that answers it: menu opens nothing, up leaves the cursor on
    // 4, and a second resign does not ask again.
    for (const std::string word : {"escape", "cancel", "menu", "resign", "up"}) {
        ControllerHarness h;
        h.Start(0, true);
        h.Send("resign");
        h.log.clear();
        h.Send(word);
        EXPECT_EQ(h.log, Log{"speak:已取消认输。"}) << word;
        EXPECT_FALSE(h.table.Game->Finished) << word;
        EXPECT_FALSE(h.table.MenuOpen) << word;
        EXPECT_EQ(h.table.Cursor, 4) << word;
        // The next word is an ordinary one again.
        h.log.clear();
        h.Send("confirm");
        EXPECT_EQ(h.LastSpoken(), "拿起红帅，5，1") << word;
    }
}

TEST(XiangqiBoardWords, TheTouchQuestionNamesTheGestures) {
    ControllerHarness h(true);
    h.Start(0, true);
    h.log.clear();
    h.Send("resign");
    EXPECT_EQ(h.log, Log{"speak:确定认输吗？单指双击确认，三指单击取消。"});
}

TEST(XiangqiBoardWords, PointerBrowsingForBlack) {
    ControllerHarness h;
    h.Start(0, false);
    // Columns and rows count from the top left as the player sees the board. For Black the square
    // is 9 × row + 8 − column, so (4, 9) gives 81 + 4 = 85.
    EXPECT_EQ(h.table.At(0, 0), 8);
    EXPECT_EQ(h.table.At(8, 9), 81);
    EXPECT_EQ(h.table.At(4, 9), 85);
    h.log.clear();
    h.table.Browse(4, 9);  // already on the king
    EXPECT_TRUE(h.log.empty());
    h.table.Browse(0, 9);
    EXPECT_EQ(h.log, Log{"speak:黑车，9，1"});
    EXPECT_EQ(h.table.Cursor, 89);
    h.log.clear();
    // Points outside the 9 by 10 board are ignored, and so is pointing while the menu is open.
    h.table.Browse(-1, 0);
    h.table.Browse(0, 10);
    h.table.Browse(9, 0);
    h.Send("menu");
    h.table.Browse(0, 0);
    EXPECT_EQ(h.table.Cursor, 89);

    ControllerHarness setup;
    // Without a game the board is seen from Red's side, and browsing leaves the cursor alone.
    EXPECT_EQ(setup.table.At(0, 0), 81);
    setup.Send("resume");
    setup.table.Browse(0, 0);
    EXPECT_EQ(setup.table.Cursor, 0);
}

TEST(XiangqiBoardWords, NewGameFromTheBoard) {
    ControllerHarness h;
    h.Start(2, true);
    h.PlayerMoves("h2e2");
    h.log.clear();
    h.Send("new");
    // The choice starts over at the first level, although this game was played at level 2.
    EXPECT_EQ(h.log, (Log{"cancel", "stop", "speak:请选择难度：入门"}));
    EXPECT_EQ(h.table.Stage, 0);
    EXPECT_FALSE(h.table.Game);
    EXPECT_FALSE(h.table.Thinking);
}

TEST(XiangqiBoardWords, EngineFailureDoesNotCarryIntoTheNextGame) {
    ControllerHarness h;
    h.Start(0, true);
    h.PlayerMoves("h2e2");
    h.Answer("error 崩溃");
    ASSERT_TRUE(h.table.EngineFailed);
    // The computer moves first in the new game, so the second request shows that the old failure
    // no longer holds the engine back.
    h.SendAll({"new", "confirm", "down", "confirm"});
    EXPECT_FALSE(h.table.EngineFailed);
    EXPECT_EQ(h.requests.size(), 2u);
    EXPECT_EQ(h.MovesRequested(), "");
}

TEST(XiangqiBoardWords, UnknownWordsAreSilent) {
    ControllerHarness h;
    h.Start(0, true);
    // Words must match in case, and retry has no effect unless the engine has failed.
    h.SendAll({"continue", "Confirm", "quiet:1", "", "retry"});
    EXPECT_TRUE(h.log.empty());
}

}  // namespace
}  // namespace SorrelDesktop
