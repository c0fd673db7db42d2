#include "xiangqi/controller/XiangqiReview.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace SorrelDesktop {
namespace {

using Lines = std::vector<std::string>;

const std::string Opening = XiangqiGame(true).StartPosition();

std::vector<std::string> Sentences(const XiangqiReview& review) {
    std::vector<std::string> sentences;
    for (const auto& mistake : review.Mistakes()) {
        sentences.push_back(mistake.Sentence);
    }
    return sentences;
}

// Every position evaluated in turn, as the engine's answers would read.
void Evaluate(XiangqiReview& review, const Lines& answers) {
    for (const std::string& answer : answers) {
        ASSERT_FALSE(review.Complete());
        review.Add(*XiangqiEvaluation::Read(answer, review.RedToMove(review.Evaluated())));
    }
    ASSERT_TRUE(review.Complete());
}

TEST(XiangqiReview, ThePlayersCostliestMovesComeFirst) {
    XiangqiReview review(Opening, {"h2e2", "h9g7", "b0c2", "b9c7", "i0i1", "i9i8"}, true);
    EXPECT_EQ(review.NextRequest(), "");
    Evaluate(review, {"h2e2|cp 20", "h9g7|cp -20", "h0g2|cp 40", "b9c7|cp 260", "h0g2|cp -200",
                      "i9i8|cp 300", "h0g2|cp -300"});
    EXPECT_EQ(Sentences(review), (Lines{"第2回合，你走马八进七，失分约三个兵；好的是马二进三。",
                                        "第3回合，你走车一进一，失分约一个兵；好的是马二进三。"}));
}

TEST(XiangqiReview, OnlyThePlayersMovesCountAndRoundsFollowTheFirstMover) {
    // The player has Black in a game that Black began.
    XiangqiReview review("3k5/9/9/9/9/9/9/9/R8/4K4 b", {"d9d8", "a1a8", "d8d7"}, false);
    EXPECT_EQ(review.NextRequest(), "3k5/9/9/9/9/9/9/9/R8/4K4 b:");
    Evaluate(review, {"d9d8|cp -900", "a1a8|cp 300", "d8d9|cp -900", "e0f0|cp 2000"});
    // Red's a1a8 gave away 1200 but is not the player's move; Black's d8d7 gave 1100.
    EXPECT_EQ(Sentences(review), (Lines{"第2回合，你走将4进1，失分约11个兵；好的是将4退1。"}));
    EXPECT_EQ(review.RequestAfter(2, "d8d9"), "3k5/9/9/9/9/9/9/9/R8/4K4 b:d9d8 a1a8 d8d9");
    const XiangqiGame before = review.Before(2);
    EXPECT_EQ(before.Position(), "9/R2k5/9/9/9/9/9/9/9/4K4 b");
    EXPECT_FALSE(before.HumanRed);
}

TEST(XiangqiReview, AtMostTenMistakesAndATriedMoveIsCompared) {
    // Red's chariot goes up and down; every one of its moves costs a soldier more.
    Lines moves;
    for (int i = 0; i < 12; ++i) {
        moves.push_back(i % 2 == 0 ? "i0i1" : "i1i0");
        moves.push_back(i % 2 == 0 ? "i9i8" : "i8i9");
    }
    XiangqiReview review(Opening, moves, true);
    Lines answers;
    for (std::size_t k = 0; k <= moves.size(); ++k) {
        // Red is offered h0g2 worth nothing; after its move Black stands k × 50 better.
        answers.push_back(k % 2 == 0 ? "h0g2|cp 0" : moves[k] + "|cp " + std::to_string(k * 50));
    }
    Evaluate(review, answers);
    const auto mistakes = review.Mistakes();
    ASSERT_EQ(mistakes.size(), XiangqiReview::MostMistakes);
    EXPECT_EQ(mistakes.front().Move, 22u);
    EXPECT_EQ(mistakes.back().Move, 4u);

    const auto worse = XiangqiEvaluation::Read("h9g7|cp 130", false);
    const auto level = XiangqiEvaluation::Read("h9g7|cp 40", false);
    const auto mated = XiangqiEvaluation::Read("h9g7|mate 2", false);
    EXPECT_EQ(review.Compare(0, *worse), "比好的着法差约一个兵");
    EXPECT_EQ(review.Compare(0, *level), "和好的着法一样好");
    EXPECT_EQ(review.Compare(0, *mated), "让对方有杀棋");
}

}  // namespace
}  // namespace SorrelDesktop
