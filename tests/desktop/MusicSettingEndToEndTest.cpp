#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SorrelProcess.h"
#include "support/HeadlessFixture.h"

namespace SorrelDesktop::Testing {
namespace {

// The music switch is the one stored setting: switched off in one run, it is
// still off in the next, so the same word switches it back on.
TEST(MusicSettingEndToEndTest, TheSwitchSurvivesARestart) {
    TemporaryDirectory directory;
    const std::vector<std::string> arguments{"--host",         "stdio",
                                             "--data-dir",     directory.Path().string(),
                                             "--audio-bundle", SORREL_AUDIO_ARCHIVE};
    const std::string input = "host-authorized\n@advance 1\nresume\n@sync resumed\nmusic\n@quit\n";

    const SorrelRun first = RunSorrel(arguments, input);
    EXPECT_EQ(first.exitCode, 0);
    EXPECT_NE(first.out.find("@sync resumed\nspeakTable\t背景音乐已关闭\n"), std::string::npos)
        << first.out;

    const SorrelRun second = RunSorrel(arguments, input);
    EXPECT_NE(second.out.find("@sync resumed\nspeakTable\t背景音乐已开启\n"), std::string::npos)
        << second.out;
}

}  // namespace
}  // namespace SorrelDesktop::Testing
