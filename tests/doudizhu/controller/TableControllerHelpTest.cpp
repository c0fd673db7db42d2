/*
 * Checks the table's spoken help in three layers: cutting the instruction text into pages, the
 * exact prompts for each platform and mode, and what commands do while help is open. The first two
 * layers build controllers directly or reach the page cutter through TableControllerTestAccess.
 * The HelpTest cases send words through the fixture's Do and then read what its recording ports
 * collected. Opening help suspends the round, so these cases note the state beforehand and compare
 * it once help is open or has been left.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "TableFixture.h"

namespace SorrelDesktop::Testing {
namespace {

using ::testing::ElementsAre;

std::string Repeat(const std::string& piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) {
        text += piece;
    }
    return text;
}

// The size check has to come first: size() is unsigned, so a longer `end` would wrap the
// subtraction and make compare throw std::out_of_range.
bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

TEST(HelpPages, BothInstructionTextsAreCutIntoPagesOfAtMost92Units) {
    // The keys that pass in every terminal come first.
    EXPECT_NE(TableController::DesktopInstructions.find("P或F3过牌，"), std::string::npos);
    // The aids and their keys.
    for (const char* told :
         {"C记牌", "Shift加C", "Tab提示", "T托管", "要不起自动过", "慢速桌", "剩10秒时提醒",
          "左方括号和右方括号回顾", "Ctrl加Alt加上下光标调整语速", "简洁播报"}) {
        EXPECT_NE(TableController::DesktopInstructions.find(told), std::string::npos) << told;
    }
    EXPECT_NE(TableController::AndroidInstructions.find("托管"), std::string::npos);
    // Lengths are in UTF-16 units, not UTF-8 bytes. Rewording either text means updating these
    // totals, and possibly the page counts and the first page's length below.
    EXPECT_EQ(Units(TableController::DesktopInstructions), 1236U);
    EXPECT_EQ(Units(TableController::AndroidInstructions), 1031U);
    // Cutting at marks leaves pages short of the limit: 1236 units would fit in 14 full pages but
    // take 16, and 1031 would fit in 12 but take 14.
    for (const auto& [android, count] : {std::pair{false, 16U}, std::pair{true, 14U}}) {
        DoudizhuGame game(1);
        const TableController table(game, android, true, nullptr);
        const auto& pages = table.HelpPages;
        ASSERT_EQ(pages.size(), count) << "android " << android;
        EXPECT_EQ(Units(pages[0]), 83U);
        EXPECT_TRUE(EndsWith(pages[0], "每局结束后也须房主重新选择开始。"));
        std::string joined;
        for (std::size_t i = 0; i < pages.size(); ++i) {
            EXPECT_LE(Units(pages[i]), 92U);
            // The last page is exempt, since it ends wherever the text ends.
            if (i + 1 < pages.size()) {
                EXPECT_TRUE(EndsWith(pages[i], "。") || EndsWith(pages[i], "；") ||
                            EndsWith(pages[i], "，"))
                    << pages[i];
            }
            joined += pages[i];
        }
        // Joining the pages must give back the whole text, so a cut may neither drop nor trim a
        // character.
        EXPECT_EQ(joined, table.Instructions());
        EXPECT_TRUE(EndsWith(table.Instructions(), table.VisualInstructions()));
    }
}

TEST(HelpPages, CutsAtTheLastClauseMarkInTheSecondHalf) {
    const std::string a = "甲";
    struct Case {
        std::string text;
        std::vector<std::size_t> pageUnits;
    };
    // A mark stays on the page it closes, so one at index 49 + 1 + 20 = 70 gives a page of 71
    // units. With no usable mark the page is filled to 92: 45 + 1 + 60 units become 92 and 14. In
    // the last case the wide character would end at unit 93, so the page stops at 91.
    const std::vector<Case> cases = {
        {Repeat(a, 92), {92}},
        {Repeat(a, 93), {92, 1}},
        // The last mark inside the first 92 units wins over an earlier one.
        {Repeat(a, 49) + "，" + Repeat(a, 20) + "；" + Repeat(a, 40), {71, 40}},
        // Position 46 is the earliest still looked at, 45 is too early.
        {Repeat(a, 46) + "。" + Repeat(a, 60), {47, 60}},
        {Repeat(a, 45) + "。" + Repeat(a, 60), {92, 14}},
        // A mark just past the first 92 units does not count.
        {Repeat(a, 92) + "。" + Repeat(a, 5), {92, 6}},
        // A character beyond the Basic Multilingual Plane takes two units and is never split.
        {Repeat(a, 91) + "𠀀" + Repeat(a, 3), {91, 5}},
    };
    for (const Case& c : cases) {
        const auto pages = TableControllerTestAccess::SplitHelp(c.text);
        std::vector<std::size_t> units;
        std::string joined;
        for (const auto& page : pages) {
            units.push_back(Units(page));
            joined += page;
        }
        EXPECT_EQ(units, c.pageUnits) << c.text;
        EXPECT_EQ(joined, c.text);
    }
}

TEST(Prompts, EachWordingIsExact) {
    struct Case {
        bool android;
        bool visual;
        bool online;
        const char* start;
        const char* restart;
    };
    // Visual mode outranks the platform: with it on, both platforms name the button instead of a
    // key or gesture. Online play changes only the restart prompt, because there the host starts
    // the next round.
    const Case cases[] = {
        {false, false, false, "回车开始对局。", "回车再来一局。"},
        {true, false, false, "单指双击开始对局。", "单指双击再来一局。"},
        {false, true, false, "点击开始对局按钮。", "点击再来一局按钮。"},
        {true, true, false, "点击开始对局按钮。", "点击再来一局按钮。"},
        {false, true, true, "点击开始对局按钮。", "回到本桌等待房主开始下一局。"},
        {true, false, true, "单指双击开始对局。", "回到本桌等待房主开始下一局。"},
    };
    for (const Case& c : cases) {
        DoudizhuGame game(1);
        TableController table(game, c.android, true, nullptr);
        table.VisualMode = c.visual;
        table.Online = c.online;
        EXPECT_EQ(table.StartPrompt(), c.start);
        EXPECT_EQ(table.RestartPrompt(), c.restart);
    }

    DoudizhuGame game(1);
    const TableController desktop(game, false, true, nullptr);
    const TableController android(game, true, true, nullptr);
    EXPECT_EQ(desktop.HelpReturnPrompt(), "选中退出后，回车返回牌桌。");
    EXPECT_EQ(android.HelpReturnPrompt(), "选中退出后，单指双击返回牌桌。");
    // The navigation prompt ends with the return prompt, so a change to the return wording shows
    // up in both expectations.
    EXPECT_EQ(desktop.HelpNavigationPrompt(),
              "上或左光标查看上一项，下或右光标查看下一项。选中退出后，回车返回牌桌。");
    EXPECT_EQ(android.HelpNavigationPrompt(),
              "单指上滑或左滑查看上一项，下滑或右滑查看下一项。选中退出后，单指双击返回牌桌。");
    EXPECT_EQ(desktop.VisualInstructions(),
              "看牌操作可在主菜单或右上角切换。看牌时鼠标点击牌面拿起一张，按住整组拿起，"
              "向下拖动放下一张；V切换操作模式。相同点数合并显示数量，已拿起数量在牌面标明。"
              "点击出牌确认，点击不要过牌，取消选牌只放下，不会过牌。");
    EXPECT_EQ(android.VisualInstructions(),
              "看牌操作可在主菜单或右上角切换。看牌时轻触牌面报牌，单指双击同一张牌或从牌面上滑"
              "拿起一张，双指右滑整组拿起，单指长按过牌，下滑放下一张。相同点数合并显示数量，"
              "已拿起数量在牌面标明。点击出牌确认，点击不要过牌，取消选牌只放下，不会过牌。");
}

using HelpTest = TableTest;

// Runs the same open, wait and leave sequence from six points of a round. The computer stages ask
// for turn != 0 so that help interrupts a seat that is due to move.
TEST_F(HelpTest, OpenedAndLeftFromEveryStateOfTheRound) {
    struct Stage {
        const char* name;
        std::function<bool(const DoudizhuGame&)> reached;
    };
    const Stage stages[] = {
        {"idle", [](const DoudizhuGame& g) { return g.phase == DoudizhuGame::IDLE; }},
        {"bid", [](const DoudizhuGame& g) { return g.phase == DoudizhuGame::BID && g.turn != 0; }},
        {"double",
         [](const DoudizhuGame& g) { return g.phase == DoudizhuGame::DOUBLE && g.turn != 0; }},
        {"play",
         [](const DoudizhuGame& g) { return g.phase == DoudizhuGame::PLAY && g.turn != 0; }},
        {"play, your turn",
         [](const DoudizhuGame& g) { return g.phase == DoudizhuGame::PLAY && g.turn == 0; }},
        {"end", [](const DoudizhuGame& g) { return g.phase == DoudizhuGame::END; }},
    };
    for (const Stage& stage : stages) {
        SCOPED_TRACE(stage.name);
        Open(31);
        Do("resume");
        // The idle stage already holds here, and "confirm" would deal and destroy it. The later
        // stages need that deal before PlayUntil can move the round on.
        if (!stage.reached(*game)) {
            Do("confirm");
            PlayUntil([&] { return stage.reached(*game); });
        }
        const int phase = game->phase;
        const int turn = game->turn;
        const auto hand = game->hands[0];
        // Noted before help opens, because opening it sets NextComputer to Never and the answer
        // would be lost.
        const bool computerWaits = table->NextComputer != TableController::Never;
        helpReports.clear();
        effects.clear();
        const auto stops = effectStops;

        Do("help");
        EXPECT_TRUE(table->Help);
        EXPECT_EQ(Last(), table->HelpPages[0]);
        EXPECT_THAT(helpReports, ElementsAre(true));
        EXPECT_EQ(music.back(), "");
        EXPECT_EQ(effectStops, stops + 1);
        EXPECT_THAT(effects, ElementsAre("click"));
        EXPECT_EQ(table->NextComputer, TableController::Never);

        // Nothing moves while the pages are read.
        TickAt(now + 60);
        // At the table "confirm" would deal, bid or play. Here it has to leave the round alone, as
        // must the 60 s tick, which runs far past the computer's old due time.
        Do("confirm");
        EXPECT_EQ(Last(), table->HelpPages[0]);
        EXPECT_EQ(game->phase, phase);
        EXPECT_EQ(game->turn, turn);
        EXPECT_EQ(game->hands[0], hand);

        // Going left from the first page wraps to the exit item, the only item on which "confirm"
        // leaves help.
        Do("left");
        EXPECT_EQ(Last(), "退出。");
        EXPECT_TRUE(table->HelpExitSelected());
        Do("confirm");
        EXPECT_FALSE(table->Help);
        EXPECT_THAT(helpReports, ElementsAre(true, false));
        EXPECT_EQ(Last(), game->briefTurn());
        EXPECT_EQ(music.back(), table->Track);
        // The computer's delay starts afresh at the moment of leaving. If the old due time were
        // restored, the seat would move at once, over the turn announcement.
        if (computerWaits) {
            EXPECT_DOUBLE_EQ(table->NextComputer, now + 0.8);
        } else {
            EXPECT_EQ(table->NextComputer, TableController::Never);
        }
    }
}

// With n pages there are n + 1 items: indexes 0 to n - 1 are pages and n is the exit. Two steps up
// from page 1 therefore go 1, 0, n, and one step down returns to 0.
TEST_F(HelpTest, PagesWrapThroughTheExitItemBothWays) {
    Open(1);
    Do("resume");
    Do("help");
    const auto n = static_cast<int>(table->HelpPages.size());
    Do("right");
    EXPECT_EQ(table->HelpIndex, 1);
    EXPECT_EQ(Last(), table->HelpPages[1]);
    Do("up");
    Do("up");
    EXPECT_EQ(table->HelpIndex, n);
    EXPECT_EQ(Last(), "退出。");
    Do("down");
    EXPECT_EQ(table->HelpIndex, 0);

    const auto stops = speechStops;
    Do("right");
    EXPECT_EQ(speechStops, stops + 1);  // the page being read is cut off
    for (const char* again : {"confirm", "help", "turn", "status"}) {
        // Clearing first makes the check strict: each word must speak the page exactly once, which
        // Last() alone could not show.
        spoken.clear();
        Do(again);
        EXPECT_THAT(spoken, ElementsAre(table->HelpPages[1])) << again;
    }
    spoken.clear();
    // These words act on the cards or the round at the table. In help they are swallowed silently,
    // without even an error sentence.
    for (const char* ignored : {"pass", "group", "bottom", "lastplay", "home"}) {
        Do(ignored);
    }
    EXPECT_TRUE(spoken.empty());
    EXPECT_TRUE(table->Help);
}

// Neither word needs the exit item to be selected; both leave from the second page. No round has
// been dealt, so the table answers with the request to start one.
TEST_F(HelpTest, LeftByContinueOrHelpExitFromAnyItem) {
    for (const char* leave : {"continue", "help-exit"}) {
        Open(1);
        Do("resume");
        Do("help");
        Do("right");
        Do(leave);
        EXPECT_FALSE(table->Help) << leave;
        EXPECT_EQ(Last(), "请开始对局。");
        Do("help");
        EXPECT_EQ(table->HelpIndex, 0);  // each opening starts on the first page
    }
}

// The menu and a pause make the table inactive but keep both Help and HelpIndex. Resuming
// therefore rereads the second page and keeps the music silent, instead of telling the turn.
TEST_F(HelpTest, MenuAndPauseWorkInsideAndResumeStaysInHelp) {
    Deal(1);
    Do("help");
    Do("right");
    Do("menu");
    EXPECT_EQ(menus, 1);
    EXPECT_FALSE(table->Active);
    EXPECT_TRUE(table->Help);
    Do("resume");
    EXPECT_EQ(Last(), table->HelpPages[1]);
    EXPECT_EQ(music.back(), "");
    EXPECT_TRUE(table->Help);
    Do("pause");
    Do("resume");
    EXPECT_EQ(Last(), table->HelpPages[1]);
}

// The setting and the sound are separate: inside help the switch changes MusicEnabled and is
// confirmed aloud, but the last track requested stays empty until help is left.
TEST_F(HelpTest, MusicSwitchedOnInHelpStartsOnlyWhenHelpIsLeft) {
    Deal(1);
    Do("music");
    EXPECT_FALSE(table->MusicEnabled);
    Do("help");
    Do("music");
    EXPECT_TRUE(table->MusicEnabled);
    EXPECT_EQ(Last(), "背景音乐已开启");
    EXPECT_EQ(music.back(), "");
    EXPECT_TRUE(table->Help);
    Do("continue");
    EXPECT_EQ(music.back(), "normal");
}

TEST_F(HelpTest, OtherSwitchesStillWorkInsideHelp) {
    Open(1, true);
    Do("resume");
    Do("help");
    Do("visual");
    EXPECT_TRUE(table->VisualMode);
    // A question about a seat is answered inside help as well, and the answer does not close it.
    Do("player0");
    EXPECT_EQ(Last(), "尚未开始对局。");
    EXPECT_TRUE(table->Help);
    Do("continue");
    EXPECT_EQ(Last(), "请开始对局。");
}

}  // namespace
}  // namespace SorrelDesktop::Testing
