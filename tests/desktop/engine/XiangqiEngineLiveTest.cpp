/*
 * Runs the adapter against the engine installed on this machine, and skips each test when there is
 * none. Requests go through the harness, whose Next polls until an answer comes, and the moves are
 * replayed on a separate XiangqiGame to see that they are legal.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "EngineHarness.h"
#include "xiangqi/rules/XiangqiGame.h"

namespace SorrelDesktop::Desktop {
namespace {

using namespace std::chrono_literals;
using Testing::EngineHarness;

// The default settings name the path, so the tests use the same engine as an adapter with default
// settings.
const std::string Installed = XiangqiEngineSettings{}.Path;

// The move of an answer to `ticket`, or "" when the answer is something else.
std::string MoveOf(const std::string& answer, const std::string& ticket) {
    const std::string prefix = "answer:" + ticket + ":";
    return answer.starts_with(prefix) ? answer.substr(prefix.size()) : "";
}

class XiangqiEngineLive : public ::testing::Test {
  protected:
    void SetUp() override {
        if (access(Installed.c_str(), X_OK) != 0) {
            GTEST_SKIP() << Installed << " is not installed";
        }
    }
};

TEST_F(XiangqiEngineLive, PlaysLegalMovesForEitherSideAtTheLowestLevel) {
    EngineHarness host(Installed);
    XiangqiGame game(true);
    std::string moves;
    // The engine plays both sides for a few plies, each answer checked on our board.
    for (int ply = 0; ply < 6; ++ply) {
        const std::string ticket = std::to_string(ply + 1);
        // Each request carries the whole game so far: after h2e2 and h9g7 the third one reads
        // "3:0:h2e2 h9g7".
        ASSERT_TRUE(host.Engine.Request(ticket + ":0:" + moves));
        const std::string answer = host.Next();
        const std::string move = MoveOf(answer, ticket);
        bool capture = false;
        bool check = false;
        // Stops at the first bad move, since later requests would be built on it.
        ASSERT_TRUE(game.Play(move, capture, check)) << answer;
        moves += (moves.empty() ? "" : " ") + move;
    }
}

TEST_F(XiangqiEngineLive, CancelledLongThinkGivesWayToTheNextRequest) {
    EngineHarness host(Installed);
    host.Engine.Request("1:4:");
    // Level 4 thinks for 5000 ms, so the search is still running when it is cancelled.
    host.Frames(300ms);
    host.Engine.Cancel();
    host.Engine.Request("2:0:h2e2");
    const std::string answer = host.Next();
    XiangqiGame game(true);
    bool capture = false;
    bool check = false;
    ASSERT_TRUE(game.Play("h2e2", capture, check));
    EXPECT_TRUE(game.Play(MoveOf(answer, "2"), capture, check)) << answer;
    // A late answer to ticket 1 would turn up during these frames.
    host.Frames(50ms);
    EXPECT_TRUE(host.Answers.empty());
}

TEST_F(XiangqiEngineLive, AnalysisFindsTheMateFromAPosition) {
    EngineHarness host(Installed);
    // For an analysis the second field is the think time in milliseconds, not a level.
    host.Engine.Analyse("1:300:3k5/9/9/9/9/9/9/9/4R4/4K4 w:");
    EXPECT_EQ(host.Next(), "answer:1:e1d1|mate 1");
    // Black to move once the rook has come to d1: mated.
    host.Engine.Analyse("2:300:3k5/9/9/9/9/9/9/9/4R4/4K4 w:e1d1");
    EXPECT_EQ(host.Next(), "answer:2:terminal|red");
}

}  // namespace
}  // namespace SorrelDesktop::Desktop
