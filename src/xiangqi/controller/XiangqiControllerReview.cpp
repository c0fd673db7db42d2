/*
 * Reviews a game with the engine and lets the player try other moves at each mistake. StartReview
 * sends the first position, and ReviewAnswer stores each value and asks for the next until the
 * review is complete and ShowMistakes lists the results. Confirming a mistake starts a trial on a
 * separate board, and while that exists ReviewCommand hands all words to TryCommand. CloseReview
 * drops everything and returns to the menu item the review was started from, in the record or in
 * the end menu.
 */
#include <algorithm>

#include "xiangqi/controller/XiangqiController.h"
#include "xiangqi/controller/XiangqiRecordText.h"

namespace SorrelDesktop {

namespace {

constexpr std::size_t ProgressEvery = 10;

// "error X" yields X, the six characters of the prefix being cut; any other payload gets the
// general text.
std::string Reason(const std::string& payload) {
    return payload.starts_with("error ") ? payload.substr(6) : "返回的分析无效。";
}

}  // namespace

// Fewer moves than lines means the record breaks off at the next one: 12 moves from 30 lines
// announces step 13 as irregular and reviews the first 12. A record without any lines passes on to
// StartReview, which refuses it.
void XiangqiController::ReviewFromHistory() {
    const XiangqiRecordText record = XiangqiRecordText::Read(historyText);
    const std::vector<std::string> moves = record.Moves();
    std::string preface;
    if (moves.size() < record.Lines.size()) {
        preface = "第" + std::to_string(moves.size() + 1) + "步记录不合规则，";
        if (moves.empty()) {
            Say(preface + "无法复盘。");
            return;
        }
        preface += "只复盘前" + std::to_string(moves.size()) + "步。";
    }
    const std::string start =
        record.Start.empty() ? XiangqiGame(record.HumanRed).StartPosition() : record.Start;
    StartReview(std::make_unique<XiangqiReview>(start, moves, record.HumanRed), true, preface);
}

void XiangqiController::StartReview(std::unique_ptr<XiangqiReview> game, bool fromHistory,
                                    const std::string& preface) {
    if (game->Moves() == 0) {
        Say("本局没有走棋，无法复盘。");
        return;
    }
    Invalidate();
    Stop();
    // Sent before the review members are set, so a refusal leaves no half-opened review behind.
    if (!SendAnalysis(Analysis::Review, ReviewMs, game->NextRequest())) {
        Say("暂不支持复盘。");
        return;
    }
    review = std::move(game);
    ReviewOpen = true;
    MenuOpen = true;
    reviewFromHistory = fromHistory;
    // A trial moves Cursor about its own board, so the real place is kept here for CloseReview.
    boardCursor = Cursor;
    Held = -1;
    MenuIndex = 0;
    reviewItems = {"正在复盘", "取消复盘"};
    // There is one more position than moves, each taking ReviewMs, and the added 1 makes up for
    // the division rounding down. At 500 ms, 60 moves would give 61 * 500 / 1000 + 1 = 31 seconds.
    const std::size_t seconds = (review->Moves() + 1) * ReviewMs / 1000 + 1;
    Say(preface + "开始复盘，共" + std::to_string(review->Moves()) + "步，约" +
        std::to_string(seconds) + "秒。");
}

// Evaluated() is here still the index of the position being answered, so the side to move must be
// looked up before Add. One unreadable answer ends the whole review.
void XiangqiController::ReviewAnswer(const std::string& payload) {
    const auto evaluation =
        XiangqiEvaluation::Read(payload, review->RedToMove(review->Evaluated()));
    if (!evaluation) {
        CloseReview("复盘中断，" + Reason(payload));
        return;
    }
    review->Add(*evaluation);
    if (review->Complete()) {
        ShowMistakes();
        return;
    }
    // The first value belongs to the start position, so moves run one behind values: the eleventh
    // value announces 10 moves.
    const std::size_t done = review->Evaluated() - 1;
    if (done > 0 && done % ProgressEvery == 0) {
        Say("已分析" + std::to_string(done) + "步，共" + std::to_string(review->Moves()) + "步");
    }
    SendAnalysis(Analysis::Review, ReviewMs, review->NextRequest());
}

// Item i must stay mistake i, because StartTry takes MenuIndex as an index into mistakes.
void XiangqiController::ShowMistakes() {
    mistakes = review->Mistakes();
    reviewItems.clear();
    for (const auto& mistake : mistakes) {
        reviewItems.push_back(mistake.Sentence);
    }
    if (mistakes.empty()) {
        reviewItems.push_back("没有明显失误");
    }
    reviewItems.push_back("结束复盘");
    MenuIndex = 0;
    Say("复盘完成。" + reviewItems.front());
}

void XiangqiController::CloseReview(const std::string& preface) {
    Invalidate();
    Stop();
    // Cleared before the menu is looked up below, since MenuItems and MenuCommands both test it.
    ReviewOpen = false;
    review.reset();
    trying.reset();
    mistakes.clear();
    reviewItems.clear();
    Held = -1;
    Cursor = boardCursor;
    if (reviewFromHistory) {
        // The record's "复盘" item, third from its end.
        MenuIndex = static_cast<int>(historyItems.size()) - 3;
    } else {
        MenuOpen = true;
        // Only the end menu has the word "review", at index 3, so this way back needs a finished
        // game.
        const auto commands = MenuCommands();
        MenuIndex = static_cast<int>(std::find(commands.begin(), commands.end(), "review") -
                                     commands.begin());
    }
    Say(preface + MenuItems()[static_cast<std::size_t>(MenuIndex)]);
}

void XiangqiController::ReviewCommand(const std::string& word) {
    if (trying) {
        TryCommand(word);
        return;
    }
    const int count = static_cast<int>(reviewItems.size());
    if (word == "escape" || word == "cancel" || word == "menu") {
        CloseReview(review->Complete() ? "" : "已取消复盘。");
    } else if (word == "up" || word == "left" || word == "previous") {
        MenuIndex = (MenuIndex + count - 1) % count;
        SayMenuItem();
    } else if (word == "down" || word == "right" || word == "next") {
        MenuIndex = (MenuIndex + 1) % count;
        SayMenuItem();
    } else if (word != "confirm") {
        SayMenuItem();
    } else if (MenuIndex == count - 1) {
        CloseReview(review->Complete() ? "" : "已取消复盘。");
    } else if (!review->Complete()) {
        Say("正在复盘，已分析" +
            std::to_string(review->Evaluated() > 0 ? review->Evaluated() - 1 : 0) + "步，共" +
            std::to_string(review->Moves()) + "步");
    } else if (static_cast<std::size_t>(MenuIndex) < mistakes.size()) {
        StartTry();
    } else {
        SayMenuItem();
    }
}

// MenuIndex is left alone during a trial, so leaving it speaks the same mistake again. The cursor
// starts on the square that the played move left.
void XiangqiController::StartTry() {
    tried = static_cast<std::size_t>(MenuIndex);
    const std::size_t move = mistakes[tried].Move;
    trying = std::make_unique<XiangqiGame>(review->Before(move));
    Held = -1;
    const std::string& played = review->Move(move);
    Cursor = XiangqiGame::Square(played[0], played[1]);
    Say("试走：轮到你走，光标在" + trying->Cell(Cursor) + "。" +
        (IsAndroid ? "双指长按回到复盘。" : "按Esc回到复盘。"));
}

void XiangqiController::TryCommand(const std::string& word) {
    if (word == "escape" || word == "menu" || word == "cancel") {
        // The first cancel only puts the piece back; the next one ends the trial.
        if (Held >= 0) {
            ReturnPiece();
            return;
        }
        trying.reset();
        // Without this, TryConfirm would go on refusing moves in the next trial as still being
        // analysed.
        analysis = Analysis::None;
        SayMenuItem();
    } else if (word == "confirm") {
        TryConfirm();
    } else {
        Question(word);
    }
}

// The first confirmation picks up a piece of the side to move, and the second names its target.
// The move is never made on the trial board; only its value is asked for, so another move can be
// tried from the same position.
void XiangqiController::TryConfirm() {
    XiangqiGame& game = *trying;
    if (analysis == Analysis::Try) {
        Say("正在分析，请稍候");
        return;
    }
    if (Held < 0) {
        const char piece = game.Board[Cursor];
        if (piece != '\0' && XiangqiGame::Red(piece) == game.RedTurn) {
            Held = Cursor;
            Sound("moveChess");
            Say("拿起" + game.Cell(Held));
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
    if (!game.Legal(Held, Cursor)) {
        Sound("illegal");
        Say(IsAndroid ? "不能这样走，请重新选择落点，或双指长按打开菜单并放回棋子。"
                      : "不能这样走，请重新选择落点，或按Esc放回");
        return;
    }
    const std::string move = XiangqiGame::Move(Held, Cursor);
    triedNotation = game.Notation(Held, Cursor);
    // Comes after the move text and notation, which both need the two squares.
    Cursor = Held;
    Held = -1;
    Sound("selectChess");
    const std::size_t index = mistakes[tried].Move;
    // The engine's own best move needs no second analysis.
    if (move == review->Evaluation(index).Move) {
        Say(triedNotation + "：正是好的着法。");
    } else if (!SendAnalysis(Analysis::Try, ReviewMs, review->RequestAfter(index, move))) {
        Say("暂不支持复盘。");
    } else {
        Say("试走" + triedNotation + "，分析中");
    }
}

void XiangqiController::TryAnswer(const std::string& payload) {
    // After the tried move the other side is to move.
    const auto evaluation = XiangqiEvaluation::Read(payload, !trying->RedTurn);
    if (!evaluation) {
        Say("分析失败，" + Reason(payload));
        return;
    }
    Say(triedNotation + "：" + review->Compare(mistakes[tried].Move, *evaluation) + "。");
}

}  // namespace SorrelDesktop
