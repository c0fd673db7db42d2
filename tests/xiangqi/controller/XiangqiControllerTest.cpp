/*
 * Walks the controller from its first word through setup into play, checking what it says, sounds,
 * saves and asks of the engine. Setup has two steps, level and then first mover, and confirming a
 * side in the second starts the game. A player's move is saved and narrated before the engine is
 * asked, so the request is the last output of the move. Requests have the form ticket:level:moves,
 * with the moves of the game so far separated by spaces.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "ControllerHarness.h"

namespace SorrelDesktop {
namespace {

using Log = std::vector<std::string>;

TEST(XiangqiControllerSetup, IgnoresWordsUntilResumed) {
    ControllerHarness h;
    // Words before the first resume are dropped, help and history included.
    h.SendAll({"confirm", "down", "help", "history"});
    EXPECT_TRUE(h.log.empty());
    EXPECT_EQ(h.table.Stage, 0);
    EXPECT_EQ(h.table.Notice, "入门");
    h.Send("resume");
    EXPECT_EQ(h.log,
              Log{"speak:欢迎来到象棋。方向键选择，回车确认，Esc打开菜单。请选择难度：入门"});
    h.Send("resume");
    EXPECT_EQ(h.log.size(), 1u);
}

TEST(XiangqiControllerSetup, TheGreetingComesOnceAndInTouchWords) {
    ControllerHarness h(true);
    h.Send("resume");
    EXPECT_EQ(h.LastSpoken(),
              "欢迎来到象棋。单指滑动选择，单指双击确认，双指长按打开菜单。请选择难度：入门");
    // Resuming after a pause repeats the current choice instead of the greeting.
    h.SendAll({"down", "pause", "resume"});
    EXPECT_EQ(h.Spoken(), (Log{h.Spoken()[0], "普通", "普通"}));
}

TEST(XiangqiControllerSetup, LevelAndFirstMoverChoices) {
    ControllerHarness h;
    h.Send("resume");
    // The levels wrap: up from the first lands on the last, and down returns. Left and right step
    // like up and down. Cancel has no earlier step to go back to, so it repeats the choice.
    h.SendAll({"up", "down", "down", "right", "left", "cancel", "read", "confirm"});
    EXPECT_EQ(h.Spoken(), (Log{h.Spoken()[0], "最强", "入门", "普通", "困难", "普通", "普通",
                               "普通", "请选择谁先走：你先走"}));
    EXPECT_EQ(h.table.Difficulty, 1);
    EXPECT_EQ(h.table.Stage, 1);
    h.log.clear();
    // Cancel returns to the level chosen before, so Selection is 1 again and does not keep the
    // first mover's index 2.
    h.SendAll({"down", "down", "up", "status", "down", "cancel"});
    EXPECT_EQ(h.Spoken(),
              (Log{"电脑先走", "残局", "电脑先走", "电脑先走", "残局", "请选择难度：普通"}));
    EXPECT_EQ(h.table.Stage, 0);
    EXPECT_EQ(h.table.Selection, 1);
}

TEST(XiangqiControllerSetup, PlayerFirstSetsUpRed) {
    ControllerHarness h;
    h.SendAll({"resume", "confirm"});
    h.log.clear();
    h.Send("confirm");
    EXPECT_EQ(h.log, (Log{"persist:你执红，红方行动，轮到你", "sound:newgame",
                          "speak:你执红，红方行动，轮到你"}));
    ASSERT_TRUE(h.table.Game);
    EXPECT_TRUE(h.table.Game->HumanRed);
    EXPECT_EQ(h.table.Stage, 2);
    // The cursor starts on the player's own king: e0 is 4 for Red, while Black starts on e9, 85.
    EXPECT_EQ(h.table.Cursor, 4);
    EXPECT_EQ(h.table.Held, -1);
    EXPECT_EQ(h.table.RecordIndex, -1);
    EXPECT_FALSE(h.table.Thinking);
}

TEST(XiangqiControllerSetup, ComputerFirstAsksTheEngineAtOnce) {
    ControllerHarness h;
    h.SendAll({"resume", "down", "down", "confirm", "down"});
    h.log.clear();
    h.Send("confirm");
    ASSERT_EQ(h.requests.size(), 1u);
    EXPECT_EQ(h.log, (Log{"persist:你执黑，红方行动，电脑思考中", "sound:newgame",
                          "speak:你执黑，红方行动，电脑思考中", "engine:" + h.requests[0]}));
    // The ticket is followed by level 2 and an empty move list, since the computer opens the game.
    EXPECT_EQ(h.requests[0], h.Ticket() + ":2:");
    EXPECT_FALSE(h.table.Game->HumanRed);
    EXPECT_EQ(h.table.Cursor, 85);
    EXPECT_TRUE(h.table.Thinking);
    EXPECT_EQ(h.table.Notice, "你执黑，红方行动，电脑思考中");
}

TEST(XiangqiControllerPlay, PlayersMoveIsToldStoredAndSentToTheEngine) {
    ControllerHarness h;
    h.Start(0, true);
    // Square 25 is h2 (2 × 9 + 7) and 22 is e2, which makes the move h2e2 in the request.
    h.PointAndConfirm(25);
    EXPECT_EQ(h.log, (Log{"speak:红炮，2，3", "sound:moveChess", "speak:拿起红炮，2，3"}));
    EXPECT_EQ(h.table.Held, 25);
    h.log.clear();
    h.PointAndConfirm(22);
    EXPECT_EQ(h.log, (Log{"speak:空位，5，3", "sound:selectChess", "sound:move",
                          "persist:你，红方炮二平五\n你执红，黑方行动，电脑思考中",
                          "narrate:你，红方炮二平五", "engine:" + h.requests.back()}));
    EXPECT_EQ(h.requests.back(), h.Ticket() + ":0:h2e2");
    EXPECT_EQ(h.table.Held, -1);
    EXPECT_TRUE(h.table.Thinking);

    h.log.clear();
    h.Answer("h9g7");
    EXPECT_EQ(h.log, (Log{"sound:move2",
                          "persist:你，红方炮二平五\n电脑，黑方马8进7\n你执红，红方行动，轮到你",
                          "narrate:电脑，黑方马8进7"}));
    EXPECT_FALSE(h.table.Thinking);
    EXPECT_EQ(h.table.Notice, "电脑，黑方马8进7");

    h.PlayerMoves("b0c2");
    EXPECT_EQ(h.requests.size(), 2u);
    EXPECT_EQ(h.MovesRequested(), "h2e2 h9g7 b0c2");
    EXPECT_EQ(h.requests.back(), h.Ticket() + ":0:h2e2 h9g7 b0c2");
}

TEST(XiangqiControllerPlay, NarrationFallsBackToSpeech) {
    // The second argument takes narration away, so the move has to come through speak.
    ControllerHarness h(false, false);
    h.Start(0, true);
    h.PlayerMoves("h2e2");
    EXPECT_EQ(h.LastSpoken(), "你，红方炮二平五");
}

TEST(XiangqiControllerPlay, CaptureAndCheckCues) {
    ControllerHarness h;
    h.Start(0, true);
    h.PlayerMoves("h2e2");
    h.Answer("h9g7");
    h.log.clear();
    h.PlayerMoves("e2e6");  // takes the centre soldier
    // No check cue follows: a cannon needs one piece between itself and the king, and nothing
    // stands between e6 and e9.
    EXPECT_EQ(h.Sounds(), (Log{"moveChess", "selectChess", "capture", "sayCapture"}));
    h.log.clear();
    h.Answer("g7e6");  // the horse takes the cannon back
    EXPECT_EQ(h.Sounds(), (Log{"capture2", "sayCapture"}));
    EXPECT_EQ(h.With("narrate:"), Log{"电脑，黑方马7进5，吃红炮"});
}

TEST(XiangqiControllerPlay, ChecksAndContinuedChecks) {
    ControllerHarness h;
    h.Start(0, true);
    h.PlayerMoves("h2h5");
    h.Answer("i9i8");
    h.log.clear();
    // On e5 the cannon has the e6 soldier as its one screen before the king, so this is check.
    h.PlayerMoves("h5e5");
    EXPECT_EQ(h.Sounds(), (Log{"moveChess", "selectChess", "move", "check", "sayCheck"}));
    EXPECT_EQ(h.With("narrate:"), Log{"你，红方炮二平五，将军"});
    // The elephant on e7 becomes a second screen and ends the check. Leaving c9 also opens the
    // rank: after b2b9 the advisor on d9 is the one screen before the king. Red's next move thus
    // checks again, and the cue changes to sayContinuedCheck.
    h.Answer("c9e7");
    h.log.clear();
    h.PlayerMoves("b2b9");
    EXPECT_EQ(h.Sounds(), (Log{"moveChess", "selectChess", "capture", "sayCapture", "check",
                               "sayContinuedCheck"}));
    EXPECT_EQ(h.With("narrate:"), Log{"你，红方炮八进七，吃黑马，将军"});
}

TEST(XiangqiControllerPlay, CursorMovesAsThePlayerSeesTheBoard) {
    ControllerHarness red;
    red.Start(0, true);
    red.SendAll({"up", "right", "down", "left", "left", "left", "left", "left"});
    EXPECT_EQ(red.Spoken(), (Log{"空位，5，2", "空位，4，2", "红仕，4，1", "红帅，5，1",
                                 "红仕，6，1", "红相，7，1", "红马，8，1", "红车，9，1"}));
    red.log.clear();
    red.SendAll({"left", "down"});
    EXPECT_EQ(red.Spoken(), (Log{"已到棋盘边缘", "已到棋盘边缘"}));
    EXPECT_EQ(red.table.Cursor, 0);

    ControllerHarness black;
    black.Start(0, false);
    // Black's up leads from e9 to rank 8, and left leads towards the i file, so the walk stops at
    // i8 = 8 × 9 + 8 = 80. Browsing works while the engine is thinking.
    black.SendAll({"up", "right", "left", "left", "left", "left", "left", "left"});
    EXPECT_EQ(black.Spoken(), (Log{"空位，5，2", "空位，4，2", "空位，5，2", "空位，6，2",
                                   "空位，7，2", "空位，8，2", "空位，9，2", "已到棋盘边缘"}));
    EXPECT_EQ(black.table.Cursor, 80);
}

}  // namespace
}  // namespace SorrelDesktop
