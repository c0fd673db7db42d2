#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "xiangqi/rules/XiangqiGame.h"

namespace SorrelDesktop {
namespace {

// The message a position text is refused with, or "" when it is taken.
std::string Refusal(const std::string& position) {
    try {
        XiangqiGame game(true, position);
        return "";
    } catch (const std::invalid_argument& error) {
        return error.what();
    }
}

TEST(XiangqiPosition, OnlyPositionsThatCanBePlayedOutAreTaken) {
    struct Case {
        const char* Position;
        const char* Refusal;
    };
    const Case cases[] = {
        {XiangqiGame::Initial, ""},
        {"3k5/9/9/9/9/9/9/9/4R4/4K4 b", ""},
        // The rules' own messages for text that does not read.
        {"rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9 w", "Invalid Xiangqi FEN"},
        {"3k5/9/9/9/9/9/9/9/4R4/4K3 w", "Invalid rank"},
        {"3k5/9/9/9/9/9/9/9/4X4/4K4 w", "Invalid piece"},
        {"4k4/9/9/9/9/9/9/9/4R4/9 w", "Missing king"},
        {"4k4/4k4/9/9/9/9/9/9/4R4/3K5 w", "Too many pieces of one kind"},
        {"4k4/9/9/9/9/9/9/9/R3R3R/3K5 w", "Too many pieces of one kind"},
        // An advisor off the palace diagonals, an elephant off its points,
        // soldiers behind or beside their start, a king out of the palace.
        {"5k3/9/9/9/9/9/9/9/9/3KA4 w", "Piece on a point it cannot reach"},
        {"5k3/9/9/9/9/9/9/9/4B4/3K5 w", "Piece on a point it cannot reach"},
        {"5k3/9/9/9/9/9/9/P8/9/3K5 w", "Piece on a point it cannot reach"},
        {"5k3/9/9/9/9/9/1P7/9/9/3K5 w", "Piece on a point it cannot reach"},
        {"5k3/9/9/9/9/9/9/9/9/6K2 w", "Piece on a point it cannot reach"},
        // Black soldiers are seen from Black's side.
        {"5k3/9/9/9/1p7/9/9/9/9/3K5 w", "Piece on a point it cannot reach"},
        {"5k3/9/9/9/9/9/1p7/9/9/3K5 w", ""},
        // Kings facing on an open file, and a side mated before it moves.
        {"3k5/9/9/9/9/9/9/9/9/3K5 w", "Side not to move is in check"},
        {"3k5/9/9/9/9/n8/9/N8/C2R5/4K4 b", "Side to move has no legal move"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Refusal(c.Position), c.Refusal) << c.Position;
    }
}

TEST(XiangqiPosition, AGameFromAPositionKeepsItAsItsStart) {
    XiangqiGame game(false, "3k5/9/9/9/9/9/9/9/4R4/4K4 b");
    EXPECT_FALSE(game.RedTurn);
    EXPECT_FALSE(game.HumanRed);
    EXPECT_EQ(game.Status(), "你执黑，黑方行动，轮到你");
    bool capture = false;
    bool check = false;
    ASSERT_TRUE(game.Play("d9d8", capture, check));
    EXPECT_EQ(game.StartPosition(), "3k5/9/9/9/9/9/9/9/4R4/4K4 b");
    EXPECT_EQ(game.Records.back(), "你，黑方将4进1");
}

TEST(XiangqiPosition, AttackersAndDefendersOfAPoint) {
    // Black's horse on e5: the red cannon on e1 (over the soldier) and the red
    // horse on d3 attack it, the black chariot on a5 guards it.
    XiangqiGame game(true, "5k3/9/9/9/r3n4/9/3NP4/9/4C4/3K5 w");
    const std::string before = game.Position();
    const int horse = XiangqiGame::Square('e', '5');
    const int empty = XiangqiGame::Square('e', '4');
    EXPECT_EQ(game.Attackers(horse, true),
              (std::vector<int>{XiangqiGame::Square('e', '1'), XiangqiGame::Square('d', '3')}));
    EXPECT_EQ(game.Attackers(horse, false), (std::vector<int>{XiangqiGame::Square('a', '5')}));
    // An empty point: the soldier steps there, the cannon has its screen.
    EXPECT_EQ(game.Attackers(empty, true),
              (std::vector<int>{XiangqiGame::Square('e', '1'), XiangqiGame::Square('e', '3')}));
    EXPECT_EQ(game.Attackers(empty, false), std::vector<int>{});
    EXPECT_EQ(game.Attackers(90, true), std::vector<int>{});
    EXPECT_EQ(game.Position(), before);
}

}  // namespace
}  // namespace SorrelDesktop
