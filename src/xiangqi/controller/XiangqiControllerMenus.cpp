/*
 * Holds the texts of the main menu and the help, and turns menu words into commands. Labels and
 * command words live in parallel lists, joined only by MenuIndex: MenuItems and MenuCommands pick
 * the set-up, game or end pair from the same state. The history and review screens borrow
 * MenuItems and SayMenuItem for their own lists but handle confirmation themselves. Leaving the
 * menu goes through ResumePosition, which speaks where the player is.
 */
#include "xiangqi/controller/XiangqiController.h"

#include <algorithm>

#include "base/SpeechKeysHelp.h"

namespace SorrelDesktop {

// Each label list must keep the length and order of its command list: in this one index 2 is the
// history label and the word "history". A change to one needs the same change in the other.
const std::vector<std::string> XiangqiController::SetupMenu = {"继续选择", "操作说明",
                                                               "历史对战记录", "返回工具"};
const std::vector<std::string> XiangqiController::SetupMenuCommands = {"continue", "help",
                                                                       "history", "exit"};
const std::vector<std::string> XiangqiController::GameMenu = {
    "继续游戏", "本局走棋记录", "操作说明",     "重新选择难度",
    "悔棋",     "主动认输",     "历史对战记录", "返回工具"};
const std::vector<std::string> XiangqiController::GameMenuCommands = {
    "continue", "previous", "help", "new", "undo", "resign", "history", "exit"};
const std::vector<std::string> XiangqiController::EndMenu = {
    "重新选择难度", "本局走棋记录", "历史对战记录", "复盘", "导出棋谱", "返回工具"};
const std::vector<std::string> XiangqiController::EndMenuCommands = {
    "new", "previous", "history", "review", "export", "exit"};

const std::string XiangqiController::RulesHelp =
    "菜单中的悔棋会撤销你上一着及电脑已经走出的应手，重新轮到你走。红方先走，你的一方在下。"
    "每格只读完整棋名和一组横向、纵向数字。始终按你这一方编号，横向从右到左为1至9，"
    "纵向从自己底线向对面为1至10；对方棋子和空位也用同一坐标。例如黑车，9，1，空位，9，2；"
    "车9平8后位于8，1。双方走棋只读操作者和标准记谱，吃子、将军照常提示。";

const std::string XiangqiController::LevelsHelp =
    "难度由弱到强：入门最弱，只算两步的简单对手三局约赢它两局，会走棋就能赢；"
    "普通对入门、困难对普通、大师对困难都约胜七成半；最强是电脑全力，远强于大师，大师赢不了它。";

// Built from RulesHelp and LevelsHelp during static initialization, so both must stay defined
// above it in the same source file.
const std::string XiangqiController::DesktopHelp =
    "方向键移动光标，回车拿起、落子。同一原位再次回车可放回。Esc拿着棋子时放回原位，"
    "没有拿棋子时打开菜单。菜单内方向键选择，回车执行，Esc关闭。R认输，F2查询颜色和回合，"
    "PageUp、PageDown逐条听本局走棋记录，空格朗读光标。F1查看说明，F5重新选择难度，"
    "退格退出。"
    "P听行棋方各子位置，Shift+P听另一方；F听光标所在的路，G听所在的排；A听光标处受谁攻击、"
    "有谁保护；L听光标处棋子能走的步；M听双方子力；Shift+F2听双方上一步和最近的吃子；"
    "H请电脑提示一步；T开关位置音。对局结束后可在菜单中复盘和导出棋谱。" +
    std::string(kSpeechKeysHelp) + RulesHelp + LevelsHelp;

const std::string XiangqiController::AndroidHelp =
    "单指滑动移动光标，单指双击拿起、落子。拿着棋子时，双击原位或三指单击可放回，三指上滑认输。"
    "双指长按打开或关闭象棋菜单，打开菜单也会放回手中棋子。菜单内单指上下左右滑动选择，"
    "单指双击执行；可查看走棋记录、操作说明、重新选择难度、主动认输或返回工具。"
    "双指单击查询颜色和回合，双指上下滑动逐条听本局走棋记录。单指单击朗读光标，"
    "手指在棋盘稍停后移动可触摸浏览，返回键返回工具。" +
    RulesHelp + LevelsHelp;

// Review is tested before history because a review started from a record leaves HistoryOpen set,
// and its own list has to win.
std::vector<std::string> XiangqiController::MenuItems() const {
    if (ReviewOpen) {
        return reviewItems;
    }
    if (HistoryOpen) {
        return historyItems;
    }
    const std::vector<std::string>& items =
        Stage != Playing || !Game ? SetupMenu : (Game->Finished ? EndMenu : GameMenu);
    return IsAndroid ? items : AtTheDesktop(items);
}

// Works on a copy, so the shared static menus keep their wording. Only the label changes; the
// command at that index is still "exit".
std::vector<std::string> XiangqiController::AtTheDesktop(std::vector<std::string> items) {
    std::replace(items.begin(), items.end(), std::string("返回工具"), std::string("退出象棋"));
    return items;
}

// The stage and game tests must choose the same menu as those in MenuItems, or an index would run
// another item's command. History and review items have no command words, hence the empty list.
std::vector<std::string> XiangqiController::MenuCommands() const {
    if (HistoryOpen || ReviewOpen) {
        return {};
    }
    if (Stage != Playing || !Game) {
        return SetupMenuCommands;
    }
    return Game->Finished ? EndMenuCommands : GameMenuCommands;
}

std::string XiangqiController::MenuTitle() const {
    if (ReviewOpen) {
        return "复盘";
    }
    return HistoryOpen ? "历史对战记录" : "象棋菜单";
}

const std::string& XiangqiController::Help() const {
    return IsAndroid ? AndroidHelp : DesktopHelp;
}

std::string XiangqiController::Footer() const {
    return IsAndroid ? "双击拿放 · 双指长按菜单" : "Esc 放回 / 菜单 · F1 说明 · F5 新棋局";
}

void XiangqiController::SayMenuItem() {
    const auto items = MenuItems();
    if (MenuIndex >= 0 && MenuIndex < static_cast<int>(items.size())) {
        Say(items[MenuIndex]);
    }
}

// Opening the menu also puts a held piece back on its square, so no move is left half made.
void XiangqiController::OpenMenu() {
    Invalidate();
    Stop();
    if (Held >= 0) {
        Cursor = Held;
        Held = -1;
        Sound("selectChess");
    }
    MenuIndex = 0;
    MenuOpen = true;
    Say("象棋菜单，" + MenuItems().front());
}

// After a finished game the end menu cannot be closed; the current item is repeated instead.
void XiangqiController::CloseMenu() {
    if (Stage == Playing && Game->Finished) {
        SayMenuItem();
        return;
    }
    MenuOpen = false;
    Stop();
    ResumePosition();
}

void XiangqiController::ResumePosition() {
    if (Stage == ChoosingLevel) {
        Say(Difficulties[Selection]);
    } else if (Stage != Playing) {
        Say(SetupOptions()[static_cast<std::size_t>(Selection)]);
    } else {
        Say(Game->Cell(Cursor));
    }
    Schedule();
}

// Expects neither history nor review to be open, since MenuCommands would then be empty and the
// index on confirmation would have nothing to hit.
void XiangqiController::MenuCommand(const std::string& word) {
    const int count = static_cast<int>(MenuItems().size());
    if (word == "cancel") {
        CloseMenu();
    } else if (word == "up" || word == "left") {
        // Adding count first keeps the remainder from going negative: with 8 items, index 0 goes
        // to 15 % 8 = 7.
        MenuIndex = (MenuIndex + count - 1) % count;
        SayMenuItem();
    } else if (word == "down" || word == "right") {
        MenuIndex = (MenuIndex + 1) % count;
        SayMenuItem();
    } else if (word == "confirm") {
        MenuOpen = false;
        // A copy is needed, because the returned list is a temporary that is gone after this
        // statement.
        const std::string command = MenuCommands()[MenuIndex];
        Stop();
        if (command == "continue") {
            ResumePosition();
            return;
        }
        Command(command);
        // Commands such as "export" leave the finished game in place, so its menu opens again.
        // History and review are left out because they set MenuOpen themselves.
        if (Stage == Playing && Game && Game->Finished && !HistoryOpen && !ReviewOpen) {
            MenuOpen = true;
        }
        Schedule();
    } else {
        SayMenuItem();
    }
}

}  // namespace SorrelDesktop
