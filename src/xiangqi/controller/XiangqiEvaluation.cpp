/*
 * Turns engine answers into numbers and numbers into spoken judgements. Read puts material and
 * mates on one scale for the side to move, with mates kept clear of any material value, so that
 * Judgement and Loss can tell them apart with IsMate alone. RequestMoves goes the other way and
 * writes the moves part of a request.
 */
#include "xiangqi/controller/XiangqiEvaluation.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "base/Integers.h"
#include "xiangqi/rules/XiangqiGame.h"

namespace SorrelDesktop {

namespace {

// Scores beyond this many soldiers say nothing more; they stay below mates.
constexpr int MostMaterial = 5000;

// "一个兵", "两个兵", … "十个兵", then digits.
std::string Soldiers(int hundredths) {
    static constexpr std::array<const char*, 10> Counts = {"一", "两", "三", "四", "五",
                                                           "六", "七", "八", "九", "十"};
    // Rounds to the nearest soldier but never below one: 250 gives 3, and 1050 gives 11, the first
    // count written in digits.
    const int count = std::max(1, (hundredths + 50) / 100);
    return (count <= 10 ? std::string(Counts[static_cast<std::size_t>(count - 1)])
                        : std::to_string(count)) +
           "个兵";
}

}  // namespace

std::optional<XiangqiEvaluation> XiangqiEvaluation::Read(const std::string& payload,
                                                         bool redToMove) {
    const auto bar = payload.find('|');
    if (bar == std::string::npos) {
        return std::nullopt;
    }
    const std::string first = payload.substr(0, bar);
    const std::string second = payload.substr(bar + 1);
    XiangqiEvaluation evaluation;
    if (first == "terminal") {
        if (second == "draw") {
            return evaluation;
        }
        if (second != "red" && second != "black") {
            return std::nullopt;
        }
        // The named side matching the side to move gives plus MateValue, otherwise minus; Move
        // stays empty.
        evaluation.Value = (second == "red") == redToMove ? MateValue : -MateValue;
        return evaluation;
    }
    const auto space = second.find(' ');
    const auto number = space == std::string::npos
                            ? std::nullopt
                            : ParseInt32(std::string_view(second).substr(space + 1));
    // A missing space leaves number empty, so the kind below is cut only where a space was found.
    if (!XiangqiGame::MoveText(first) || !number) {
        return std::nullopt;
    }
    const std::string kind = second.substr(0, space);
    evaluation.Move = first;
    if (kind == "cp") {
        evaluation.Value = std::clamp(*number, -MostMaterial, MostMaterial);
    } else if (kind == "mate" && *number > 0) {
        // Mate in 3 is worth 9997 and mate in -2 is worth -9998. The cap of 999 keeps even the
        // longest mate at 9001, beyond the 9000 that IsMate tests.
        evaluation.Value = MateValue - std::min(*number, 999);
    } else if (kind == "mate") {
        evaluation.Value = -MateValue + std::min(-*number, 999);
    } else {
        return std::nullopt;
    }
    return evaluation;
}

std::string XiangqiEvaluation::Judgement(bool redToMove) const {
    // Turned to Red's view first: a value of 200 with Black to move becomes -200, spoken as an
    // advantage for Black.
    const int red = redToMove ? Value : -Value;
    const std::string side = red > 0 ? "红方" : "黑方";
    const int size = std::abs(red);
    if (IsMate(red)) {
        return side + "有杀棋";
    }
    if (size <= Noticeable) {
        return "均势";
    }
    if (size <= 150) {
        return side + "稍优";
    }
    return side + (size <= 400 ? "占优" : "大优");
}

// Mates are settled before any subtraction, as their worth would otherwise read as about a hundred
// soldiers. When both moves lead to a mate for the same side nothing is reported. A best of 120
// against a played -130 loses 250, spoken as three soldiers.
std::string XiangqiEvaluation::Loss(int best, int played, int least) {
    if (IsMate(best) && best > 0 && !(IsMate(played) && played > 0)) {
        return "错过杀棋";
    }
    if (IsMate(played) && played < 0 && !(IsMate(best) && best < 0)) {
        return "让对方有杀棋";
    }
    if (IsMate(best) || IsMate(played) || best - played < least) {
        return "";
    }
    return "失分约" + Soldiers(best - played);
}

std::string RequestMoves(const std::string& start, const std::vector<std::string>& moves) {
    static const std::string Opening = XiangqiGame(true).StartPosition();
    std::string text;
    // The opening position is left out; any other start goes before the colon, which stays even
    // when no moves follow.
    if (start != Opening) {
        text = start + ":";
    }
    for (std::size_t i = 0; i < moves.size(); ++i) {
        text += (i > 0 ? " " : "") + moves[i];
    }
    return text;
}

}  // namespace SorrelDesktop
