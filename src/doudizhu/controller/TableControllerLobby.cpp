/*
 * Runs the spoken menus around online play, from choosing a mode through the table list and one
 * table's details to waiting at a seat, with two further stages that confirm leaving. LobbyStage
 * names the current menu and is empty when none is open. LobbyLabels lists its entries, LobbyIndex
 * is the cursor over them, and LobbyConfirm acts on the entry's position, so the order of labels
 * and the branches there must change together. CoinBusy and CoinRetry decide whether confirm may
 * send something new.
 */
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "doudizhu/controller/TableController.h"

namespace SorrelDesktop {

namespace {

// Digit 0 is empty so that round tens come out right: 10 reads "十" and 20 reads "二十".
const std::array<std::string, 10> NumeralDigits{"",   "一", "二", "三", "四",
                                                "五", "六", "七", "八", "九"};

// Table numbers up to 99 are read as words; anything else as digits.
std::string TableNumber(int id) {
    if (id >= 1 && id <= 9) {
        return NumeralDigits[static_cast<std::size_t>(id)];
    }
    // The teens drop the leading "一": 15 reads "十五", while 42 goes to the next branch and reads
    // "四十二".
    if (id >= 10 && id <= 19) {
        return "十" + NumeralDigits[static_cast<std::size_t>(id % 10)];
    }
    if (id >= 20 && id <= 99) {
        return NumeralDigits[static_cast<std::size_t>(id / 10)] + "十" +
               NumeralDigits[static_cast<std::size_t>(id % 10)];
    }
    return std::to_string(id);
}

// Empty, or nothing but spaces (ASCII, no-break or ideographic).
bool Blank(const std::string& text) {
    // Works on UTF-8 bytes, where the ideographic space takes three and the no-break space two.
    // Tabs and line breaks count as blank too.
    for (std::size_t i = 0; i < text.size();) {
        if (text.compare(i, 3, "\u3000") == 0) {
            i += 3;
        } else if (text.compare(i, 2, "\u00a0") == 0) {
            i += 2;
        } else if (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')) {
            i += 1;
        } else {
            return false;
        }
    }
    return true;
}

// Gives null for a seat past the end, an absent one or one nobody holds. The pointer leads into
// the table and lasts only as long as that entry does.
const LobbySeat* OccupiedSeat(const LobbyTable& table, std::size_t seat) {
    if (seat >= table.seats.size() || !table.seats[seat] || !table.seats[seat]->occupied) {
        return nullptr;
    }
    return &*table.seats[seat];
}

const LobbyTable* FindTable(const std::vector<LobbyTable>& tables, int id) {
    const auto found = std::find_if(tables.begin(), tables.end(),
                                    [id](const LobbyTable& t) { return t.id == id; });
    return found == tables.end() ? nullptr : &*found;
}

// `index` held inside 0 … count − 1; count must be positive.
std::size_t Within(int index, std::size_t count) {
    // With a count of 0 the upper bound would be −1, below the lower one, which std::clamp does
    // not allow.
    return static_cast<std::size_t>(std::clamp(index, 0, static_cast<int>(count) - 1));
}

// "，慢速桌，每步60秒" for a table whose turns outlast the usual 30 seconds.
std::string SlowTable(const LobbyTable& table) {
    if (table.turnSeconds <= 30) {
        return "";
    }
    return "，慢速桌，每步" + std::to_string(table.turnSeconds) + "秒";
}

// The preview before bidding counts as running too, since only the idle and end phases are
// excluded.
bool RoundRunning(int phase) {
    return phase != DoudizhuGame::IDLE && phase != DoudizhuGame::END;
}

}  // namespace

std::string TableController::ShownName(const std::string& nickname) {
    return Blank(nickname) ? std::string("玩家") : nickname;
}

bool TableController::LobbyVisible() const {
    return !LobbyStage.empty();
}

// Tells background refreshes from requests the player is waiting on; LobbyConfirm lets the player
// go on during the former.
bool TableController::OnlinePolling() const {
    return Online && CoinBusy && (coinKind == "online.poll" || coinKind == "online.list");
}

// Two players at a slow table in mid-round read as "第三桌2人，甲、乙，游戏中，慢速桌，每步60秒"; an empty table reads
// "第三桌无人".
std::string TableController::TableLabel(const LobbyTable& t) {
    std::vector<std::string> names;
    for (std::size_t seat = 0; seat < t.seats.size(); ++seat) {
        if (const LobbySeat* occupant = OccupiedSeat(t, seat)) {
            names.push_back(ShownName(occupant->nickname));
        }
    }
    std::string label = "第" + TableNumber(t.id) + "桌";
    if (names.empty()) {
        label += "无人";
    } else {
        label += std::to_string(names.size()) + "人，";
        for (std::size_t i = 0; i < names.size(); ++i) {
            label += (i > 0 ? "、" : "") + names[i];
        }
    }
    return label + (t.playing ? "，游戏中" : "") + SlowTable(t);
}

// The seat is counted from 0 but spoken from 1. An unknown table or an untaken seat reads as "无人".
std::string TableController::LobbySeatLabel(int seat) const {
    std::string label = std::to_string(seat + 1) + "号";
    const LobbyTable* table = FindTable(Tables, TableId);
    const LobbySeat* occupant =
        table && seat >= 0 ? OccupiedSeat(*table, static_cast<std::size_t>(seat)) : nullptr;
    if (!occupant) {
        return label + "无人";
    }
    return label + ShownName(occupant->nickname) + (occupant->host ? "，房主" : "");
}

// The table being looked at before sitting down, or the one sat at.
std::string TableController::TableTitle() const {
    // On the detail stage the player has not sat down yet, so the id comes from the list entry
    // under selectedTableIndex rather than from TableId.
    const int id = LobbyStage == "detail" && !Tables.empty()
                       ? Tables[Within(selectedTableIndex, Tables.size())].id
                       : TableId;
    std::string title = "第" + std::to_string(id) + "桌";
    const LobbyTable* table = FindTable(Tables, id);
    if (!table) {
        return title;
    }
    title += SlowTable(*table);
    // The title lists who sits; the labels below it read each seat in full.
    std::string seats;
    bool anyone = false;
    for (std::size_t seat = 0; seat < table->seats.size(); ++seat) {
        if (const LobbySeat* occupant = OccupiedSeat(*table, seat)) {
            seats += (anyone ? "；" : "") + ShownName(occupant->nickname) +
                     (occupant->host ? "，房主" : "");
            anyone = true;
        }
    }
    return anyone ? title + "。" + seats : title;
}

// A stage that is not empty yields at least one label, which the modulo in LobbyCommand and the
// call to Within both need. An empty table list therefore gets a placeholder entry.
std::vector<std::string> TableController::LobbyLabels() const {
    if (LobbyStage.empty()) {
        return {};
    }
    if (LobbyStage == "modes") {
        return {"人机对战", "联网对战"};
    }
    if (LobbyStage == "tables") {
        if (Tables.empty()) {
            return {"正在读取牌桌"};
        }
        std::vector<std::string> labels;
        for (const LobbyTable& t : Tables) {
            labels.push_back(TableLabel(t));
        }
        return labels;
    }
    if (LobbyStage == "detail") {
        return {"坐下", "返回大厅"};
    }
    // Cancel stands first in both leaving stages, and they open at index 0, so a hasty confirm
    // changes nothing.
    if (LobbyStage == "leave") {
        return {"取消离席", "确认离席"};
    }
    if (LobbyStage == "disconnect") {
        return {"取消退出", "确认退出游戏"};
    }
    return {IsHost ? "开始游戏" : "等待房主开始", "离开牌桌", LobbySeatLabel(0), LobbySeatLabel(1),
            LobbySeatLabel(2)};
}

std::string TableController::LobbyTitle() const {
    if (LobbyStage.empty()) {
        return "";
    }
    if (LobbyStage == "modes") {
        return "请选择对战方式";
    }
    if (LobbyStage == "tables") {
        return "选择牌桌";
    }
    if (LobbyStage == "leave") {
        return RoundRunning(Game.phase) ? "离席将按认输结算，是否离席？" : "是否离开牌桌？";
    }
    if (LobbyStage == "disconnect") {
        return "同步尚未完成。退出后服务器仍可能托管或结算本局，是否退出游戏？";
    }
    return TableTitle();
}

// The table list speaks only its entries: every one of them names its table.
std::string TableController::LobbyPrompt() const {
    // Without a lobby there are no labels, and Within must not be given a count of 0.
    if (!LobbyVisible()) {
        return "";
    }
    std::string prompt = LobbyStage == "tables" ? std::string() : LobbyTitle() + "。";
    const std::vector<std::string> labels = LobbyLabels();
    return prompt + labels[Within(LobbyIndex, labels.size())] + "。";
}

// Seated and at the table, polls come quickly so every move is heard at once;
// in the lobby or while paused they only keep the seat and the list alive.
double TableController::PollDelay() const {
    // The delays are in seconds.
    if (!Active || TableId == 0) {
        return 2;
    }
    return RoundRunning(Game.phase) ? 0.35 : 0.75;
}

void TableController::LobbyChoose(int index, double now) {
    if (Closed || !Active || Help || !LobbyVisible()) {
        return;
    }
    // An index outside the menu is ignored, not clamped, so it cannot pick a neighbouring entry. A
    // valid one goes through Command like a key press.
    if (index < 0 || index >= static_cast<int>(LobbyLabels().size())) {
        return;
    }
    LobbyIndex = index;
    Command("confirm", now);
}

// An empty stage means going back to the table, where the turn is spoken because LobbyPrompt would
// have nothing to say.
void TableController::ReturnToStage(const std::string& stage) {
    LobbyStage = stage;
    LobbyIndex = 0;
    Say(stage.empty() ? Game.briefTurn() : LobbyPrompt());
}

// Returns true when the step back was handled here, false when it is left to the caller.
bool TableController::HandleLobbyBack(double) {
    if (!ModeSelection) {
        return false;
    }
    // Must come before the busy test: the request may still be pending, and beforeDisconnect would
    // then be overwritten with "disconnect", so cancelling would lead back to this same question.
    if (LobbyStage == "disconnect") {
        ReturnToStage(beforeDisconnect);
        return true;
    }
    if (CoinBusy || CoinRetry) {
        // Even a background poll: leaving now may leave a move unsettled.
        beforeDisconnect = LobbyStage;
        LobbyStage = "disconnect";
        LobbyIndex = 0;
    } else if (TableId > 0) {
        if (LobbyStage == "leave") {
            ReturnToStage(RoundRunning(Game.phase) ? "" : "waiting");
            return true;
        }
        LobbyStage = "leave";
        LobbyIndex = 0;
    } else if (LobbyStage == "detail") {
        LobbyStage = "tables";
        LobbyIndex = selectedTableIndex;
    } else if (LobbyStage == "tables") {
        // CoinAction chooses its path by Online, so it is cleared on leaving the list, and polling
        // stops with it. The cursor lands on the online entry of the mode menu.
        Online = false;
        nextOnlinePoll = Never;
        LobbyStage = "modes";
        LobbyIndex = 1;
    } else {
        return false;
    }
    Say(LobbyPrompt());
    return true;
}

bool TableController::LobbyCommand(const std::string& command, double now) {
    if (command == "left" || command == "right" || command == "up" || command == "down") {
        const std::vector<std::string> labels = LobbyLabels();
        const int n = static_cast<int>(labels.size());
        const int step = command == "left" || command == "up" ? -1 : 1;
        // The first modulo brings in an index left over from a longer list: 7 among 5 entries
        // counts as 2, and a step right gives 3. Adding n keeps a step left from 0 positive.
        LobbyIndex = (LobbyIndex % n + n + step) % n;
        PlayEffect("browse");
        Feedback(labels[static_cast<std::size_t>(LobbyIndex)] + "。");
    } else if (command == "turn" || command == "status") {
        Say(LobbyPrompt());
    } else if (AidWord(command)) {
        Feedback(AidAnswer(command));
    } else if (command == "confirm") {
        LobbyConfirm(now);
    }
    return true;
}

void TableController::LobbyConfirm(double now) {
    const std::vector<std::string> labels = LobbyLabels();
    const std::size_t cursor = Within(LobbyIndex, labels.size());

    // Handled ahead of the busy test, because this stage is opened while a request is pending and
    // confirm would otherwise only be told to wait.
    if (LobbyStage == "disconnect") {
        if (cursor == 0) {
            ReturnToStage(beforeDisconnect);
            return;
        }
        // The request in flight is abandoned; the service may still settle it.
        CoinBusy = false;
        // With CoinBusy off, AcceptCoins drops a late reply to the abandoned request.
        CoinRetry = false;
        LeaveTable();
        return;
    }
    if (CoinBusy && !OnlinePolling()) {
        Feedback("正在同步，请稍候。");
        return;
    }
    // While a retry is due, confirm resends the stored request whatever entry the cursor is on.
    if (CoinRetry) {
        Resend();
        return;
    }

    if (LobbyStage == "modes") {
        Click();
        // Online and the stage are settled before CoinAction, which would otherwise send the start
        // down the online path.
        if (cursor == 0) {
            Online = false;
            LobbyStage = "";
            Game.finishSession();
            CoinAction("start", now, 0, std::nullopt);
        } else {
            Online = true;
            LobbyStage = "tables";
            LobbyIndex = 0;
            OnlineRequest("online.list", now, 0, "", "");
        }
    } else if (LobbyStage == "tables") {
        if (Tables.empty()) {
            OnlineRequest("online.list", now, 0, "", "");
            return;
        }
        selectedTableIndex = static_cast<int>(cursor);
        LobbyStage = "detail";
        LobbyIndex = 0;
        Say(LobbyPrompt());
    } else if (LobbyStage == "detail") {
        // The empty-list test also protects the call to Within below.
        if (cursor == 1 || Tables.empty()) {
            LobbyStage = "tables";
            LobbyIndex = selectedTableIndex;
            Say(LobbyPrompt());
            return;
        }
        OnlineRequest("online.sit", now, Tables[Within(selectedTableIndex, Tables.size())].id, "",
                      "");
    } else if (LobbyStage == "leave") {
        if (cursor == 0) {
            ReturnToStage(RoundRunning(Game.phase) ? "" : "waiting");
        } else {
            OnlineRequest("online.leave", now, 0, "", "");
        }
    } else if (LobbyStage == "waiting") {
        if (cursor == 0) {
            if (IsHost) {
                OnlineRequest("online.start", now, 0, "", "");
            } else {
                Say("请等待房主开始游戏。");
            }
        } else if (cursor == 1) {
            LobbyStage = "leave";
            LobbyIndex = 0;
            Say(LobbyPrompt());
        } else {
            // The three seat entries are there to be read; confirming one only repeats it.
            Feedback(labels[cursor] + "。");
        }
    }
}

}  // namespace SorrelDesktop
