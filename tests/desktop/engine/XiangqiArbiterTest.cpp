#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>

#include "desktop/engine/XiangqiArbiter.h"
#include "xiangqi/rules/XiangqiGame.h"

namespace SorrelDesktop::Desktop {
namespace {

void PlayAll(XiangqiGame& game, const std::string& moves) {
    std::istringstream in(moves);
    for (std::string move; in >> move;) {
        bool capture = false;
        bool check = false;
        ASSERT_TRUE(game.Play(move, capture, check)) << move;
    }
}

// A game that ended by mate on Red's fifteenth ply.
constexpr const char* RedMates =
    "h0g2 h9g7 c0e2 f9e8 h2h4 c9e7 b0d1 g6g5 h4a4 b9c7 a4a9 c7b9 b2b9 e7c9 a9c9";

TEST(XiangqiArbiter, RunningGameHasNoRuling) {
    XiangqiGame game(true);
    EXPECT_EQ(XiangqiArbiter::Ruling(game), "");
    PlayAll(game, "h2e2 h9g7 h0g2");
    EXPECT_EQ(XiangqiArbiter::Ruling(game), "");
}

TEST(XiangqiArbiter, SideWithoutLegalMoveLosesMatedOrStalemated) {
    struct Case {
        const char* Position;
        bool InCheck;
        const char* Winner;
    };
    const Case cases[] = {
        {"R3k4/R8/9/9/9/9/9/9/9/3K5 b", true, "red"},    // chariots on the two back rows
        {"4k4/R8/9/9/9/9/9/9/9/3K1R3 b", false, "red"},  // every step attacked, none a check
        {"3k5/9/9/9/9/9/9/9/r8/r3K4 w", true, "black"},
    };
    for (const auto& [position, inCheck, winner] : cases) {
        XiangqiGame game(true);
        game.Load(position);
        EXPECT_TRUE(game.LegalMoves().empty()) << position;
        EXPECT_EQ(game.InCheck(game.RedTurn), inCheck) << position;
        EXPECT_EQ(XiangqiArbiter::Ruling(game), winner) << position;
    }

    XiangqiGame mated(true);
    PlayAll(mated, RedMates);
    EXPECT_TRUE(mated.Finished);
    EXPECT_EQ(XiangqiArbiter::Ruling(mated), "red");
}

TEST(XiangqiArbiter, PerpetualCheckLosesOnTheThirdRepetition) {
    XiangqiGame game(true);
    game.Load("4k4/9/R8/9/9/9/9/9/9/3K5 w");
    // The chariot checks along the back rows, the king steps between them.
    PlayAll(game, "a7a9 e9e8 a9a8 e8e9 a8a9 e9e8 a9a8 e8e9");
    EXPECT_EQ(XiangqiArbiter::Ruling(game), "");
    PlayAll(game, "a8a9");
    EXPECT_EQ(XiangqiArbiter::Ruling(game), "black");
}

TEST(XiangqiArbiter, RepetitionWithoutPerpetualCheckIsDrawn) {
    XiangqiGame game(true);
    PlayAll(game, "b0c2 b9c7 c2b0 c7b9 b0c2 b9c7 c2b0");
    EXPECT_EQ(XiangqiArbiter::Ruling(game), "");
    PlayAll(game, "c7b9");
    EXPECT_EQ(XiangqiArbiter::Ruling(game), "draw");
}

// Plays the first legal move that neither captures nor checks and leads to a
// position not seen before.
void PlayQuietMove(XiangqiGame& game) {
    for (const auto& move : game.LegalMoves()) {
        if (game.Board[XiangqiGame::Square(move[2], move[3])] != 0) {
            continue;
        }
        XiangqiGame trial = game;
        bool capture = false;
        bool check = false;
        trial.Play(move, capture, check);
        if (check) {
            continue;
        }
        const auto& seen = game.Positions();
        if (std::find(seen.begin(), seen.end(), trial.Position()) == seen.end()) {
            game = trial;
            return;
        }
    }
    FAIL() << "no fresh quiet move";
}

TEST(XiangqiArbiter, SixtyMovesEachWithoutCaptureAreDrawn) {
    // Two kings and two chariots can wander without repeating for long.
    XiangqiGame game(true);
    game.Load("3k4r/9/9/9/9/9/9/9/9/R3K4 w");
    for (int ply = 0; ply < XiangqiArbiter::QuietPlyLimit - 1; ++ply) {
        PlayQuietMove(game);
    }
    ASSERT_FALSE(game.Finished);
    ASSERT_EQ(game.QuietPlies(), 119);
    EXPECT_EQ(XiangqiArbiter::Ruling(game), "");
    PlayQuietMove(game);
    EXPECT_EQ(XiangqiArbiter::Ruling(game), "draw");
}

}  // namespace
}  // namespace SorrelDesktop::Desktop
