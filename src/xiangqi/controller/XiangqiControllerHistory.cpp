/*
 * Runs the spoken browser of saved games as a menu of two levels: the list of records, and the
 * lines of one record. An empty historyRecord means the list level, and a filled one names the
 * record being read. Reads are asynchronous: RequestHistory shows placeholder items and passes on
 * the current generation, and HistoryLoaded or HistoryRecordLoaded takes the answer only while
 * that number still matches. Every list built here ends with a way back, which HistoryCommand
 * relies on.
 */
#include <algorithm>

#include "xiangqi/controller/XiangqiController.h"

namespace SorrelDesktop {

namespace {

// What a record read back offers after its lines.
const std::string ReviewItem = "复盘";
const std::string ExportItem = "导出棋谱";

}  // namespace

// A piece in hand goes back to its square, with the cursor on it. historyRecord must be empty
// before RequestHistory, because that is what selects the list read.
void XiangqiController::OpenHistory() {
    Invalidate();
    Stop();
    if (Held >= 0) {
        Cursor = Held;
        Held = -1;
    }
    HistoryOpen = true;
    MenuOpen = true;
    historyRecord.clear();
    RequestHistory();
}

// Serves the first read, the opening of an entry and a retry alike; historyRecord alone decides
// which read is made.
void XiangqiController::RequestHistory() {
    Invalidate();
    historyError.clear();
    HistoryLoading = true;
    MenuIndex = 0;
    historyItems = {"正在读取对战记录",
                    historyRecord.empty() ? "返回象棋菜单" : "返回历史对战记录"};
    // The placeholders stand before the read starts, so an answer that comes at once replaces them
    // instead of being overwritten.
    Say(historyItems.front());
    if (historyRecord.empty()) {
        ReadHistory(generation);
    } else {
        ReadHistoryRecord(generation, historyRecord);
    }
}

// Builds the items from the entries already held, so leaving a record needs no new read. Item i
// must stay entry i, since HistoryCommand indexes historyEntries with MenuIndex.
void XiangqiController::ShowHistoryList() {
    historyRecord.clear();
    historyError.clear();
    MenuIndex = 0;
    historyItems.clear();
    for (const auto& entry : historyEntries) {
        historyItems.push_back(entry.Title());
    }
    if (historyItems.empty()) {
        historyItems.push_back("还没有历史对战记录");
    }
    historyItems.push_back("返回象棋菜单");
    Say(historyItems.front());
}

void XiangqiController::HistoryLoaded(std::int64_t ticket,
                                      const std::vector<XiangqiHistory::Entry>& entries,
                                      const std::string& error) {
    // A second answer to the same read, or one for a record read, is not this list.
    if (ticket != generation || !HistoryOpen || !Active || Closed || !HistoryLoading ||
        !historyRecord.empty()) {
        return;
    }
    historyError = error;
    HistoryLoading = false;
    MenuIndex = 0;
    if (error.empty()) {
        historyEntries = entries;
        ShowHistoryList();
        return;
    }
    historyItems = {"读取记录失败，选择重试", "返回象棋菜单"};
    Say(historyItems.front());
}

// A record of 40 lines gives 43 items: review at 40, export at 41, back at 42. HistoryCommand and
// CloseReview count these places from the end.
void XiangqiController::HistoryRecordLoaded(std::int64_t ticket, const std::string& text,
                                            const std::string& error) {
    if (ticket != generation || !HistoryOpen || !Active || Closed || !HistoryLoading ||
        historyRecord.empty()) {
        return;
    }
    historyError = error;
    HistoryLoading = false;
    MenuIndex = 0;
    if (error.empty()) {
        historyText = text;
        historyItems = XiangqiHistory::Lines(text);
        if (historyItems.empty()) {
            historyItems.push_back("棋局记录为空");
        } else {
            historyItems.push_back(ReviewItem);
            historyItems.push_back(ExportItem);
        }
        historyItems.push_back("返回历史对战记录");
    } else {
        historyItems = {"读取棋局失败，选择重试", "返回历史对战记录"};
    }
    Say(historyItems.front());
}

void XiangqiController::HistoryBack() {
    Invalidate();
    Stop();
    HistoryLoading = false;
    if (!historyRecord.empty()) {
        ShowHistoryList();
        return;
    }
    // Must be cleared before MenuCommands, which returns no commands while history is open.
    HistoryOpen = false;
    historyItems.clear();
    const auto commands = MenuCommands();
    const auto found = std::find(commands.begin(), commands.end(), "history");
    MenuIndex = static_cast<int>(found - commands.begin());
    SayMenuItem();
}

void XiangqiController::HistoryCommand(const std::string& word) {
    const int count = static_cast<int>(historyItems.size());
    if (word == "escape" || word == "cancel" || word == "menu") {
        HistoryBack();
    } else if (word == "up" || word == "left" || word == "previous") {
        MenuIndex = (MenuIndex + count - 1) % count;
        SayMenuItem();
    } else if (word == "down" || word == "right" || word == "next") {
        MenuIndex = (MenuIndex + 1) % count;
        SayMenuItem();
    } else if (word != "confirm") {
        SayMenuItem();
    } else if (MenuIndex == count - 1) {
        HistoryBack();
    } else if (HistoryLoading) {
        Say(historyItems.front());
    } else if (!historyError.empty()) {
        RequestHistory();
    } else if (historyRecord.empty() && !historyEntries.empty()) {
        historyRecord = historyEntries[MenuIndex].Id();
        RequestHistory();
    } else if (!historyRecord.empty() && historyItems[MenuIndex] == ReviewItem &&
               MenuIndex == count - 3) {
        ReviewFromHistory();
    } else if (!historyRecord.empty() && historyItems[MenuIndex] == ExportItem &&
               MenuIndex == count - 2) {
        ExportRecord(historyRecord);
    } else {
        SayMenuItem();
    }
}

}  // namespace SorrelDesktop
