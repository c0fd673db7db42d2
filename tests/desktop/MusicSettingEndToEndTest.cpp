/*
 * Runs the whole program twice on one data directory with the same commands on standard input. A
 * switch that was stored makes the second run give the opposite answer to the first.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SorrelProcess.h"
#include "support/HeadlessFixture.h"

namespace SorrelDesktop::Testing {
namespace {

// The table's stored switches: switched in one run, they stay so in the
// next, so the same word switches them back.
TEST(MusicSettingEndToEndTest, TheSwitchesSurviveARestart) {
    struct Case {
        std::string Word;
        std::string First;
        std::string Second;
    };
    // The first answers follow from the defaults: music on, brief wording off and the level at
    // normal.
    const std::vector<Case> cases{{"music", "背景音乐已关闭", "背景音乐已开启"},
                                  {"brief", "简洁播报已开启", "简洁播报已关闭"},
                                  {"level", "电脑水平改为高手。", "电脑水平改为普通。"}};
    for (const Case& test : cases) {
        // A new directory for each case starts it from the defaults, untouched by the case before.
        TemporaryDirectory directory;
        const std::vector<std::string> arguments{"--host",         "stdio",
                                                 "--data-dir",     directory.Path().string(),
                                                 "--audio-bundle", SORREL_AUDIO_ARCHIVE};
        // The marker is echoed after the resume, so the checks can require the switch's answer
        // directly behind it.
        const std::string input =
            "host-authorized\n@advance 1\nresume\n@sync resumed\n" + test.Word + "\n@quit\n";

        const SorrelRun first = RunSorrel(arguments, input);
        EXPECT_EQ(first.exitCode, 0);
        EXPECT_NE(first.out.find("@sync resumed\nspeakTable\t" + test.First + "\n"),
                  std::string::npos)
            << first.out;

        const SorrelRun second = RunSorrel(arguments, input);
        EXPECT_NE(second.out.find("@sync resumed\nspeakTable\t" + test.Second + "\n"),
                  std::string::npos)
            << second.out;
    }
}

}  // namespace
}  // namespace SorrelDesktop::Testing
