/*
 * Holds the spoken rules for both platforms, cuts long text into pages short enough to listen to,
 * and runs the help screen over them. HelpIndex walks through HelpPages plus one exit item behind
 * the last page, and HelpPrompt turns that index into words. Opening help puts off the computer
 * seats' next move; leaving it schedules play again and tells the player where they stand. The
 * short prompts choose their wording by platform, and some also by visual mode or an online round.
 */
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "base/SpeechKeysHelp.h"
#include "base/Utf16.h"
#include "base/Utf8.h"
#include "doudizhu/controller/TableController.h"

namespace SorrelDesktop {

// The text is one run without line breaks. SplitHelp can end a page neatly only after "。", "；" or
// "，", so a long stretch added without these marks is cut wherever the page fills up.
const std::string TableController::DesktopInstructions =
    "电脑版斗地主。"
    "进入游戏后先选人机对战或联网对战。"
    "联网大厅四方向浏览牌桌，确认后选择坐下，最先坐下是房主；三人坐齐后由房主选择开始游戏；每局结束"
    "后也须房主重新选择开始。"
    "坐下后仍可用四方向浏览1号、2号、3号玩家及房主。"
    "人机对战发牌后直接叫地主，重新发牌也不用等待。"
    "联网对战每次发牌后先留20秒看牌，可左右浏览或查询手牌，到时才开始叫地主；重新发牌也会重新看牌。"
    "联网每回合30秒，慢速桌每回合60或90秒，剩10秒时提醒；超时由系统托管本次行动，连续两次超时由系统"
    "托管到你再操作；断线后可重新进入联网对战恢复座位。"
    "离席前确认，确定地主后主动离席按本人一方认输。"
    "每个主账号首次10000金币，北京时间每天自动发放5000金币，无需领取，安卓、电脑和附属设备共用一份"
    "。"
    "新局底分10金币，叫1至3分；炸弹、王炸、春天或反春天各翻倍。"
    "地主加倍影响两家，农民加倍只影响自己；每份总倍率最高64倍。"
    "每局最多携带10000金币，实际输赢不超过各自携带金币，不收桌费；金币不足10不能开局。"
    "叫地主和加倍阶段，左右光标选择，回车确认。"
    "下光标进入自己的手牌，左右光标浏览，上光标回到原选择；浏览手牌时回车只读牌，不会叫分或加倍。"
    "打牌时，左右方向键浏览尚未拿起的牌，上光标拿起一张，Ctrl加上光标整组拿起。"
    "拿牌时朗读点数和数量，例如拿起一张3、拿起一对4、拿起三个3；已拿起的牌不参与浏览；到手牌两端后"
    "不再循环，继续向外浏览会播放边缘提示音。"
    "下光标只放下选牌。"
    "P或F3过牌，窗口里Ctrl加回车也可以，本轮领出不能过牌。"
    "Home行首键到第一张或第一组可浏览的牌，End行尾键到最后一张或最后一组。"
    "回车出牌，Alt加D查看底牌，确定地主前不公开底牌。"
    "顺子先拿起首尾，例如3和7，中间齐全自动补选；连对拿起首尾对子，例如对3和对5；飞机拿起首尾三张，"
    "例如三个3和三个5，中间数量齐全自动补选。"
    "补选后仍需回车确认出牌，飞机带的牌另行拿起。"
    "空格查询轮到谁，F2朗读最近谁打出了什么牌，过牌不会覆盖最近出牌记录；S朗读完整局面。"
    "C记牌，报出不在你手里、也还没出过的牌；Shift加C朗读下家和上家本局出过的牌。"
    "Tab提示，拿起一手能出的牌，再按换下一手，回车出牌；压不过时提示要不起。"
    "T托管，由电脑代打到本局结束，任意操作键取消；主菜单可开启要不起自动过。"
    "Alt加1、2、3分别查看自己、下家、上家的名字、身份和剩牌。"
    "H或F1查看说明，M控制背景音乐开关，E控制音效开关。"
    "Esc、菜单键、Shift加F10或右键打开主菜单，上下左右方向键选择，回车执行，Esc关闭菜单；主菜单可调"
    "语速、朗读、配音、音效和音乐音量，开关简洁播报。" +
    std::string(kSpeechKeysHelp) +
    "退格退出游戏。"
    "人机退出结束本局。"
    "联网返回逐层离席、回大厅、回对战方式；主菜单或退后台不会暂停其他玩家。";

// The lobby, timing and coin passages repeat the desktop text word for word, so a changed rule has
// to be edited in both.
const std::string TableController::AndroidInstructions =
    "安卓版斗地主。"
    "进入游戏后先选人机对战或联网对战。"
    "联网大厅四方向浏览牌桌，确认后选择坐下，最先坐下是房主；三人坐齐后由房主选择开始游戏；每局结束"
    "后也须房主重新选择开始。"
    "坐下后仍可用四方向浏览1号、2号、3号玩家及房主。"
    "人机对战发牌后直接叫地主，重新发牌也不用等待。"
    "联网对战每次发牌后先留20秒看牌，可左右浏览或查询手牌，到时才开始叫地主；重新发牌也会重新看牌。"
    "联网每回合30秒，慢速桌每回合60或90秒，剩10秒时提醒；超时由系统托管本次行动，连续两次超时由系统"
    "托管到你再操作；断线后可重新进入联网对战恢复座位。"
    "离席前确认，确定地主后主动离席按本人一方认输。"
    "每个主账号首次10000金币，北京时间每天自动发放5000金币，无需领取，安卓、电脑和附属设备共用一份"
    "。"
    "新局底分10金币，叫1至3分；炸弹、王炸、春天或反春天各翻倍。"
    "地主加倍影响两家，农民加倍只影响自己；每份总倍率最高64倍。"
    "每局最多携带10000金币，实际输赢不超过各自携带金币，不收桌费；金币不足10不能开局。"
    "叫地主和加倍阶段，单指左右滑动选择，单指双击确认。"
    "单指下滑进入自己的手牌，左右滑动浏览，再上滑回到原选择；浏览手牌时双击只读牌，不会叫分或加倍。"
    "手指在牌面稍停后移动可触摸朗读牌，启用读屏时直接触摸浏览；触摸浏览只报点数和数量，不拿牌或出牌"
    "。"
    "打牌时，单指左右滑动浏览尚未拿起的牌，上滑拿起一张，双指右滑整组拿牌。"
    "拿牌时朗读点数和数量，例如拿起一张3、拿起一对4、拿起三个3；已拿起的牌不参与浏览；到手牌两端后"
    "不再循环，继续向外浏览会播放边缘提示音。"
    "单指下滑只放下选牌，单指长按过牌；本轮领出不能过牌。"
    "三指左滑到第一张或第一组可浏览的牌，三指右滑到最后一张或最后一组；三指上滑查看底牌，确定地主前"
    "不公开底牌。"
    "单指双击出牌。"
    "顺子先拿起首尾，例如3和7，中间齐全自动补选；连对拿起首尾对子，例如对3和对5；飞机拿起首尾三张，"
    "例如三个3和三个5，中间数量齐全自动补选。"
    "补选后仍需双击确认出牌，飞机带的牌另行拿起。"
    "单指单击查询轮到谁，双指单击朗读最近谁打出了什么牌；过牌不会覆盖最近出牌记录。"
    "双指上滑查自己，下滑查下家，左滑查上家的名字、身份和剩牌。"
    "双指长按打开语音主菜单，单指上下左右滑动选择，单指双击执行，再次双指长按关闭；菜单内可查看说明"
    "、托管、控制背景音乐和音效、开启要不起自动过或退出游戏。"
    "返回键退出游戏。"
    "人机退出结束本局。"
    "联网返回逐层离席、回大厅、回对战方式；主菜单或退后台不会暂停其他玩家。";

namespace {

// Pages are cut to what one spoken screen holds; the look-back keeps a page
// from ending mid-clause when a clause break lies in its second half.
constexpr std::size_t PageUnits = 92;

// Pages are measured in UTF-16 units but cut out of UTF-8 text, so each character carries both its
// byte offset and its unit count.
struct Character {
    std::size_t offset;  // first byte in the text
    std::size_t units;   // UTF-16 code units
    bool clauseEnd;      // "。", "；" or "，"
};

// Decodes the text once, in order. The loop relies on every decoded character being at least one
// byte long.
std::vector<Character> Characters(const std::string& text) {
    std::vector<Character> characters;
    for (std::size_t i = 0; i < text.size();) {
        const Utf8::Character character = Utf8::Lenient(std::string_view(text).substr(i));
        const char32_t c = character.code;
        characters.push_back(Character{i, Utf16::Units(c), c == U'。' || c == U'；' || c == U'，'});
        i += character.length;
    }
    return characters;
}

}  // namespace

// Fills each page greedily, then pulls its end back to a clause mark if one lies late enough. Text
// of 200 one-unit characters without such marks gives pages of 92, 92 and 16. Empty text gives no
// pages.
std::vector<std::string> TableController::SplitHelp(const std::string& text) {
    const std::vector<Character> characters = Characters(text);
    // start[i]: units before character i.
    std::vector<std::size_t> start(characters.size() + 1, 0);
    for (std::size_t i = 0; i < characters.size(); ++i) {
        start[i + 1] = start[i] + characters[i].units;
    }
    const std::size_t total = start.back();

    std::vector<std::string> pages;
    std::size_t first = 0;
    while (first < characters.size()) {
        const std::size_t take = std::min(PageUnits, total - start[first]);
        std::size_t end = first;
        // A two-unit character that would cross the limit moves whole to the next page: after 91
        // units the page simply ends there.
        while (end < characters.size() && start[end + 1] - start[first] <= take) {
            ++end;
        }
        if (end == first) {
            end = first + 1;  // never an empty page
        }
        if (end < characters.size()) {
            // For a full page only marks starting at unit 46 or later count, so a page never
            // shrinks below about half. A mark at unit 80 ends the page after 81 units. The test
            // before the decrement stops j at first, so a wrapped value is never used as an index.
            for (std::size_t j = end; j-- > first && start[j] - start[first] >= take / 2;) {
                if (characters[j].clauseEnd) {
                    end = j + 1;
                    break;
                }
            }
        }
        // Each page starts at the byte where the one before it ended, so the pages joined together
        // give back the whole text.
        const std::size_t from = characters[first].offset;
        const std::size_t to = end < characters.size() ? characters[end].offset : text.size();
        pages.push_back(text.substr(from, to - from));
        first = end;
    }
    return pages;
}

// --- Prompts --------------------------------------------------------------

std::string TableController::VisualInstructions() const {
    return std::string("看牌操作可在主菜单或右上角切换。") +
           (IsAndroid
                ? "看牌时轻触牌面报牌，单指双击同一张牌或从牌面上滑拿起一张，双指右滑整组拿起，"
                  "单指长按过牌，下滑放下一张。"
                : "看牌时鼠标点击牌面拿起一张，按住整组拿起，向下拖动放下一张；V切换操作模式。") +
           "相同点数合并显示数量，已拿起数量在牌面标明。点击出牌确认，点击不要过牌，取消选牌只放下"
           "，"
           "不会过牌。";
}

std::string TableController::Instructions() const {
    return (IsAndroid ? AndroidInstructions : DesktopInstructions) + VisualInstructions();
}

std::string TableController::Welcome() const {
    return std::string("欢迎来到斗地主。") + (IsAndroid ? "游戏时请关闭读屏。双指长按" : "按Esc") +
           "可以打开菜单查看操作说明。";
}

std::string TableController::StartPrompt() const {
    if (VisualMode) {
        return "点击开始对局按钮。";
    }
    return IsAndroid ? "单指双击开始对局。" : "回车开始对局。";
}

// Online comes first, ahead of visual mode, because there the host starts the next round and no
// key or button of this player's does.
std::string TableController::RestartPrompt() const {
    if (Online) {
        return "回到本桌等待房主开始下一局。";
    }
    if (VisualMode) {
        return "点击再来一局按钮。";
    }
    return IsAndroid ? "单指双击再来一局。" : "回车再来一局。";
}

std::string TableController::HelpReturnPrompt() const {
    return IsAndroid ? "选中退出后，单指双击返回牌桌。" : "选中退出后，回车返回牌桌。";
}

// The wording mirrors HelpCommand, where left and up both step back and right and down both step
// forward; change them together.
std::string TableController::HelpNavigationPrompt() const {
    return (IsAndroid ? std::string("单指上滑或左滑查看上一项，下滑或右滑查看下一项。")
                      : std::string("上或左光标查看上一项，下或右光标查看下一项。")) +
           HelpReturnPrompt();
}

std::string TableController::ChoiceHandReturnPrompt() const {
    return IsAndroid ? "单指上滑返回叫地主或加倍选择。" : "上光标返回叫地主或加倍选择。";
}

// --- Help pages -----------------------------------------------------------

std::string TableController::HelpPrompt() const {
    // An index outside the pages reads as the exit item. With no pages at all, index 0 is already
    // the exit.
    if (HelpIndex >= 0 && static_cast<std::size_t>(HelpIndex) < HelpPages.size()) {
        return HelpPages[static_cast<std::size_t>(HelpIndex)];
    }
    return "退出。";
}

bool TableController::HelpExitSelected() const {
    return HelpIndex >= 0 && static_cast<std::size_t>(HelpIndex) == HelpPages.size();
}

// Help is set before the callback runs, so a handler that looks at the table sees the new state.
// Old speech and effects are stopped before the first page is spoken, so that the page itself is
// not cut off.
void TableController::OpenHelp() {
    HelpIndex = 0;
    Help = true;
    if (HelpModeChanged) {
        HelpModeChanged(true);
    }
    NextComputer = Never;
    if (Music) {
        Music("");
    }
    CutSpeech();
    if (StopEffects) {
        StopEffects();
    }
    Click();
    Say(HelpPrompt());
}

void TableController::HelpCommand(const std::string& command, double now) {
    // Tested first, so that confirm on the exit item leaves; on a page it falls through and reads
    // that page again.
    if (command == "help-exit" || (command == "confirm" && HelpExitSelected())) {
        LeaveHelp(now);
        return;
    }
    // The exit item sits after the last page; stepping wraps through it.
    const int items = static_cast<int>(HelpPages.size()) + 1;
    // An index beyond a shorter page list is held at the exit item. With 12 pages there are 13
    // items: back from 0 gives (0 + 12) % 13 = 12, the exit, and forward from there gives 0.
    const int current = std::clamp(HelpIndex, 0, items - 1);
    if (command == "left" || command == "up" || command == "right" || command == "down") {
        const bool back = command == "left" || command == "up";
        HelpIndex = (current + (back ? items - 1 : 1)) % items;
        if (StopSpeech) {
            StopSpeech();
        }
        Say(HelpPrompt());
        return;
    }
    if (command == "confirm" || command == "help" || command == "turn" || command == "status") {
        Say(HelpPrompt());
    } else if (AidWord(command)) {
        Feedback(AidAnswer(command));
    }
}

// Help is cleared before Schedule, since computer moves are held while it is set. Track names the
// music to resume, or an empty name goes out when music is off. Help can be opened over the lobby
// or the table, so the closing sentence depends on which one is showing.
void TableController::LeaveHelp(double now) {
    CutSpeech();
    Help = false;
    if (HelpModeChanged) {
        HelpModeChanged(false);
    }
    Click();
    if (Music) {
        Music(MusicEnabled ? Track : std::string());
    }
    Say(LobbyVisible() ? LobbyPrompt() : TurnSentence());
    Schedule(now, false);
}

}  // namespace SorrelDesktop
