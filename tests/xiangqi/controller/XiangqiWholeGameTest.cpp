/*
 * Plays whole games through the controller up to checkmate, with a second game object as the
 * reference. Each turn a seeded script picks a move from the reference, the move goes in as the
 * player's input or as the engine's answer, and then both games must agree. After the end the test
 * checks the result, sound, notice and saved texts, and leaves through the end menu.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "ControllerHarness.h"

namespace SorrelDesktop {
namespace {

// The result and final cue are seen from the player's side, so a win by Red is a loss for a player
// who has Black.
struct GameCase {
    std::uint32_t seed;
    bool humanRed;
    const char* result;
    const char* finalCue;
};

class XiangqiWholeGame : public ::testing::TestWithParam<GameCase> {};

// Both sides follow the same seeded script; the player's moves go in through
// pointer browsing and confirm, the computer's through engine answers.
TEST_P(XiangqiWholeGame, PlaysToCheckmate) {
    const auto& c = GetParam();
    ControllerHarness h;
    h.Start(3, c.humanRed);
    XiangqiGame mirror(c.humanRed);
    std::mt19937 random(c.seed);
    std::vector<std::string> played;
    std::string body;
    while (!mirror.Finished) {
        // Stops a script that never reaches mate, which would otherwise loop forever.
        ASSERT_LT(played.size(), 200u);
        const std::string move = ScriptedMove(mirror, random);
        const bool human = mirror.RedTurn == c.humanRed;
        const auto requestsBefore = h.requests.size();
        if (human) {
            EXPECT_FALSE(h.table.Thinking);
            h.PlayerMoves(move);
        } else {
            // Fatal, because an answer makes no sense when no request is waiting.
            ASSERT_TRUE(h.table.Thinking);
            std::string expected;
            for (const auto& m : played) {
                expected += (expected.empty() ? "" : " ") + m;
            }
            // A request holds the ticket, the level passed to Start and all moves so far,
            // separated by spaces.
            EXPECT_EQ(h.requests.back(), h.Ticket() + ":3:" + expected);
            h.Answer(move);
        }
        bool capture = false;
        bool check = false;
        // The reference moves only after the controller, so the script and the turn above were
        // taken from the position before the move.
        ASSERT_TRUE(mirror.Play(move, capture, check)) << move;
        played.push_back(move);
        ASSERT_EQ(h.table.Game->Moves, played);
        EXPECT_EQ(h.table.Game->Records, mirror.Records);
        // Exactly one request follows each of the player's moves, none the computer's.
        EXPECT_EQ(h.requests.size(), requestsBefore + (human && !mirror.Finished ? 1 : 0));
    }
    EXPECT_EQ(h.table.Game->Result, c.result);
    EXPECT_EQ(h.Sounds().back(), c.finalCue);
    EXPECT_TRUE(h.table.MenuOpen);
    EXPECT_FALSE(h.table.Thinking);
    EXPECT_EQ(h.table.Notice, mirror.Records.back() + "。" + c.result + "。已返回象棋菜单");
    std::string lines;
    for (const auto& record : mirror.Records) {
        lines += record + "\n";
    }
    // The final save ends with the bare result, while the one before it still has the player's
    // side in front.
    EXPECT_EQ(h.saved.back(), lines + c.result);
    EXPECT_EQ(h.saved[h.saved.size() - 2],
              lines + (c.humanRed ? "你执红，" : "你执黑，") + c.result);
    // Parked in the end menu: board words only repeat the highlighted item.
    h.log.clear();
    h.SendAll({"resign", "undo"});
    EXPECT_EQ(h.Spoken(), (std::vector<std::string>{"重新选择难度", "重新选择难度"}));
    h.Send("confirm");
    EXPECT_EQ(h.table.Stage, 0);
    EXPECT_FALSE(h.table.Game);
    EXPECT_EQ(h.LastSpoken(), "请选择难度：入门");
}

// Seed 34 is expected to end in a win for Red and seed 6 in one for Black, each played from both
// sides.
INSTANTIATE_TEST_SUITE_P(Scripted, XiangqiWholeGame,
                         ::testing::Values(GameCase{34, true, "将死，你赢了", "win"},
                                           GameCase{6, true, "将死，你输了", "loss"},
                                           GameCase{6, false, "将死，你赢了", "win"},
                                           GameCase{34, false, "将死，你输了", "loss"}));

}  // namespace
}  // namespace SorrelDesktop
