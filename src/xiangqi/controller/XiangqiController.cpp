/*
 * Turns command words into changes of the chess game and into speech, sounds and saved records.
 * Command is the entry: it tests the closed, paused, resignation, review, history and menu states
 * in a fixed order, and the first that applies takes the word, so set-up and board commands see
 * only what is left. Set-up ends in StartGame, which creates the game; on the board, Confirm lifts
 * a piece, then plays it and calls Schedule for the computer's turn. Squares run from 0 to 89 as
 * row times 9 plus column, counted from Red's back rank.
 */
#include "xiangqi/controller/XiangqiController.h"

#include <algorithm>
#include <stdexcept>

#include "xiangqi/controller/XiangqiEndgames.h"
#include "xiangqi/controller/XiangqiQuestions.h"
#include "xiangqi/controller/XiangqiRecordText.h"

namespace SorrelDesktop {

namespace {

// The order matters: SetupCommand reads index 0 as the player moving first, and EndgameOption must
// stay the index of the last entry.
const std::vector<std::string> SideOptions = {"你先走", "电脑先走", "残局"};
constexpr int EndgameOption = 2;

}  // namespace

const std::array<std::string, 5> XiangqiController::Difficulties = {"入门", "普通", "困难", "大师",
                                                                    "最强"};
const std::array<int, 5> XiangqiController::ThinkMs = {200, 500, 1000, 2500, 5000};

XiangqiController::XiangqiController(bool android) : IsAndroid(android) {}

// Notice is kept even while paused or closed, when nothing is spoken, so that resume can say the
// latest text.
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

// Turns a place on the screen, row 0 at the top, into a square, with the player's side at the
// bottom. The lower left corner, column 0 and row 9, is square 0 for Red and 9 * 9 + 8 = 89 for
// Black.
int XiangqiController::At(int column, int row) const {
    const XiangqiGame* shown = trying ? trying.get() : Game.get();
    if (shown == nullptr || shown->HumanRed) {
        return (9 - row) * 9 + column;
    }
    return row * 9 + (8 - column);
}

const XiangqiGame* XiangqiController::ShownGame() const {
    // Comes before the menu test, since a review can lie over the end menu and its tried position
    // must still show.
    if (trying) {
        return trying.get();
    }
    return MenuOpen || Stage != Playing ? nullptr : Game.get();
}

XiangqiGame& XiangqiController::Board() {
    return trying ? *trying : *Game;
}

std::vector<std::string> XiangqiController::SetupOptions() const {
    if (Stage != ChoosingEndgame) {
        return SideOptions;
    }
    std::vector<std::string> names;
    for (const auto& game : XiangqiEndgame::All()) {
        names.push_back(game.Name);
    }
    return names;
}

void XiangqiController::Browse(int column, int row) {
    if (!Active || Closed || ShownGame() == nullptr || row < 0 || row > 9 || column < 0 ||
        column > 8) {
        return;
    }
    const int square = At(column, row);
    if (square != Cursor) {
        PlaceCursor(square);
    }
}

void XiangqiController::PlaceCursor(int square) {
    const XiangqiGame& game = Board();
    Cursor = square;
    if (PositionSoundOn) {
        // Both are counted from the player's own side: square 4 for Red gives file 9 - 4 = 5 and
        // rank 1, and square 85 for Black gives file 4 + 1 = 5 and rank 10 - 9 = 1.
        const int file = game.HumanRed ? 9 - square % 9 : square % 9 + 1;
        const int rank = game.HumanRed ? square / 9 + 1 : 10 - square / 9;
        PositionSound(file, rank);
    }
    Say(game.Cell(Cursor));
}

bool XiangqiController::HumanTurn() const {
    return Game->RedTurn == Game->HumanRed;
}

std::string XiangqiController::StartLine() const {
    if (RequestMoves(Game->StartPosition(), {}).empty()) {
        return "";
    }
    return XiangqiRecordText::StartLine + Game->StartPosition() + "\n";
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
    return StartLine() + body + closing;
}

void XiangqiController::Command(const std::string& command) {
    if (Closed) {
        return;
    }
    if (command == "pause") {
        Active = false;
        // A pause drops an open resignation question and any engine request; Invalidate clears
        // Thinking, so Schedule can ask afresh on resume.
        resignAsked = false;
        Invalidate();
        Stop();
        return;
    }
    if (command == "resume") {
        if (Active) {
            return;
        }
        // Must be set before anything below speaks, because Say is silent while inactive.
        Active = true;
        // The pause cancelled the analysis under way, so an unfinished review sends its next
        // request again.
        if (ReviewOpen && !trying && !review->Complete()) {
            SayMenuItem();
            SendAnalysis(Analysis::Review, ReviewMs, review->NextRequest());
            return;
        }
        if (HistoryOpen && HistoryLoading && !ReviewOpen) {
            RequestHistory();
            return;
        }
        if (trying) {
            Say(trying->Cell(Cursor));
        } else if (MenuOpen) {
            SayMenuItem();
        } else if (Stage == Playing) {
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
    // Answers pass ahead of the pause, question and menu tests: Answer does its own checks, and an
    // engine reply must not be taken as the word that settles a resignation.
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
    if (ReviewOpen) {
        ReviewCommand(command);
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
        endgame.clear();
        Stage = ChoosingLevel;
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
    if (command == "position-sound") {
        TogglePositionSound();
        return;
    }
    if (Stage != Playing) {
        SetupCommand(command);
    } else {
        BoardCommand(command);
    }
}

void XiangqiController::SetupCommand(const std::string& word) {
    const std::vector<std::string> options =
        Stage == ChoosingLevel ? std::vector<std::string>(Difficulties.begin(), Difficulties.end())
                               : SetupOptions();
    const int count = static_cast<int>(options.size());
    if (word == "up" || word == "left") {
        // Adding count before the subtraction keeps the remainder from going negative: with five
        // levels, moving up from 0 gives (0 + 5 - 1) % 5 = 4.
        Selection = (Selection + count - 1) % count;
    } else if (word == "down" || word == "right") {
        Selection = (Selection + 1) % count;
    } else if (word == "cancel" && Stage == ChoosingSide) {
        Stage = ChoosingLevel;
        // Going back highlights the level chosen earlier instead of the first one.
        Selection = Difficulty;
        Say(SetupPrompt());
        return;
    } else if (word == "cancel" && Stage == ChoosingEndgame) {
        Stage = ChoosingSide;
        Selection = EndgameOption;
        Say(SetupPrompt());
        return;
    } else if (word == "confirm" && Stage == ChoosingLevel) {
        Difficulty = Selection;
        Stage = ChoosingSide;
        Selection = 0;
        Say(SetupPrompt());
        return;
    } else if (word == "confirm" && Stage == ChoosingSide && Selection == EndgameOption) {
        Stage = ChoosingEndgame;
        Selection = 0;
        Say(SetupPrompt());
        return;
    } else if (word == "confirm" && Stage == ChoosingEndgame) {
        const XiangqiEndgame& chosen = XiangqiEndgame::All()[static_cast<std::size_t>(Selection)];
        endgame = chosen.Name;
        StartGame(chosen.Position, true);
        return;
    } else if (word == "confirm") {
        endgame.clear();
        StartGame(StartPosition, Selection == 0);
        return;
    }
    // Reached by the arrows and by words that do nothing at this stage, such as cancel while
    // choosing the level; the current option is then said again.
    Say(options[static_cast<std::size_t>(Selection)]);
}

bool XiangqiController::StartGame(const std::string& position, bool playerFirst) {
    std::shared_ptr<XiangqiGame> game;
    try {
        if (position.empty()) {
            game = std::make_shared<XiangqiGame>(playerFirst);
        } else {
            game = std::make_shared<XiangqiGame>(true, position);
            // The position's text decides which colour moves, so the player's colour follows from
            // it: with Black to move and the player first, false == true makes HumanRed false and
            // the player Black.
            game->HumanRed = game->RedTurn == playerFirst;
        }
    } catch (const std::invalid_argument& error) {
        // This method has not yet touched the game or the stage, so a rejected position leaves
        // both as they were.
        Say(std::string("局面无效：") + error.what() + "。");
        return false;
    }
    Game = std::move(game);
    Stage = Playing;
    // Squares 4 and 85 are the middles of Red's and Black's back ranks; the loop replaces them
    // with the square where the player's king really stands.
    Cursor = Game->HumanRed ? 4 : 85;
    for (int square = 0; square < 90; ++square) {
        if (Game->Board[square] == (Game->HumanRed ? 'K' : 'k')) {
            Cursor = square;
        }
    }
    Held = -1;
    RecordIndex = -1;
    // A failure of the previous game's engine must not hold up this one.
    EngineFailed = false;
    Persist(StartLine() + Game->Status());
    Sound("newgame");
    if (!endgame.empty()) {
        Say("残局" + endgame + "，" + Game->Status());
    } else if (!position.empty()) {
        Say("从给定局面开始，" + Game->Status());
    } else {
        Say(Game->Status());
    }
    Schedule();
    return true;
}

void XiangqiController::BoardCommand(const std::string& word) {
    if (Question(word)) {
        return;
    }
    if (word == "hint") {
        Hint();
    } else if (word == "review") {
        if (!Game->Finished) {
            Say("对局结束后才能复盘");
            return;
        }
        StartReview(
            std::make_unique<XiangqiReview>(Game->StartPosition(), Game->Moves, Game->HumanRed),
            false);
    } else if (word == "export") {
        ExportRecord("");
    } else if (word == "undo") {
        Undo();
    } else if (word == "status") {
        Say(Game->Status());
    } else if (word == "previous" || word == "next") {
        StepRecord(word == "next");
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
    // Any word uses up the question: one other than confirm only cancels, and is not carried out
    // as a command as well.
    resignAsked = false;
    if (word != "confirm" || Stage != Playing || !Game || Game->Finished) {
        Say("已取消认输。");
        return;
    }
    Invalidate();
    Held = -1;
    Game->Resign();
    End(true);
}

std::string XiangqiController::SetupPrompt() const {
    if (Stage == ChoosingLevel) {
        return "请选择难度：" + Difficulties[Selection];
    }
    const std::string option = SetupOptions()[static_cast<std::size_t>(Selection)];
    return (Stage == ChoosingEndgame ? "请选择残局：" : "请选择谁先走：") + option;
}

bool XiangqiController::Question(const std::string& word) {
    XiangqiGame& game = Board();
    if (word == "read") {
        std::string text = game.Cell(Cursor);
        if (Held >= 0) {
            text += "，手中拿着" + game.Cell(Held);
        }
        Say(text);
    } else if (word == "up" || word == "down" || word == "left" || word == "right") {
        MoveCursor(word);
    } else if (word == "pieces" || word == "other-pieces") {
        // The colour goes by whose turn it is, not by the player's side: with Black to move,
        // "pieces" passes false and "other-pieces" passes true.
        Say(XiangqiQuestions::Pieces(game, game.RedTurn == (word == "pieces")));
    } else if (word == "file") {
        Say(XiangqiQuestions::File(game, Cursor));
    } else if (word == "rank") {
        Say(XiangqiQuestions::Rank(game, Cursor));
    } else if (word == "attackers") {
        Say(XiangqiQuestions::Attackers(game, Cursor));
    } else if (word == "moves") {
        Say(XiangqiQuestions::Moves(game, Cursor));
    } else if (word == "last") {
        Say(XiangqiQuestions::Last(game));
    } else if (word == "material") {
        Say(XiangqiQuestions::Material(game));
    } else {
        return false;
    }
    return true;
}

void XiangqiController::TogglePositionSound() {
    PositionSoundOn = !PositionSoundOn;
    try {
        SavePositionSound(PositionSoundOn);
    } catch (...) {
        Say("位置音设置保存失败，请重新设置。");
        return;
    }
    Say(PositionSoundOn ? "位置音已开启" : "位置音已关闭");
}

void XiangqiController::Undo() {
    const auto moves = static_cast<int>(Game->Moves.size());
    // When the player is to move, the computer has already replied and the player's own move is
    // the last but one: after 6 moves that is index 4. While the computer is to move it is the
    // last. A negative index leaves the cursor where it is.
    const int last = HumanTurn() ? moves - 2 : moves - 1;
    // Read before UndoHumanMove takes the move away; its first two characters name the square it
    // started from.
    const int from =
        last >= 0 ? XiangqiGame::Square(Game->Moves[last][0], Game->Moves[last][1]) : Cursor;
    if (!Game->UndoHumanMove()) {
        Say(Game->Finished ? "本局已经结束，不能悔棋" : "还没有可撤销的走棋");
        return;
    }
    // The computer may be thinking about the move just taken back, so its reply must become stale.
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
    // An index of -1, set by StartGame, Apply and Undo, means that browsing has not begun: with 6
    // records, previous starts at 5 and next at 0. From then on the ends hold without wrapping.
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
    const int sign = Board().HumanRed ? 1 : -1;
    if (direction == "up") {
        row += sign;
    } else if (direction == "down") {
        row -= sign;
    } else if (direction == "right") {
        column += sign;
    } else {
        column -= sign;
    }
    // Column and row are tested apart, since the combined number would hide a step off the side:
    // from square 8, column 9 in row 0 would give 9, the first square of the next row.
    if (column < 0 || column > 8 || row < 0 || row > 9) {
        Say("已到棋盘边缘");
        return;
    }
    PlaceCursor(row * 9 + column);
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
                       : "。按F5重新开始，退格退出。"));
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
    // When this move ends the game, Apply has already run End, and Schedule then finds nothing to
    // do.
    if (Apply(XiangqiGame::Move(Held, Cursor), true)) {
        Held = -1;
        Schedule();
        return;
    }
    // Held stays set after an illegal move, so another destination can be tried at once.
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
    Say("已放回原位，" + Board().Cell(Cursor));
}

}  // namespace SorrelDesktop
