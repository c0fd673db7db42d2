/*
 * Checks the list of spoken sentences that a player can step through. Record adds a sentence and
 * moves the position to it; the stepping calls move the position and return the sentence there, or
 * a fixed message at either end. Repeat ignores the position and returns the last sentence
 * recorded with true, the mark for the table's own.
 */
#include "desktop/speech/SpeechHistory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace SorrelDesktop::Desktop {
namespace {

constexpr const char* kEarlier = "没有更早的了。";
constexpr const char* kLater = "没有更新的了。";

enum class Step { Previous, Next, Oldest, Newest };

// Turns a step into its call, so that the cases can be plain data. The return after the switch is
// for a value outside the enum.
std::string Take(SpeechHistory& history, Step step) {
    switch (step) {
        case Step::Previous:
            return history.Previous();
        case Step::Next:
            return history.Next();
        case Step::Oldest:
            return history.Oldest();
        case Step::Newest:
            return history.Newest();
    }
    return {};
}

TEST(SpeechHistoryTest, SteppingSaysEachSentenceAndTellsBothEnds) {
    // Said holds the expected answer to the step at the same index.
    struct Case {
        std::vector<Step> Steps;
        std::vector<std::string> Said;
    };
    // Recording leaves the position at 三, so the first Previous gives 二. Running into an end does
    // not move the position: in the third case Previous fails at 一, and Next then gives 二, not 一.
    const std::vector<Case> cases{
        {{Step::Previous, Step::Previous, Step::Previous}, {"二", "一", kEarlier}},
        {{Step::Next}, {kLater}},
        {{Step::Oldest, Step::Previous, Step::Next}, {"一", kEarlier, "二"}},
        {{Step::Oldest, Step::Newest, Step::Next}, {"一", "三", kLater}},
    };
    for (const Case& test : cases) {
        SpeechHistory history;
        for (const char* line : {"一", "二", "三"}) {
            history.Record(line, true);
        }
        std::vector<std::string> said;
        for (Step step : test.Steps) {
            said.push_back(Take(history, step));
        }
        EXPECT_EQ(said, test.Said);
    }
}

TEST(SpeechHistoryTest, AnEmptyHistorySaysItHasNothing) {
    SpeechHistory history;
    EXPECT_EQ(history.Previous(), kEarlier);
    EXPECT_EQ(history.Oldest(), kEarlier);
    EXPECT_EQ(history.Next(), kLater);
    EXPECT_EQ(history.Newest(), kLater);
    EXPECT_EQ(history.Repeat(), "桌上还没有播报。");
}

TEST(SpeechHistoryTest, ANewSentenceTakesTheReviewBackToTheNewest) {
    SpeechHistory history;
    history.Record("一", true);
    history.Record("二", true);
    EXPECT_EQ(history.Oldest(), "一");
    history.Record("三", true);
    // Without the move to the newest, Next from 一 would have given 二.
    EXPECT_EQ(history.Next(), kLater);
    EXPECT_EQ(history.Previous(), "二");
}

TEST(SpeechHistoryTest, RepeatSaysTheTablesLastSentenceNotTheHosts) {
    SpeechHistory history;
    history.Record("轮到你出牌。", true);
    history.Record("主菜单，继续", false);
    EXPECT_EQ(history.Repeat(), "轮到你出牌。");
}

TEST(SpeechHistoryTest, OnlyTheLastFiveHundredAreKept) {
    SpeechHistory history;
    // One more than the capacity of 500, so exactly the first sentence, "1", has to fall out.
    for (int i = 1; i <= 501; ++i) {
        history.Record(std::to_string(i), true);
    }
    ASSERT_EQ(history.Lines().size(), SpeechHistory::Capacity);
    EXPECT_EQ(history.Oldest(), "2");
    EXPECT_EQ(history.Newest(), "501");
}

}  // namespace
}  // namespace SorrelDesktop::Desktop
