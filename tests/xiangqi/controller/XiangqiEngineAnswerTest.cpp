/*
 * Checks how answers to a move request are played, refused or turned into the end of a game. An
 * answer reads answer:ticket:payload, where the payload is a move, a move with a ruling, terminal
 * with a ruling, or error with a reason. It counts while the controller is waiting for that very
 * ticket; pausing, opening the menu, undoing or leaving gives the ticket up. A matching ticket
 * with an unusable payload ends the wait and holds the game until the player asks for a retry.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ControllerHarness.h"

namespace SorrelDesktop {
namespace {

using Log = std::vector<std::string>;

// A Red player at level 1 whose first move h2e2 is waiting for the engine.
struct XiangqiEngineWaiting : ::testing::Test {
    // Google Test builds a new fixture for each test, so a ticket used up in one test does not
    // affect the next.
    void SetUp() override {
        h.Start(1, true);
        h.PlayerMoves("h2e2");
        h.log.clear();
    }

    ControllerHarness h;
};

TEST_F(XiangqiEngineWaiting, StaleAndMalformedAnswersChangeNothing) {
    const std::string ticket = h.Ticket();
    const auto stale = std::to_string(std::stoll(ticket) - 1);
    const auto later = std::to_string(std::stoll(ticket) + 1);
    // The ticket must be plain digits and match exactly. std::stoll would accept a plus sign or a
    // leading space, and would throw on the twenty-digit number, which does not fit 64 bits. Here
    // such words are dropped in silence and the wait goes on, as the good answer at the end shows.
    for (const std::string& word : std::vector<std::string>{
             "answer:" + stale + ":h9g7", "answer:" + later + ":h9g7", "answer:" + ticket,
             "answer:h9g7", "answer:", "answer:x" + ticket + ":h9g7", "answer:+" + ticket + ":h9g7",
             "answer: " + ticket + ":h9g7", "answer:" + ticket + "0:h9g7",
             "answer:99999999999999999999:h9g7", "Answer:" + ticket + ":h9g7"}) {
        h.Send(word);
        EXPECT_EQ(h.table.Game->Moves.size(), 1u) << word;
    }
    EXPECT_TRUE(h.log.empty());
    EXPECT_TRUE(h.table.Thinking);
    EXPECT_FALSE(h.table.EngineFailed);
    h.Answer("h9g7");
    EXPECT_EQ(h.table.Game->Moves.size(), 2u);
}

TEST_F(XiangqiEngineWaiting, AnswersWhilePausedOrInTheMenuAreDroppedAndAskedAgain) {
    const std::string first = h.Ticket();
    h.Send("pause");
    EXPECT_EQ(h.log, (Log{"cancel", "stop"}));
    EXPECT_FALSE(h.table.Thinking);
    // The answer is well formed, but the pause has withdrawn its request.
    h.Send("answer:" + first + ":h9g7");
    EXPECT_EQ(h.table.Game->Moves.size(), 1u);
    h.log.clear();
    h.Send("resume");
    ASSERT_EQ(h.requests.size(), 2u);
    EXPECT_EQ(h.log, (Log{"speak:你执红，黑方行动，电脑思考中", "engine:" + h.requests.back()}));
    // The same moves go out under a new ticket, so a late answer to the first request cannot be
    // taken for the second.
    EXPECT_NE(h.Ticket(), first);
    EXPECT_EQ(h.MovesRequested(), "h2e2");

    const std::string second = h.Ticket();
    h.Send("menu");
    h.Send("answer:" + second + ":h9g7");
    EXPECT_EQ(h.table.Game->Moves.size(), 1u);
    // Closing the menu while the computer is to move asks a third time.
    h.Send("menu");
    ASSERT_EQ(h.requests.size(), 3u);
    h.Answer("h9g7");
    EXPECT_EQ(h.table.Game->Moves.size(), 2u);
}

TEST_F(XiangqiEngineWaiting, AnswerWithARuling) {
    h.Answer("h9g7|draw");
    EXPECT_EQ(h.table.Game->Moves.size(), 2u);
    EXPECT_TRUE(h.table.Game->Finished);
    EXPECT_EQ(h.table.Game->Result, "象棋引擎棋规判定和棋");
    // The move is played and narrated before the ruling ends the game. A draw has no sound of its
    // own, so the move's cue is the one heard.
    EXPECT_EQ(h.With("narrate:"),
              (Log{"电脑，黑方马8进7", "象棋引擎棋规判定和棋。已返回象棋菜单"}));
    EXPECT_EQ(h.Sounds(), Log{"move2"});
    EXPECT_TRUE(h.table.MenuOpen);
    EXPECT_EQ(h.table.MenuIndex, 0);
    EXPECT_EQ(h.saved.back(), "你，红方炮二平五\n电脑，黑方马8进7\n象棋引擎棋规判定和棋");
}

TEST_F(XiangqiEngineWaiting, AnswerWithoutARulingKeepsPlaying) {
    // The ruling none is valid too and lets the game go on.
    h.Answer("h9g7|none");
    EXPECT_EQ(h.table.Game->Moves.size(), 2u);
    EXPECT_FALSE(h.table.Game->Finished);
    EXPECT_FALSE(h.table.MenuOpen);
    EXPECT_FALSE(h.table.EngineFailed);
}

TEST_F(XiangqiEngineWaiting, TerminalRulings) {
    struct Case {
        const char* ruling;
        const char* result;
        Log sounds;
    };
    const Case cases[] = {
        {"draw", "象棋引擎棋规判定和棋", {}},
        {"black", "象棋引擎棋规判定，你输了", {"loss"}},
        {"red", "象棋引擎棋规判定，你赢了", {"win"}},
    };
    for (const auto& c : cases) {
        ControllerHarness t;
        t.Start(1, true);
        t.PlayerMoves("h2e2");
        t.log.clear();
        // Terminal brings no move, so the list stays at one. The ruling names the winner's colour:
        // black is a loss for this Red player.
        t.Answer(std::string("terminal|") + c.ruling);
        EXPECT_EQ(t.table.Game->Moves.size(), 1u);
        EXPECT_EQ(t.table.Game->Result, c.result);
        EXPECT_EQ(t.Sounds(), c.sounds) << c.ruling;
        EXPECT_EQ(t.log.back(), std::string("narrate:") + c.result + "。已返回象棋菜单");
        EXPECT_EQ(t.saved.back(), std::string("你，红方炮二平五\n") + c.result);
        EXPECT_TRUE(t.table.MenuOpen);
        EXPECT_EQ(t.table.MenuItems(), XiangqiController::AtTheDesktop(XiangqiController::EndMenu));
    }
}

TEST_F(XiangqiEngineWaiting, UnusableAnswersAskForARetry) {
    struct Case {
        const char* payload;
        const char* reason;
    };
    // Text after error and a space is passed on as it stands, colons and bars included. The other
    // payloads share one fixed reason: a0a1 is no move for Black, a ruling is missing, unknown or
    // doubled, the case is wrong, or a space trails.
    const Case cases[] = {
        {"error 引擎没有响应", "引擎没有响应"},
        {"error a:b|c", "a:b|c"},
        {"a0a1", "返回着法无效。"},
        {"", "返回着法无效。"},
        {"terminal|maybe", "返回着法无效。"},
        {"terminal", "返回着法无效。"},
        {"h9g7|draw|red", "返回着法无效。"},
        {"Error x", "返回着法无效。"},
        {"h9g7 ", "返回着法无效。"},
    };
    for (const auto& c : cases) {
        ControllerHarness t;
        t.Start(1, true);
        t.PlayerMoves("h2e2");
        const auto ticket = t.Ticket();
        t.log.clear();
        t.Answer(c.payload);
        EXPECT_EQ(
            t.log,
            Log{std::string("speak:象棋引擎未能完成本次思考。棋局已保留，回车重试或退格退出。") +
                c.reason})
            << c.payload;
        EXPECT_TRUE(t.table.EngineFailed);
        EXPECT_FALSE(t.table.Thinking);
        EXPECT_EQ(t.table.Game->Moves.size(), 1u);
        // No new request until the player asks.
        t.Send("menu");
        t.Send("menu");
        EXPECT_EQ(t.requests.size(), 1u);
        // After a failure confirm means retry and does not pick up the piece under the cursor.
        t.Send("confirm");
        ASSERT_EQ(t.requests.size(), 2u);
        EXPECT_NE(t.Ticket(), ticket);
        EXPECT_EQ(t.MovesRequested(), "h2e2");
        EXPECT_FALSE(t.table.EngineFailed);
    }
}

TEST(XiangqiEngineAnswer, TouchWordingAndRetryWord) {
    ControllerHarness h(true);
    h.Start(0, true);
    h.PlayerMoves("h2e2");
    h.Answer("error 超时");
    EXPECT_EQ(h.LastSpoken(),
              "皮卡鱼未能完成本次思考。棋局已保留，单指双击重试或返回键返回工具。超时");
    h.Send("retry");
    EXPECT_EQ(h.requests.size(), 2u);
    // The first retry cleared the failure and is waiting for its answer, so the second has nothing
    // to repeat.
    h.Send("retry");
    EXPECT_EQ(h.requests.size(), 2u);
}

TEST_F(XiangqiEngineWaiting, WaitingPlayerIsToldToWait) {
    // The cursor is on Red's own cannon, yet confirm does not pick it up while the computer is to
    // move.
    h.Send("confirm");
    EXPECT_EQ(h.log, Log{"speak:请等待电脑走棋"});
}

TEST_F(XiangqiEngineWaiting, UndoWhileThinkingTakesBackOnlyThePlayersMove) {
    const std::string ticket = h.Ticket();
    h.Send("undo");
    // No reply has been played, so one move comes back. The saved text begins with a line break
    // because the move record is now empty.
    EXPECT_EQ(h.log, (Log{"cancel", "stop", "persist:\n你执红，红方行动，轮到你",
                          "speak:已悔棋，你执红，红方行动，轮到你"}));
    EXPECT_TRUE(h.table.Game->Moves.empty());
    EXPECT_FALSE(h.table.Thinking);
    EXPECT_EQ(h.table.Cursor, 25);
    // Undo gave up the ticket, so the late reply is not played on the restored position.
    h.Send("answer:" + ticket + ":h9g7");
    EXPECT_TRUE(h.table.Game->Moves.empty());
}

TEST(XiangqiEngineAnswer, AnswersAfterExitAreIgnored) {
    ControllerHarness h;
    h.Start(0, true);
    h.PlayerMoves("h2e2");
    const std::string ticket = h.Ticket();
    h.log.clear();
    h.Send("exit");
    EXPECT_EQ(h.log, (Log{"cancel", "stop", "exit"}));
    EXPECT_TRUE(h.table.Closed);
    h.log.clear();
    // After exit even resume is ignored, while the game keeps its one move.
    h.SendAll({"answer:" + ticket + ":h9g7", "resume", "confirm", "menu", "back"});
    EXPECT_TRUE(h.log.empty());
    EXPECT_EQ(h.table.Game->Moves.size(), 1u);
}

}  // namespace
}  // namespace SorrelDesktop
