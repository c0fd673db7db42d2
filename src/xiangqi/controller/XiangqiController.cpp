#include "xiangqi/controller/XiangqiController.h"

#include <algorithm>

namespace SorrelDesktop {

namespace {

const std::array<std::string, 2> FirstMoveOptions = {"你先走", "电脑先走"};

}  // namespace

const std::array<std::string, 5> XiangqiController::Difficulties = {"入门", "普通", "困难", "大师",
                                                                    "最强"};
const std::array<int, 5> XiangqiController::ThinkMs = {200, 500, 1000, 2500, 5000};

XiangqiController::XiangqiController(bool android) : IsAndroid(android) {}

void XiangqiController::Say(const std::string& text) {
    Notice = text;
    if (Active && !Closed) {
        Speak(text);
    }
}

void XiangqiController::Tell(const std::string& text) {
    Notice = text;
    if (Active && !Closed) {
        (Narrate ? Narrate : Speak)(text);
    }
}

int XiangqiController::At(int column, int row) const {
    if (!Game || Game->HumanRed) {
        return (9 - row) * 9 + column;
    }
    return row * 9 + (8 - column);
}

void XiangqiController::Browse(int column, int row) {
    if (!Active || Closed || MenuOpen || Stage != 2 || row < 0 || row > 9 || column < 0 ||
        column > 8) {
        return;
    }
    const int square = At(column, row);
    if (square != Cursor) {
        Cursor = square;
        Say(Game->Cell(Cursor));
    }
}

bool XiangqiController::HumanTurn() const {
    return Game->RedTurn == Game->HumanRed;
}

std::string XiangqiController::Body(const std::string& closing) const {
    std::string body;
    for (const auto& line : Game->Records) {
        body += line;
        body += '\n';
    }
    if (Game->Records.empty()) {
        body += '\n';
    }
    return body + closing;
}

void XiangqiController::Command(const std::string& command) {
    if (Closed) {
        return;
    }
    if (command == "pause") {
        Active = false;
        resignAsked = false;
        Invalidate();
        Stop();
        return;
    }
    if (command == "resume") {
        if (Active) {
            return;
        }
        Active = true;
        if (HistoryOpen && HistoryLoading) {
            RequestHistory();
            return;
        }
        if (MenuOpen) {
            SayMenuItem();
        } else if (Stage == 2) {
            Say(Game->Status());
        } else if (!welcomed) {
            Say(std::string("欢迎来到象棋。") +
                (IsAndroid ? "单指滑动选择，单指双击确认，双指长按打开菜单。"
                           : "方向键选择，回车确认，Esc打开菜单。") +
                SetupPrompt());
        } else {
            Say(Notice);
        }
        welcomed = true;
        Schedule();
        return;
    }
    if (command == "exit" || command == "back") {
        Active = false;
        Closed = true;
        Invalidate();
        Stop();
        Exit();
        return;
    }
    if (command.starts_with("answer:")) {
        Answer(command);
        return;
    }
    if (!Active) {
        return;
    }
    if (resignAsked) {
        AnswerResignation(command);
        return;
    }
    if (HistoryOpen) {
        HistoryCommand(command);
        return;
    }
    if (command == "history") {
        OpenHistory();
        return;
    }
    if (command == "new") {
        Invalidate();
        Stop();
        MenuOpen = false;
        Held = -1;
        Game.reset();
        Stage = 0;
        Selection = 0;
        Say(SetupPrompt());
        return;
    }
    if (command == "escape") {
        if (MenuOpen) {
            CloseMenu();
        } else if (Held >= 0) {
            ReturnPiece();
        } else {
            OpenMenu();
        }
        return;
    }
    if (command == "menu") {
        if (MenuOpen) {
            CloseMenu();
        } else {
            OpenMenu();
        }
        return;
    }
    if (MenuOpen) {
        MenuCommand(command);
        return;
    }
    if (command == "help") {
        Say(Help());
        return;
    }
    if (Stage < 2) {
        SetupCommand(command);
    } else {
        BoardCommand(command);
    }
}

void XiangqiController::SetupCommand(const std::string& word) {
    const int count = Stage == 0 ? static_cast<int>(Difficulties.size())
                                 : static_cast<int>(FirstMoveOptions.size());
    const auto option = [this] {
        return Stage == 0 ? Difficulties[Selection] : FirstMoveOptions[Selection];
    };
    if (word == "up" || word == "left") {
        Selection = (Selection + count - 1) % count;
    } else if (word == "down" || word == "right") {
        Selection = (Selection + 1) % count;
    } else if (word == "cancel" && Stage == 1) {
        Stage = 0;
        Selection = Difficulty;
        Say(SetupPrompt());
        return;
    } else if (word == "confirm" && Stage == 0) {
        Difficulty = Selection;
        Stage = 1;
        Selection = 0;
        Say(SetupPrompt());
        return;
    } else if (word == "confirm") {
        Game = std::make_shared<XiangqiGame>(Selection == 0);
        Stage = 2;
        Cursor = Game->HumanRed ? 4 : 85;
        Held = -1;
        RecordIndex = -1;
        // A failure of the previous game's engine must not hold up this one.
        EngineFailed = false;
        Persist(Game->Status());
        Sound("newgame");
        Say(Game->Status());
        Schedule();
        return;
    }
    Say(option());
}

void XiangqiController::BoardCommand(const std::string& word) {
    if (word == "undo") {
        Undo();
    } else if (word == "status") {
        Say(Game->Status());
    } else if (word == "read") {
        std::string text = Game->Cell(Cursor);
        if (Held >= 0) {
            text += "，手中拿着" + Game->Cell(Held);
        }
        Say(text);
    } else if (word == "previous" || word == "next") {
        StepRecord(word == "next");
    } else if (word == "up" || word == "down" || word == "left" || word == "right") {
        MoveCursor(word);
    } else if (word == "cancel") {
        ReturnPiece();
    } else if (word == "resign") {
        // Giving up cannot be taken back: one question first.
        if (!Game->Finished) {
            resignAsked = true;
            Say(IsAndroid ? "确定认输吗？单指双击确认，三指单击取消。"
                          : "确定认输吗？回车确认，Esc取消。");
        }
    } else if (word == "retry") {
        if (EngineFailed) {
            EngineFailed = false;
            Schedule();
        }
    } else if (word == "confirm") {
        Confirm();
    }
}

void XiangqiController::AnswerResignation(const std::string& word) {
    resignAsked = false;
    if (word != "confirm" || Stage != 2 || !Game || Game->Finished) {
        Say("已取消认输。");
        return;
    }
    Invalidate();
    Held = -1;
    Game->Resign();
    End(true);
}

std::string XiangqiController::SetupPrompt() const {
    if (Stage == 0) {
        return "请选择难度：" + Difficulties[Selection];
    }
    return "请选择谁先走：" + FirstMoveOptions[Selection];
}

void XiangqiController::Undo() {
    const auto moves = static_cast<int>(Game->Moves.size());
    const int last = HumanTurn() ? moves - 2 : moves - 1;
    const int from =
        last >= 0 ? XiangqiGame::Square(Game->Moves[last][0], Game->Moves[last][1]) : Cursor;
    if (!Game->UndoHumanMove()) {
        Say(Game->Finished ? "本局已经结束，不能悔棋" : "还没有可撤销的走棋");
        return;
    }
    Invalidate();
    Stop();
    EngineFailed = false;
    Held = -1;
    RecordIndex = -1;
    Cursor = from;
    Persist(Body(Game->Status()));
    Say("已悔棋，" + Game->Status());
}

void XiangqiController::StepRecord(bool forward) {
    const auto& records = Game->Records;
    if (records.empty()) {
        Say("本局还没有走棋记录");
        return;
    }
    const int count = static_cast<int>(records.size());
    if (RecordIndex < 0 || RecordIndex >= count) {
        RecordIndex = forward ? 0 : count - 1;
    } else if (forward) {
        RecordIndex = std::min(RecordIndex + 1, count - 1);
    } else {
        RecordIndex = std::max(RecordIndex - 1, 0);
    }
    Say(records[RecordIndex]);
}

void XiangqiController::MoveCursor(const std::string& direction) {
    int column = Cursor % 9;
    int row = Cursor / 9;
    // Seen from Black's side both axes are turned round.
    const int sign = Game->HumanRed ? 1 : -1;
    if (direction == "up") {
        row += sign;
    } else if (direction == "down") {
        row -= sign;
    } else if (direction == "right") {
        column += sign;
    } else {
        column -= sign;
    }
    if (column < 0 || column > 8 || row < 0 || row > 9) {
        Say("已到棋盘边缘");
        return;
    }
    Cursor = row * 9 + column;
    Say(Game->Cell(Cursor));
}

void XiangqiController::Confirm() {
    if (EngineFailed) {
        EngineFailed = false;
        Schedule();
        return;
    }
    if (Game->Finished) {
        Say(Game->Status() +
            (IsAndroid ? "。双指长按打开菜单，选择重新选择难度可开始新棋局，返回键返回工具。"
                       : "。按F5重新开始，退格返回工具。"));
        return;
    }
    if (!HumanTurn()) {
        Say("请等待电脑走棋");
        return;
    }
    if (Held < 0) {
        const char piece = Game->Board[Cursor];
        if (piece != '\0' && XiangqiGame::Red(piece) == Game->RedTurn) {
            Held = Cursor;
            Sound("moveChess");
            Say("拿起" + Game->Cell(Held));
        } else {
            Sound("illegal");
            Say("请选择自己的棋子");
        }
        return;
    }
    if (Held == Cursor) {
        ReturnPiece();
        return;
    }
    if (Apply(XiangqiGame::Move(Held, Cursor), true)) {
        Held = -1;
        Schedule();
        return;
    }
    Sound("illegal");
    Say(IsAndroid ? "不能这样走，请重新选择落点，或双指长按打开菜单并放回棋子。"
                  : "不能这样走，请重新选择落点，或按Esc放回");
}

void XiangqiController::ReturnPiece() {
    if (Held < 0) {
        return;
    }
    Cursor = Held;
    Held = -1;
    Sound("selectChess");
    Say("已放回原位，" + Game->Cell(Cursor));
}

}  // namespace SorrelDesktop
