/*
 * Drives the menus of the game table with command words and checks what comes out. The harness
 * collects effects as text in one log, such as "speak:", "sound:" or "engine:" entries, so a
 * comparison with the whole log also fixes their order. Tests bring the table to a state, clear
 * the log, send the words of interest and then compare. They cover the menu during setup, during a
 * game and after its end, where it cannot be closed.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ControllerHarness.h"

namespace SorrelDesktop {
namespace {

using Log = std::vector<std::string>;

TEST(XiangqiMenu, MenuPutsAHeldPieceBack) {
    ControllerHarness h;
    h.Start(0, true);
    // Picks up the piece on square 25. Browsing then moves the cursor away, so the check that it
    // is back at 25 means something.
    h.PointAndConfirm(25);
    h.table.Browse(4, 6);
    h.log.clear();
    h.Send("menu");
    EXPECT_EQ(h.log, (Log{"cancel", "stop", "sound:selectChess", "speak:象棋菜单，继续游戏"}));
    EXPECT_EQ(h.table.Cursor, 25);
    EXPECT_EQ(h.table.Held, -1);
    EXPECT_TRUE(h.table.MenuOpen);
    EXPECT_EQ(h.table.MenuTitle(), "象棋菜单");
}

TEST(XiangqiMenu, ItemsWrapAroundAndOtherWordsRepeatTheItem) {
    ControllerHarness h;
    h.Start(0, true);
    // The first word opens the menu on its first item. Up wraps to the last, down wraps back,
    // right and left go to the second item and return, and the second left wraps again. The last
    // three words move nothing and repeat the item.
    h.SendAll({"escape", "up", "down", "right", "left", "left", "help", "status", "read"});
    EXPECT_EQ(h.Spoken(), (Log{"象棋菜单，继续游戏", "退出象棋", "继续游戏", "本局走棋记录",
                               "继续游戏", "退出象棋", "退出象棋", "退出象棋", "退出象棋"}));
    EXPECT_EQ(h.table.MenuItems(), XiangqiController::AtTheDesktop(XiangqiController::GameMenu));
    EXPECT_EQ(h.table.MenuCommands(), XiangqiController::GameMenuCommands);
}

TEST(XiangqiMenu, ClosingReturnsToThePositionAndAsksTheEngineAgain) {
    ControllerHarness h;
    h.Start(0, true);
    h.PlayerMoves("h2e2");
    // Opening the menu drops the search under way. Closing it sends a new request, which must
    // carry a different ticket so that a late answer to the dropped one can be told apart.
    const auto abandoned = h.Ticket();
    h.Send("menu");
    EXPECT_FALSE(h.table.Thinking);
    h.log.clear();
    h.Send("confirm");
    ASSERT_EQ(h.requests.size(), 2u);
    EXPECT_EQ(h.log, (Log{"stop", "speak:红炮，5，3", "engine:" + h.requests.back()}));
    EXPECT_NE(h.Ticket(), abandoned);
    EXPECT_FALSE(h.table.MenuOpen);

    // Each of these words closes the menu without an item being confirmed, and the table says its
    // position again.
    for (const char* close : {"escape", "menu", "cancel"}) {
        h.SendAll({"menu", close});
        EXPECT_FALSE(h.table.MenuOpen) << close;
        EXPECT_EQ(h.LastSpoken(), "红炮，5，3") << close;
    }
}

TEST(XiangqiMenu, GameMenuCommands) {
    // The index is the number of steps down from the first item, and "last" is the final log entry
    // after confirming.
    struct Case {
        int index;
        std::string last;
        bool menuOpen;
    };
    const Case cases[] = {
        {1, {"speak:电脑，黑方马8进7"}, false},
        {2, {"speak:" + XiangqiController::DesktopHelp}, false},
        {3, {"speak:请选择难度：入门"}, false},
        {4, {"speak:已悔棋，你执红，红方行动，轮到你"}, false},
        {5, {"speak:确定认输吗？回车确认，Esc取消。"}, false},
        {6, {"readHistory:"}, true},
    };
    for (const auto& c : cases) {
        // Each case needs its own table, because the commands change or leave the game. One move
        // by each side is played first so that undo has something to take back.
        ControllerHarness h;
        h.Start(0, true);
        h.PlayerMoves("h2e2");
        h.Answer("h9g7");
        h.Send("menu");
        for (int i = 0; i < c.index; ++i) {
            h.Send("down");
        }
        h.log.clear();
        h.Send("confirm");
        // The history read's ticket is not known here; every other entry is whole.
        const auto& last = h.log.back();
        EXPECT_EQ(c.index == 6 ? last.substr(0, c.last.size()) : last, c.last) << c.index;
        EXPECT_EQ(h.table.MenuOpen, c.menuOpen) << c.index;
    }
}

TEST(XiangqiMenu, ExitFromTheMenuLeavesTheTable) {
    ControllerHarness h;
    h.Send("resume");
    // One step up from the first item wraps to the last, which is the exit.
    h.SendAll({"menu", "up", "confirm"});
    EXPECT_TRUE(h.table.Closed);
    EXPECT_EQ(h.log.back(), "exit");
}

TEST(XiangqiMenu, UndoWithNothingToTakeBackLeavesTheMenuClosed) {
    ControllerHarness h;
    h.Start(0, true);
    // Four steps down reach undo, as in the table of commands above. With no move played it only
    // says so, and the menu still closes.
    h.SendAll({"menu", "down", "down", "down", "down"});
    h.log.clear();
    h.Send("confirm");
    EXPECT_EQ(h.log, (Log{"stop", "speak:还没有可撤销的走棋"}));
    EXPECT_FALSE(h.table.MenuOpen);
}

TEST(XiangqiMenu, SetupMenuHelpAndContinue) {
    for (const bool android : {false, true}) {
        ControllerHarness h(android);
        // With nothing to put back, escape opens the menu. The step down before it has already
        // moved the choice to the second level.
        h.SendAll({"resume", "down", "escape"});
        EXPECT_EQ(h.LastSpoken(), "象棋菜单，继续选择");
        // The phone goes back to its tool; the desktop ends the program.
        EXPECT_EQ(h.table.MenuItems().back(), android ? "返回工具" : "退出象棋");
        h.SendAll({"down", "confirm"});
        EXPECT_EQ(h.LastSpoken(),
                  android ? XiangqiController::AndroidHelp : XiangqiController::DesktopHelp);
        EXPECT_FALSE(h.table.MenuOpen);
        // Continuing returns to the level chosen before the menu was opened, not to the first one.
        h.SendAll({"menu", "confirm"});
        EXPECT_EQ(h.LastSpoken(), "普通");
        // The same holds one stage later: the choice of who moves first survives opening and
        // cancelling the menu.
        h.SendAll({"confirm", "down", "menu", "cancel"});
        EXPECT_EQ(h.LastSpoken(), "电脑先走");
        EXPECT_EQ(h.table.Stage, 1);
    }
}

TEST(XiangqiMenu, EndMenuCannotBeClosedAndStepsBackThroughTheRecord) {
    ControllerHarness h;
    h.Start(0, true);
    h.PlayerMoves("h2e2");
    h.Answer("h9g7");
    h.PlayerMoves("b0c2");
    // The engine reports the end of the game instead of a move, and the end menu opens by itself.
    h.Answer("terminal|black");
    EXPECT_EQ(h.table.MenuItems(), XiangqiController::AtTheDesktop(XiangqiController::EndMenu));
    h.log.clear();
    h.SendAll({"escape", "cancel", "menu", "help"});
    EXPECT_EQ(h.Spoken(), (Log{"重新选择难度", "重新选择难度", "重新选择难度", "重新选择难度"}));
    EXPECT_TRUE(h.table.MenuOpen);
    h.log.clear();
    // Each confirm on the record item goes one move further back, starting with the newest. Three
    // moves were played, so the fourth confirm repeats the oldest.
    h.SendAll({"down", "confirm", "confirm", "confirm", "confirm"});
    EXPECT_EQ(h.Spoken(), (Log{"本局走棋记录", "你，红方马八进七", "电脑，黑方马8进7",
                               "你，红方炮二平五", "你，红方炮二平五"}));
    EXPECT_TRUE(h.table.MenuOpen);
    EXPECT_EQ(h.table.MenuIndex, 1);
    // One request for each of the player's two moves; walking through the record must not ask the
    // engine again.
    EXPECT_EQ(h.requests.size(), 2u);
}

TEST(XiangqiMenu, HelpFooterAndTitles) {
    const XiangqiController desk(false);
    const XiangqiController touch(true);
    EXPECT_EQ(desk.Footer(), "Esc 放回 / 菜单 · F1 说明 · F5 新棋局");
    EXPECT_EQ(touch.Footer(), "双击拿放 · 双指长按菜单");
    EXPECT_EQ(desk.Help(), XiangqiController::DesktopHelp);
    EXPECT_EQ(touch.Help(), XiangqiController::AndroidHelp);
    EXPECT_TRUE(XiangqiController::DesktopHelp.starts_with("方向键移动光标，回车拿起、落子。"));
    const std::string rulesAndLevels = XiangqiController::RulesHelp + XiangqiController::LevelsHelp;
    EXPECT_TRUE(XiangqiController::DesktopHelp.ends_with(rulesAndLevels));
    EXPECT_TRUE(XiangqiController::AndroidHelp.starts_with("单指滑动移动光标，"));
    EXPECT_TRUE(XiangqiController::AndroidHelp.ends_with("返回键返回工具。" + rulesAndLevels));
    // Every level of the menu is told, weakest first.
    std::size_t told = 0;
    for (const std::string& level : XiangqiController::Difficulties) {
        // Each search starts where the level before it was found, so a level told out of order is
        // missed. After a miss the position is npos, and the levels that follow fail as well.
        told = XiangqiController::LevelsHelp.find(level, told);
        EXPECT_NE(told, std::string::npos) << level;
    }
    EXPECT_TRUE(XiangqiController::RulesHelp.ends_with("吃子、将军照常提示。"));
    EXPECT_EQ(desk.MenuTitle(), "象棋菜单");
}

}  // namespace
}  // namespace SorrelDesktop
