/*
 * Checks the browser for saved games, which opens over the menu and reads in two stages: a list,
 * then the record chosen from it. The controller starts a read with a ticket and shows a loading
 * line until HistoryLoaded or HistoryRecordLoaded brings that ticket back. Results with an old
 * ticket, for the other stage or during a pause are dropped. Going back leads from record to list
 * to menu, where the cursor rests on the history item.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ControllerHarness.h"

namespace SorrelDesktop {
namespace {

using Log = std::vector<std::string>;
using Entries = std::vector<XiangqiHistory::Entry>;

// The first string is the id used to read the record, the second the title shown in the list.
const Entries TwoGames = {
    {"20240502101010-b", "2024-05-02 10:10:10 · 困难 · 你执黑 · 你执黑，红方行动，电脑思考中"},
    {"20240501201530-a", "2024-05-01 20:15:30 · 普通 · 你执红 · 将死，你赢了"},
};

// An open browser in a running game, waiting for its list read.
struct XiangqiBrowser : ::testing::Test {
    void SetUp() override {
        h.Start(0, true);
        h.PlayerMoves("h2e2");
        h.Answer("h9g7");
        h.log.clear();
        h.Send("history");
    }

    // Call these after a read has been started, since back() on an empty vector is undefined.
    // After a retry they give the newest ticket.
    std::int64_t ListTicket() const { return h.listReads.back(); }
    std::int64_t RecordTicket() const { return h.recordReads.back().first; }

    ControllerHarness h;
};

TEST_F(XiangqiBrowser, OpeningStartsAListRead) {
    ASSERT_EQ(h.listReads.size(), 1u);
    EXPECT_EQ(h.log, (Log{"cancel", "stop", "cancel", "speak:正在读取对战记录",
                          "readHistory:" + std::to_string(ListTicket())}));
    EXPECT_TRUE(h.table.HistoryOpen);
    EXPECT_TRUE(h.table.HistoryLoading);
    EXPECT_TRUE(h.table.MenuOpen);
    EXPECT_EQ(h.table.MenuTitle(), "历史对战记录");
    EXPECT_EQ(h.table.MenuItems(), (Log{"正在读取对战记录", "返回象棋菜单"}));
    EXPECT_TRUE(h.table.MenuCommands().empty());
    h.log.clear();
    // While loading, the browser keeps these words to itself: undo does not reach the game, which
    // still has two moves.
    h.SendAll({"confirm", "help", "undo"});
    EXPECT_EQ(h.Spoken(), (Log{"正在读取对战记录", "正在读取对战记录", "正在读取对战记录"}));
    EXPECT_EQ(h.table.Game->Moves.size(), 2u);
}

TEST_F(XiangqiBrowser, EmptyListLeadsBackToTheMenu) {
    // The last argument is the error text. Empty means success, so an empty list gets its own
    // notice and not the retry line.
    h.table.HistoryLoaded(ListTicket(), {}, "");
    EXPECT_EQ(h.LastSpoken(), "还没有历史对战记录");
    EXPECT_FALSE(h.table.HistoryLoading);
    // Confirming the notice repeats it; the way out is the item below.
    h.Send("confirm");
    EXPECT_EQ(h.LastSpoken(), "还没有历史对战记录");
    h.SendAll({"down", "confirm"});
    EXPECT_EQ(h.LastSpoken(), "历史对战记录");
    EXPECT_FALSE(h.table.HistoryOpen);
    EXPECT_TRUE(h.table.MenuOpen);
    // The cursor lands on the menu's history item although the browser was opened by a word.
    EXPECT_EQ(h.table.MenuIndex, 6);
    EXPECT_EQ(h.table.MenuItems(), XiangqiController::AtTheDesktop(XiangqiController::GameMenu));
    // The game menu is back in charge: closing it resumes the board.
    h.Send("escape");
    EXPECT_FALSE(h.table.MenuOpen);
    EXPECT_EQ(h.LastSpoken(), "红炮，5，3");
}

TEST_F(XiangqiBrowser, ListThenRecordThenBack) {
    h.table.HistoryLoaded(ListTicket(), TwoGames, "");
    EXPECT_EQ(h.table.MenuItems(), (Log{TwoGames[0].Title(), TwoGames[1].Title(), "返回象棋菜单"}));
    EXPECT_EQ(h.LastSpoken(), TwoGames[0].Title());
    h.SendAll({"next", "previous", "left", "right", "down"});
    // Opening spoke the loading line and the list's arrival its first title; the five words add
    // five more, 2 + 5 = 7.
    EXPECT_EQ(h.Spoken().size(), 7u);
    EXPECT_EQ(h.Spoken().back(), TwoGames[1].Title());
    h.log.clear();
    h.Send("confirm");
    ASSERT_EQ(h.recordReads.size(), 1u);
    EXPECT_EQ(h.recordReads[0].second, "20240501201530-a");
    EXPECT_EQ(h.log, (Log{"cancel", "speak:正在读取对战记录",
                          "readRecord:" + std::to_string(RecordTicket()) + ":20240501201530-a"}));
    EXPECT_EQ(h.table.MenuItems(), (Log{"正在读取对战记录", "返回历史对战记录"}));

    // Both kinds of line ending are accepted and blank lines are dropped, so the text gives four
    // items, followed by review, export and the way back.
    h.table.HistoryRecordLoaded(RecordTicket(),
                                "2024-05-01 20:15:30 · 普通 · 你执红\r\n你，红方炮二平五\n\n"
                                "电脑，黑方马8进7\n将死，你赢了",
                                "");
    EXPECT_EQ(h.table.MenuItems(),
              (Log{"2024-05-01 20:15:30 · 普通 · 你执红", "你，红方炮二平五", "电脑，黑方马8进7",
                   "将死，你赢了", "复盘", "导出棋谱", "返回历史对战记录"}));
    EXPECT_EQ(h.LastSpoken(), "2024-05-01 20:15:30 · 普通 · 你执红");
    h.SendAll({"down", "confirm"});
    EXPECT_EQ(h.LastSpoken(), "你，红方炮二平五");

    const auto reads = h.listReads.size();
    h.log.clear();
    // The list is still in memory, so going back to it stops the speech but starts no read.
    h.Send("cancel");
    EXPECT_EQ(h.log, (Log{"cancel", "stop", "speak:" + TwoGames[0].Title()}));
    EXPECT_EQ(h.listReads.size(), reads);
    EXPECT_EQ(h.table.MenuItems(), (Log{TwoGames[0].Title(), TwoGames[1].Title(), "返回象棋菜单"}));
    h.Send("menu");
    EXPECT_FALSE(h.table.HistoryOpen);
    EXPECT_EQ(h.LastSpoken(), "历史对战记录");
}

TEST_F(XiangqiBrowser, EmptyRecord) {
    h.table.HistoryLoaded(ListTicket(), TwoGames, "");
    h.Send("confirm");
    h.table.HistoryRecordLoaded(RecordTicket(), "\r\n\n", "");
    // A record without text offers neither review nor export.
    EXPECT_EQ(h.table.MenuItems(), (Log{"棋局记录为空", "返回历史对战记录"}));
    h.Send("confirm");
    EXPECT_EQ(h.LastSpoken(), "棋局记录为空");
}

TEST_F(XiangqiBrowser, FailedReadsAreRetriedOnConfirm) {
    // The error text is not spoken. The failure becomes an item, and confirming it starts the read
    // again.
    h.table.HistoryLoaded(ListTicket(), {}, "read failed");
    EXPECT_EQ(h.table.MenuItems(), (Log{"读取记录失败，选择重试", "返回象棋菜单"}));
    EXPECT_EQ(h.LastSpoken(), "读取记录失败，选择重试");
    h.Send("confirm");
    ASSERT_EQ(h.listReads.size(), 2u);
    h.table.HistoryLoaded(ListTicket(), TwoGames, "");
    h.Send("confirm");
    h.table.HistoryRecordLoaded(RecordTicket(), "", "read failed");
    EXPECT_EQ(h.table.MenuItems(), (Log{"读取棋局失败，选择重试", "返回历史对战记录"}));
    EXPECT_EQ(h.LastSpoken(), "读取棋局失败，选择重试");
    h.Send("confirm");
    ASSERT_EQ(h.recordReads.size(), 2u);
    EXPECT_EQ(h.recordReads[1].second, TwoGames[0].Id());
    // The retry names the same game under a new ticket, so a late first result cannot be taken for
    // it.
    EXPECT_NE(h.recordReads[1].first, h.recordReads[0].first);
}

TEST_F(XiangqiBrowser, LateAndStaleResultsAreDropped) {
    const auto first = ListTicket();
    h.Send("escape");  // back to the menu before the list came
    EXPECT_FALSE(h.table.HistoryOpen);
    h.log.clear();
    // Leaving the browser gave up the read, so its result neither speaks nor opens the list.
    h.table.HistoryLoaded(first, TwoGames, "");
    EXPECT_TRUE(h.log.empty());

    h.Send("history");
    const auto second = ListTicket();
    h.table.HistoryLoaded(first, TwoGames, "");
    // The number is the awaited one, but a list ticket cannot deliver a record.
    h.table.HistoryRecordLoaded(second, "a record", "");
    EXPECT_TRUE(h.table.HistoryLoading);
    h.log.clear();
    h.Send("pause");
    // A result that arrives during the pause is lost, so resume has to read again under a new
    // ticket.
    h.table.HistoryLoaded(second, TwoGames, "");
    EXPECT_TRUE(h.table.HistoryLoading);
    h.Send("resume");
    ASSERT_EQ(h.listReads.size(), 3u);
    EXPECT_NE(ListTicket(), second);
    EXPECT_EQ(h.Spoken(), Log{"正在读取对战记录"});
    h.table.HistoryLoaded(ListTicket(), TwoGames, "");
    EXPECT_EQ(h.LastSpoken(), TwoGames[0].Title());
    // A second delivery of the same result does not reset the list.
    h.Send("down");
    // The first delivery used up the ticket. Taking this empty list would lose both games and the
    // player's place.
    h.table.HistoryLoaded(ListTicket(), {}, "");
    EXPECT_EQ(h.table.MenuIndex, 1);
    EXPECT_EQ(h.table.MenuItems().size(), 3u);
}

TEST(XiangqiHistoryBrowser, OpensFromTheSetupAndPutsAHeldPieceBackSilently) {
    ControllerHarness setup;
    setup.Send("resume");
    setup.Send("history");
    setup.table.HistoryLoaded(setup.listReads.back(), {}, "");
    // Up from the first item wraps to the last, which is the way back.
    setup.SendAll({"up", "confirm"});
    EXPECT_EQ(setup.LastSpoken(), "历史对战记录");
    EXPECT_EQ(setup.table.MenuIndex, 2);
    EXPECT_EQ(setup.table.MenuItems(),
              XiangqiController::AtTheDesktop(XiangqiController::SetupMenu));

    ControllerHarness game;
    game.Start(0, true);
    game.PointAndConfirm(25);
    // Moving off first shows that opening the browser returns the cursor to the held cannon's
    // square. Unlike escape, this puts the piece back without a sound.
    game.table.Browse(0, 0);
    game.log.clear();
    game.Send("history");
    EXPECT_EQ(game.Sounds(), Log{});
    EXPECT_EQ(game.table.Held, -1);
    EXPECT_EQ(game.table.Cursor, 25);
}

TEST(XiangqiHistoryBrowser, EndMenuReturnsToItsHistoryItem) {
    ControllerHarness h;
    h.Start(0, true);
    h.SendAll({"resign", "confirm"});
    // The end menu opens at index 0, so two steps down reach its history item at 2.
    h.SendAll({"down", "down", "confirm"});
    ASSERT_TRUE(h.table.HistoryOpen);
    h.table.HistoryLoaded(h.listReads.back(), {}, "");
    h.Send("escape");
    EXPECT_EQ(h.table.MenuIndex, 2);
    EXPECT_EQ(h.LastSpoken(), "历史对战记录");
    EXPECT_EQ(h.table.MenuItems(), XiangqiController::AtTheDesktop(XiangqiController::EndMenu));
}

}  // namespace
}  // namespace SorrelDesktop
