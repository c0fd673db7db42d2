#include <charconv>
#include <string_view>

#include "xiangqi/controller/XiangqiController.h"

namespace SorrelDesktop {

namespace {

bool ParseTicket(std::string_view text, std::int64_t& value) {
    const char* end = text.data() + text.size();
    const auto [ptr, error] = std::from_chars(text.data(), end, value);
    return error == std::errc() && ptr == end && !text.empty();
}

std::vector<std::string> SplitPieces(const std::string& text, char separator) {
    std::vector<std::string> pieces;
    std::string::size_type start = 0;
    while (true) {
        const auto end = text.find(separator, start);
        if (end == std::string::npos) {
            pieces.push_back(text.substr(start));
            return pieces;
        }
        pieces.push_back(text.substr(start, end - start));
        start = end + 1;
    }
}

bool Ruling(const std::string& text) {
    return text == "red" || text == "black" || text == "draw";
}

}  // namespace

void XiangqiController::Invalidate() {
    Thinking = false;
    ++generation;
    CancelEngine();
}

void XiangqiController::Schedule() {
    if (!Active || Closed || MenuOpen || Stage != 2 || !Game || Game->Finished || HumanTurn() ||
        Thinking || EngineFailed) {
        return;
    }
    Thinking = true;
    Notice = Game->Status();
    ++generation;
    std::string request = std::to_string(generation) + ":" + std::to_string(Difficulty) + ":";
    for (std::size_t i = 0; i < Game->Moves.size(); ++i) {
        if (i > 0) {
            request += ' ';
        }
        request += Game->Moves[i];
    }
    Engine(request);
}

void XiangqiController::Answer(const std::string& value) {
    const auto first = value.find(':');
    const auto second = first == std::string::npos ? first : value.find(':', first + 1);
    if (second == std::string::npos) {
        return;
    }
    std::int64_t ticket = 0;
    if (!ParseTicket(std::string_view(value).substr(first + 1, second - first - 1), ticket) ||
        ticket != generation || !Thinking || !Active || Closed || MenuOpen || !Game ||
        Game->Finished) {
        return;
    }
    Thinking = false;
    const std::string payload = value.substr(second + 1);
    const auto pieces = SplitPieces(payload, '|');

    if (pieces.size() == 2 && pieces[0] == "terminal" && Ruling(pieces[1])) {
        Game->ApplyRule(pieces[1]);
        End(true);
        return;
    }
    if (pieces.size() > 2 || !XiangqiGame::MoveText(pieces[0]) || !Apply(pieces[0], false)) {
        EngineFailed = true;
        Say(std::string("皮卡鱼未能完成本次思考。棋局已保留，") +
            (IsAndroid ? "单指双击重试或返回键返回工具。" : "回车重试或返回工具。") +
            (payload.starts_with("error ") ? payload.substr(6) : "返回着法无效。"));
        return;
    }
    if (pieces.size() == 2 && !Game->Finished) {
        Game->ApplyRule(pieces[1]);
        if (Game->Finished) {
            End(true);
        }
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
        const bool playerWon = (Game->Winner == 1) == Game->HumanRed;
        Sound(playerWon ? "win" : "loss");
    }
    Persist(Body(Game->Result));
    if (announce) {
        Tell(Game->Result + "。已返回象棋菜单");
    }
}

}  // namespace SorrelDesktop
