/*
 * Checks how an analysis answer becomes a value, then a spoken judgement or a measure of what a
 * move cost. Values are counted for the side to move, 100 to a soldier, and a mate lies closer to
 * MateValue the sooner it comes. The text naming a request's start and moves is checked too.
 */
#include "xiangqi/controller/XiangqiEvaluation.h"
#include "xiangqi/rules/XiangqiGame.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace SorrelDesktop {
namespace {

constexpr int Mate = XiangqiEvaluation::MateValue;

TEST(XiangqiEvaluation, ReadsTheEnginesAnswersForTheSideToMove) {
    struct Case {
        const char* Payload;
        bool RedToMove;
        std::optional<int> Value;
        const char* Move;
    };
    // Scores belong to the side to move and keep their sign for Black, but a terminal ruling names
    // a colour and must be turned into that side's view. A missing score, an unknown kind of score
    // or a square off the board, such as j2, gives no value.
    const Case cases[] = {
        {"h2e2|cp 35", true, 35, "h2e2"},
        {"h9g7|cp -120", false, -120, "h9g7"},
        // Beyond fifty soldiers the count says nothing more, and stays below a mate.
        {"h2e2|cp 90000", true, 5000, "h2e2"},
        {"h2e2|mate 3", true, Mate - 3, "h2e2"},
        {"h2e2|mate -2", true, -Mate + 2, "h2e2"},
        // A mated side, or one that lost by the rules, is at the end.
        {"terminal|black", true, -Mate, ""},
        {"terminal|black", false, Mate, ""},
        {"terminal|draw", true, 0, ""},
        {"h2e2", true, std::nullopt, ""},
        {"h2e2|cp", true, std::nullopt, ""},
        {"h2e2|cp x", true, std::nullopt, ""},
        {"h2e2|wdl 3", true, std::nullopt, ""},
        {"j2e2|cp 3", true, std::nullopt, ""},
        {"terminal|maybe", true, std::nullopt, ""},
        {"error 象棋引擎没有响应。", true, std::nullopt, ""},
    };
    for (const Case& c : cases) {
        const auto read = XiangqiEvaluation::Read(c.Payload, c.RedToMove);
        // Stopping here on a mismatch keeps the lines below from reading an empty c.Value.
        ASSERT_EQ(read.has_value(), c.Value.has_value()) << c.Payload;
        if (read) {
            EXPECT_EQ(read->Value, *c.Value) << c.Payload;
            EXPECT_EQ(read->Move, c.Move) << c.Payload;
        }
    }
}

TEST(XiangqiEvaluation, TheJudgementIsSaidForBothSidesAlike) {
    struct Case {
        int Value;
        bool RedToMove;
        const char* Words;
    };
    // The words name a colour, so the sign is turned round when Black is to move: −400 is then 400
    // for Red. A limit belongs to the milder grade: 50 is still even, and 51 is a slight edge.
    const Case cases[] = {
        {0, true, "均势"},
        {50, true, "均势"},
        {-50, false, "均势"},
        {51, true, "红方稍优"},
        {120, false, "黑方稍优"},
        {-150, true, "黑方稍优"},
        {300, true, "红方占优"},
        {-400, false, "红方占优"},
        {401, true, "红方大优"},
        {-5000, true, "黑方大优"},
        {Mate - 4, true, "红方有杀棋"},
        {Mate - 4, false, "黑方有杀棋"},
        {-Mate + 1, true, "黑方有杀棋"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ((XiangqiEvaluation{"h2e2", c.Value}.Judgement(c.RedToMove)), c.Words)
            << c.Value << " " << c.RedToMove;
    }
}

TEST(XiangqiEvaluation, WhatAMoveGaveAway) {
    struct Case {
        int Best;
        int Played;
        const char* Loss;
    };
    // The loss is Best − Played, rounded to whole soldiers with halves going up: 30 − (−120) = 150
    // gives two, while 49 gives nothing. A mate matters when it is missed or newly allowed; a
    // slower win or a quicker defeat costs nothing.
    const Case cases[] = {
        {30, -19, ""},
        {30, -20, "失分约一个兵"},
        {30, -120, "失分约两个兵"},
        {300, -1000, "失分约13个兵"},
        {-200, -500, "失分约三个兵"},
        {Mate - 3, 200, "错过杀棋"},
        {Mate - 3, Mate - 7, ""},
        {100, -Mate + 2, "让对方有杀棋"},
        {-Mate + 9, -Mate + 2, ""},
        {-100, 300, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(XiangqiEvaluation::Loss(c.Best, c.Played), c.Loss) << c.Best << " " << c.Played;
    }
    // A review names only what cost a soldier or more.
    EXPECT_EQ(XiangqiEvaluation::Loss(30, -69, XiangqiEvaluation::Mistake), "");
    // The limit itself counts: a loss of 99 is passed over and 100 is named.
    EXPECT_EQ(XiangqiEvaluation::Loss(30, -70, XiangqiEvaluation::Mistake), "失分约一个兵");
}

TEST(XiangqiEvaluation, RequestsNameAStartOtherThanTheOpening) {
    EXPECT_EQ(RequestMoves(XiangqiGame(true).StartPosition(), {}), "");
    EXPECT_EQ(RequestMoves(XiangqiGame(true).StartPosition(), {"h2e2", "h9g7"}), "h2e2 h9g7");
    // Another start goes before the moves with a colon between, while the normal opening is left
    // out.
    EXPECT_EQ(RequestMoves("3k5/9/9/9/9/9/9/9/4R4/4K4 w", {"e1d1"}),
              "3k5/9/9/9/9/9/9/9/4R4/4K4 w:e1d1");
}

}  // namespace
}  // namespace SorrelDesktop
