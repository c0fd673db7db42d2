#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>

#include "xiangqi/rules/XiangqiGame.h"
#include "xiangqi/rules/XiangqiSearch.h"

namespace SorrelDesktop {
namespace {

// Rook to d1 mates; the cannon could take a horse instead.
constexpr const char* MateOrHorse = "3k5/9/9/9/9/n8/9/N8/C3R4/4K4 w";
// The soldier on e6 is guarded by the horse beside it.
constexpr const char* GuardedSoldier = "4k4/9/6n2/4p4/9/9/9/4R4/9/3K5 w";

std::set<std::string> Choices(const std::string& position, int plies, int seeds) {
    std::set<std::string> chosen;
    for (int seed = 1; seed <= seeds; ++seed) {
        XiangqiGame game(true, position);
        std::mt19937 random(static_cast<std::mt19937::result_type>(seed));
        chosen.insert(XiangqiSearch::Choose(game, plies, random));
        EXPECT_EQ(game.Position(), XiangqiGame(true, position).Position()) << "board left changed";
    }
    return chosen;
}

TEST(XiangqiSearch, MaterialCountsEveryPieceButTheKing) {
    XiangqiGame game(true);
    EXPECT_EQ(XiangqiSearch::Material(game, true), 480);
    EXPECT_EQ(XiangqiSearch::Material(game, false), 480);
    // A soldier across the river counts double.
    game.Load("4k4/9/4P4/9/9/9/p8/9/9/4K4 w");
    EXPECT_EQ(XiangqiSearch::Material(game, true), 20);
    EXPECT_EQ(XiangqiSearch::Material(game, false), 20);
}

TEST(XiangqiSearch, WhatEachDepthSees) {
    struct Case {
        const char* Position;
        int Plies;
        std::set<std::string> Chosen;
    };
    const Case cases[] = {
        // A mate beats any capture at either depth.
        {MateOrHorse, 1, {"e1d1"}},
        {MateOrHorse, 2, {"e1d1"}},
        // One ply takes the soldier; two plies see the horse take back.
        {GuardedSoldier, 1, {"e2e6"}},
        // From the start one ply takes a horse with either cannon; two plies
        // do it too, as any other move loses a horse to Black's cannons.
        {XiangqiGame::Initial, 1, {"b2b9", "h2h9"}},
        {XiangqiGame::Initial, 2, {"b2b9", "h2h9"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Choices(c.Position, c.Plies, 20), c.Chosen) << c.Position << " " << c.Plies;
    }
}

TEST(XiangqiSearch, TwoPliesLeaveNoMaterialToTake) {
    const std::set<std::string> chosen = Choices(GuardedSoldier, 2, 20);
    EXPECT_GT(chosen.size(), 1u);
    for (const std::string& move : chosen) {
        XiangqiGame game(true, GuardedSoldier);
        bool capture = false;
        bool check = false;
        ASSERT_TRUE(game.Play(move, capture, check));
        std::mt19937 random(7);
        // Whatever the reply, the material stays level.
        const std::string reply = XiangqiSearch::Choose(game, 1, random);
        ASSERT_TRUE(game.Play(reply, capture, check));
        EXPECT_GE(XiangqiSearch::Material(game, true), XiangqiSearch::Material(game, false))
            << move << " " << reply;
    }
}

}  // namespace
}  // namespace SorrelDesktop
