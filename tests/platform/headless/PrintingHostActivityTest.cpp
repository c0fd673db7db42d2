/*
 * Pins the text protocol of a host that prints each call as one line and answers questions from
 * values supplied at construction. Calls and string queries write to the stream, while launch
 * flags and launch texts are looked up silently. The tests therefore check the stream as well as
 * the return values, including that it stays unchanged when a query fails.
 */
#include "platform/headless/PrintingHostActivity.h"

#include <gtest/gtest.h>

#include <sstream>

namespace SorrelDesktop::Platform::Headless {
namespace {

// Supplies the answers for the chess cases; tests that need a host without any pass empty braces
// instead.
PrintingHostActivity::Answers SomeAnswers() {
    PrintingHostActivity::Answers answers;
    answers.queries = {{"getAudioBundlePath", "/data/audio bundle.zip"},
                       {"getXiangqiAudioDirectory", "/data/xiangqi"}};
    answers.flags = {{"sorrel_xiangqi", true}};
    answers.texts = {{"sorrel_xiangqi_position",
                      "rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNR b"}};
    return answers;
}

TEST(PrintingHostActivityTest, EachCallIsOneLineWithEscapedArguments) {
    std::ostringstream out;
    PrintingHostActivity host(out, SomeAnswers());
    host.Call("onTableReady", {});
    // Tabs separate arguments and a newline ends the call, so both are escaped inside an argument.
    // The backslash is escaped too, which keeps a literal backslash followed by t distinct from a
    // tab.
    host.Call("speakTable", {std::string("a\tb\nc\rd\\e 斗")});
    // An empty argument still prints its tab, unlike a call with no arguments.
    host.Call("speakTable", {std::string()});
    host.Call("setTableCardBrowsing", {false});
    host.Call("setTableHelpMode", {true});
    host.Call("someMethod", {std::string("x"), true});
    EXPECT_EQ(out.str(),
              "onTableReady\n"
              "speakTable\ta\\tb\\nc\\rd\\\\e 斗\n"
              "speakTable\t\n"
              "setTableCardBrowsing\tfalse\n"
              "setTableHelpMode\ttrue\n"
              "someMethod\tx\ttrue\n");
}

TEST(PrintingHostActivityTest, StringQueriesPrintAndAnswerFromTheOptions) {
    std::ostringstream out;
    PrintingHostActivity host(out, SomeAnswers());
    EXPECT_EQ(host.Query("getAudioBundlePath"), "/data/audio bundle.zip");
    EXPECT_EQ(host.Query("getXiangqiAudioDirectory"), "/data/xiangqi");
    EXPECT_EQ(out.str(), "getAudioBundlePath\ngetXiangqiAudioDirectory\n");
    EXPECT_THROW(host.Query("getSomethingElse"), HostError);
    // The unknown query threw before printing anything, so the output is the same as before.
    EXPECT_EQ(out.str(), "getAudioBundlePath\ngetXiangqiAudioDirectory\n");
}

TEST(PrintingHostActivityTest, OnlyTheChessExtraIsSet) {
    std::ostringstream out;
    PrintingHostActivity chess(out, SomeAnswers());
    PrintingHostActivity cards(out, {});
    // A supplied flag wins over the fallback; without one the fallback comes back, whether false
    // or true.
    EXPECT_TRUE(chess.LaunchExtra("sorrel_xiangqi", false));
    EXPECT_FALSE(cards.LaunchExtra("sorrel_xiangqi", false));
    EXPECT_TRUE(cards.LaunchExtra("other", true));
    EXPECT_EQ(out.str(), "");
}

TEST(PrintingHostActivityTest, TextExtrasAreThoseGivenElseEmpty) {
    std::ostringstream out;
    PrintingHostActivity chess(out, SomeAnswers());
    PrintingHostActivity cards(out, {});
    EXPECT_EQ(chess.LaunchText("sorrel_xiangqi_position"),
              "rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNR b");
    EXPECT_EQ(cards.LaunchText("sorrel_xiangqi_position"), "");
    // This name is supplied as a flag, and flags are not consulted for texts.
    EXPECT_EQ(chess.LaunchText("sorrel_xiangqi"), "");
    EXPECT_EQ(out.str(), "");
}

}  // namespace
}  // namespace SorrelDesktop::Platform::Headless
