/*
 * Checks the built-in endgames: at least ten, no name used twice, and positions with Red to move
 * that the game accepts without throwing.
 */
#include "xiangqi/controller/XiangqiEndgames.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>

#include "xiangqi/rules/XiangqiGame.h"

namespace SorrelDesktop {
namespace {

TEST(XiangqiEndgames, TenOrMoreNamedPositionsRedToMoveThatCanBePlayed) {
    const auto& endgames = XiangqiEndgame::All();
    EXPECT_GE(endgames.size(), 10u);
    std::set<std::string> names;
    for (const auto& endgame : endgames) {
        EXPECT_TRUE(names.insert(endgame.Name).second) << endgame.Name;
        try {
            const XiangqiGame game(true, endgame.Position);
            EXPECT_TRUE(game.RedTurn) << endgame.Name;
            // The game must write the position back as the same text, so an entry has to use the
            // game's own notation.
            EXPECT_EQ(game.Position(), endgame.Position) << endgame.Name;
        } catch (const std::invalid_argument& error) {
            ADD_FAILURE() << endgame.Name << ": " << error.what();
        }
    }
}

}  // namespace
}  // namespace SorrelDesktop
