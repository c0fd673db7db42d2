/*
 * Checks the hint word, which asks for an analysis and speaks the suggested move without playing
 * it. Hints and computer moves share the answer:ticket: form, so the ticket decides which request
 * an answer belongs to.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ControllerHarness.h"

namespace SorrelDesktop {
namespace {

using Log = std::vector<std::string>;

// The ticket of the newest analysis request.
std::string AnalysisTicket(const ControllerHarness& h) {
    // With returns the matching log entries without their prefix, so the ticket runs up to the
    // first colon. No request gives an empty string.
    const auto requests = h.With("analyse:");
    return requests.empty() ? "" : requests.back().substr(0, requests.back().find(':'));
}

TEST(XiangqiHint, AHostWithoutAnalysisSaysSoAndTheGameGoesOn) {
    ControllerHarness h;
    h.HostAnalyses = false;
    h.Start(0, true);
    h.Send("hint");
    EXPECT_EQ(h.Spoken(), Log{"暂不支持提示。"});
    h.PlayerMoves("h2e2");
    EXPECT_EQ(h.MovesRequested(), "h2e2");

    // A finished game cannot be reviewed without it either; the end menu stays.
    h.Answer("terminal|black");
    h.log.clear();
    h.SendAll({"down", "down", "down", "confirm"});
    EXPECT_EQ(h.Spoken(), (Log{"本局走棋记录", "历史对战记录", "复盘", "暂不支持复盘。"}));
    EXPECT_FALSE(h.table.ReviewOpen);
    EXPECT_TRUE(h.table.MenuOpen);
}

TEST(XiangqiHint, AnAnswerForAnotherRequestOrAfterTheMoveIsDropped) {
    ControllerHarness h;
    h.Start(0, true);
    h.Send("hint");
    const std::string ticket = AnalysisTicket(h);
    ASSERT_EQ(h.With("analyse:"), Log{ticket + ":1000:"});
    // The player moves before the hint comes: the engine turns to its move.
    h.PlayerMoves("h2e2");
    h.log.clear();
    // The payload is usable, but its ticket gave way to the move request, which must go on
    // waiting.
    h.Send("answer:" + ticket + ":b0c2|cp 10");
    EXPECT_EQ(h.log, Log{});
    EXPECT_TRUE(h.table.Thinking);
}

TEST(XiangqiHint, TheHintWordsForEachJudgement) {
    struct Case {
        const char* Payload;
        const char* Said;
    };
    // Red is to move, so −180 is Black's advantage. An error's own text is spoken after the
    // failure words.
    const Case cases[] = {
        {"b0c2|cp 10", "提示：马八进七。均势。"},
        {"h2e2|cp -180", "提示：炮二平五。黑方占优。"},
        {"h2e2|mate 5", "提示：炮二平五。红方有杀棋。"},
        {"error 象棋引擎没有响应。", "提示失败，象棋引擎没有响应。"},
        {"banana", "提示失败，返回的分析无效。"},
    };
    for (const Case& c : cases) {
        ControllerHarness h;
        h.Start(0, true);
        h.Send("hint");
        h.Send("answer:" + AnalysisTicket(h) + ":" + c.Payload);
        EXPECT_EQ(h.LastSpoken(), c.Said) << c.Payload;
        EXPECT_EQ(h.table.Game->Moves.size(), 0u);
        // A failed hint, unlike a failed move request, does not leave the game waiting for a
        // retry.
        EXPECT_FALSE(h.table.EngineFailed);
    }
}

}  // namespace
}  // namespace SorrelDesktop
