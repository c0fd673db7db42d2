/*
 * Runs the exchange with the engine: move requests, hints and the analyses of a review. Each
 * request carries a fresh number from generation, and Answer accepts a reply only with the current
 * number, so Invalidate or a newer request makes earlier replies stale. Thinking marks an awaited
 * move, analysis an awaited evaluation. An accepted move goes through Apply, as the player's moves
 * do, and a finished game goes on to End, which opens the menu.
 */
#include <string_view>

#include "base/Integers.h"
#include "base/Split.h"
#include "xiangqi/controller/XiangqiController.h"
#include "xiangqi/controller/XiangqiEvaluation.h"

namespace SorrelDesktop {

namespace {

bool Ruling(const std::string& text) {
    return text == "red" || text == "black" || text == "draw";
}

}  // namespace

void XiangqiController::Invalidate() {
    Thinking = false;
    hintWaiting = false;
    analysis = Analysis::None;
    // A reply already on its way no longer matches, whether or not CancelEngine stops it.
    ++generation;
    CancelEngine();
}

std::string XiangqiController::EngineMoves() const {
    return RequestMoves(Game->StartPosition(), Game->Moves);
}

void XiangqiController::Schedule() {
    if (!Active || Closed || MenuOpen || Stage != Playing || !Game || Game->Finished ||
        HumanTurn() || Thinking || EngineFailed) {
        return;
    }
    // Set, like the new number, before Engine is called, so that even a reply arriving inside that
    // call is accepted.
    Thinking = true;
    // The move request takes the engine over from any analysis.
    analysis = Analysis::None;
    Notice = Game->Status();
    ++generation;
    Engine(std::to_string(generation) + ":" + std::to_string(Difficulty) + ":" + EngineMoves());
}

bool XiangqiController::SendAnalysis(Analysis purpose, int ms, const std::string& moves) {
    ++generation;
    if (!Analyse(std::to_string(generation) + ":" + std::to_string(ms) + ":" + moves)) {
        analysis = Analysis::None;
        return false;
    }
    analysis = purpose;
    return true;
}

void XiangqiController::Hint() {
    if (Game->Finished) {
        Say("本局已经结束，不能提示");
    } else if (Thinking) {
        hintWaiting = true;
        Say("电脑走完后给出提示");
    } else if (!HumanTurn()) {
        // Reached when no request is running on the computer's turn, for example after an engine
        // failure.
        Say("请等待电脑走棋");
    } else {
        SendHint();
    }
}

void XiangqiController::SendHint() {
    hintWaiting = false;
    if (!SendAnalysis(Analysis::Hint, HintMs, EngineMoves())) {
        Say("暂不支持提示。");
    }
}

void XiangqiController::AnalysisAnswer(const std::string& payload) {
    const Analysis purpose = analysis;
    // Cleared before the handlers run, so that one which sends a further analysis keeps the
    // purpose it sets.
    analysis = Analysis::None;
    if (purpose == Analysis::Review) {
        ReviewAnswer(payload);
        return;
    }
    if (purpose == Analysis::Try) {
        TryAnswer(payload);
        return;
    }
    const auto evaluation = XiangqiEvaluation::Read(payload, Game->RedTurn);
    if (payload.starts_with("error ")) {
        Say("提示失败，" + payload.substr(6));
    } else if (!evaluation || evaluation->Move.empty()) {
        Say("提示失败，返回的分析无效。");
    } else {
        const std::string& move = evaluation->Move;
        Say("提示：" +
            Game->Notation(XiangqiGame::Square(move[0], move[1]),
                           XiangqiGame::Square(move[2], move[3])) +
            "。" + evaluation->Judgement(Game->RedTurn) + "。");
    }
}

void XiangqiController::Answer(const std::string& value) {
    const auto first = value.find(':');
    // In "answer:7:terminal|red" the two colons enclose ticket 7, and the payload is
    // "terminal|red"; later colons stay in the payload.
    const auto second = first == std::string::npos ? first : value.find(':', first + 1);
    if (second == std::string::npos) {
        return;
    }
    const auto ticket = ParseInt64(std::string_view(value).substr(first + 1, second - first - 1));
    if (!ticket || *ticket != generation || !Active || Closed) {
        return;
    }
    const std::string payload = value.substr(second + 1);
    // Comes before the menu test below, because a review can be open over the end menu.
    if (analysis != Analysis::None) {
        AnalysisAnswer(payload);
        return;
    }
    if (!Thinking || MenuOpen || !Game || Game->Finished) {
        return;
    }
    Thinking = false;
    const auto pieces = Split(payload, '|');

    if (pieces.size() == 2 && pieces[0] == "terminal" && Ruling(pieces[1])) {
        Game->ApplyRule(pieces[1], EngineName());
        End(true);
        return;
    }
    if (pieces.size() > 2 || !XiangqiGame::MoveText(pieces[0]) || !Apply(pieces[0], false)) {
        EngineFailed = true;
        Say(EngineName() + "未能完成本次思考。棋局已保留，" +
            (IsAndroid ? "单指双击重试或返回键返回工具。" : "回车重试或退格退出。") +
            (payload.starts_with("error ") ? payload.substr(6) : "返回着法无效。"));
        return;
    }
    // A payload may add a ruling after the move; it counts only if the move has not already ended
    // the game, which keeps End from running twice.
    if (pieces.size() == 2 && !Game->Finished) {
        Game->ApplyRule(pieces[1], EngineName());
        if (Game->Finished) {
            End(true);
        }
    }
    if (hintWaiting && !Game->Finished && HumanTurn()) {
        SendHint();
    }
}

bool XiangqiController::Apply(const std::string& move, bool human) {
    bool capture = false;
    bool check = false;
    if (!Game->Play(move, capture, check)) {
        return false;
    }
    RecordIndex = -1;
    if (human) {
        Sound("selectChess");
        Sound(capture ? "capture" : "move");
    } else {
        Sound(capture ? "capture2" : "move2");
    }
    if (capture) {
        Sound("sayCapture");
    }
    if (check) {
        Sound(human ? "check" : "check2");
        Sound(Game->ContinuedCheck() ? "sayContinuedCheck" : "sayCheck");
    }
    Persist(Body(Game->Status()));
    std::string narration = Game->Records.back();
    if (Game->Finished) {
        narration += "。" + Game->Result + "。已返回象棋菜单";
    }
    Tell(narration);
    if (Game->Finished) {
        // The narration above already gave the result, so End must not announce it again.
        End(false);
    }
    return true;
}

void XiangqiController::End(bool announce) {
    Invalidate();
    Held = -1;
    resignAsked = false;
    MenuOpen = true;
    MenuIndex = 0;
    if (Game->Winner != 0) {
        // Winner 1 stands for Red: with the player as Black, true == false gives a loss. A Winner
        // of 0 plays neither sound.
        const bool playerWon = (Game->Winner == 1) == Game->HumanRed;
        Sound(playerWon ? "win" : "loss");
    }
    Persist(Body(Game->Result));
    if (announce) {
        Tell(Game->Result + "。已返回象棋菜单");
    }
}

}  // namespace SorrelDesktop
