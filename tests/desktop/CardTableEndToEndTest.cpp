/*
 * Feeds the built program a complete script of host lines in one go and compares what it printed,
 * mostly as exact text. The @sync lines of a script come back in the output, so a test can tell
 * which step caused which calls, and Between cuts out the part between two of them. Runs within
 * one test share a data directory, which is how settings reach the next run.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "SorrelProcess.h"
#include "support/HeadlessFixture.h"

namespace SorrelDesktop::Testing {
namespace {

// Holds the call name, the tab and the newline, so a match covers the sentence to its very end and
// not just its beginning.
const std::string kWelcome =
    "speakTable\t欢迎来到斗地主。按Esc可以打开菜单查看操作说明。请选择对战方式。人机对战。\n";

class CardTableEndToEndTest : public ::testing::Test {
  protected:
    // The audio bundle is a path where no file exists, so every run made through here goes without
    // sounds, and the table says so once it has tried to load them. The extra arguments go last.
    SorrelRun Run(const std::string& input, std::vector<std::string> extra = {}) {
        std::vector<std::string> arguments{
            "--host",         "stdio",
            "--seed",         "7",
            "--data-dir",     (directory.Path() / "data").string(),
            "--audio-bundle", (directory.Path() / "missing.zip").string()};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        return RunSorrel(arguments, input);
    }

    TemporaryDirectory directory;
};

TEST_F(CardTableEndToEndTest, StartsKeepsAliveWelcomesAndStopsSpeechAtTheEnd) {
    const SorrelRun run =
        Run("@sync started\n@advance 0.1\nhost-authorized\nresume\n@sync welcomed\n@quit\n");
    EXPECT_EQ(run.exitCode, 0);
    // The entire output is compared, so one extra, missing or reordered call fails. The two stops
    // at the end follow @quit.
    EXPECT_EQ(run.out,
              "getAudioBundlePath\n"
              "speakTable\t斗地主资源不可用，请返回后重试下载。\n"
              "onTableReady\n"
              "@sync started\n"
              "setTableCardBrowsing\tfalse\n" +
                  kWelcome +
                  "@sync welcomed\n"
                  "stopTableSpeech\n"
                  "stopTableSpeech\n");
    // The same complaint that was spoken also goes to the error stream.
    EXPECT_NE(run.err.find("error: 斗地主资源不可用，请返回后重试下载。\n"), std::string::npos);
}

TEST_F(CardTableEndToEndTest, WordsBeforeTheKeepAliveAreDroppedButLeavingIsNot) {
    // The script never sends host-authorized. Nothing may appear between onTableReady and the
    // first sync line, though resume and help came before it, while exit still reaches the host as
    // leaveTable.
    const SorrelRun run = Run("resume\nhelp\n@sync dropped\nexit\n@sync left\n");
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_NE(run.out.find("onTableReady\n@sync dropped\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("leaveTable\n@sync left\n"), std::string::npos) << run.out;
}

TEST_F(CardTableEndToEndTest, TheTouchPlatformUsesTheTouchWording) {
    const SorrelRun run = Run("host-authorized\nresume\n", {"--touch"});
    // Just the opening is checked, where the wording differs: the welcome without --touch names
    // the Esc key instead of a two-finger press.
    EXPECT_NE(
        run.out.find(
            "speakTable\t欢迎来到斗地主。游戏时请关闭读屏。双指长按可以打开菜单查看操作说明。"),
        std::string::npos)
        << run.out;
}

TEST_F(CardTableEndToEndTest, KeysReachTheTableThroughItsKeyMap) {
    const SorrelRun run = Run("host-authorized\nresume\n@sync on\n@key Escape\n@sync menu\n");
    const std::size_t on = run.out.find("@sync on\n");
    ASSERT_NE(on, std::string::npos);
    // The text runs from the mark to the end of the output, so it also holds the two stops printed
    // when the input ends without @quit.
    EXPECT_EQ(run.out.substr(on),
              "@sync on\nstopTableSpeech\nshowTableMenu\n@sync menu\n"
              "stopTableSpeech\nstopTableSpeech\n");
}

TEST_F(CardTableEndToEndTest, TheGeneratedArchiveLoadsWithoutComplaint) {
    // Run would name the missing bundle, so the arguments are built here with the real archive.
    std::vector<std::string> arguments{"--host",         "stdio",
                                       "--data-dir",     (directory.Path() / "data").string(),
                                       "--audio-bundle", SORREL_AUDIO_ARCHIVE};
    // The first advance gives the archive time to load before the table is allowed to speak.
    const SorrelRun run = RunSorrel(arguments, "@advance 2\nhost-authorized\nresume\n@advance 1\n");
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out.find("不可用"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("载入失败"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(kWelcome), std::string::npos) << run.out;
}

// What the run printed between the sync lines `from` and `to`.
std::string Between(const SorrelRun& run, const std::string& from, const std::string& to) {
    const std::string first = "@sync " + from + "\n";
    const std::size_t start = run.out.find(first);
    const std::size_t end = run.out.find("@sync " + to + "\n");
    // A missing or misplaced mark gives "", the same as a step that printed nothing. A caller that
    // only checks for absent text therefore needs a check for present text beside it.
    if (start == std::string::npos || end == std::string::npos || end < start) {
        return "";
    }
    // For "@sync a\nX\n@sync b\n" start is 0, the first mark is 8 long and end is 10, so 2
    // characters from position 8 are returned: "X\n".
    return run.out.substr(start + first.size(), end - start - first.size());
}

TEST_F(CardTableEndToEndTest, BackspaceInARunningRoundAsksAndOnlyEnterLeaves) {
    // With embedded coins the round can start without a host to relay requests. The first
    // Backspace is answered with Escape and the second with Return, so both answers are tried in
    // the same round.
    const SorrelRun run =
        Run("@advance 1\nhost-authorized\nresume\n@key Return\n@keyup Return\n@advance 1\n"
            "@sync dealt\n@key Backspace\n@keyup Backspace\n@sync asked\n@key Escape\n"
            "@keyup Escape\n@sync kept\n@key Backspace\n@key Return\n@sync left\n",
            {"--coins", "embedded"});
    EXPECT_NE(run.out.find("speakTable\t下家"), std::string::npos) << run.out;
    EXPECT_EQ(Between(run, "dealt", "asked"),
              "stopTableSpeech\nspeakTable\t确定退出吗？退出将结束本局。回车确认，Esc取消。\n");
    const std::string kept = Between(run, "asked", "kept");
    // rfind with position 0 matches only at the start, so the cancellation must be the first thing
    // printed after Escape.
    EXPECT_EQ(kept.rfind("speakTable\t已取消退出。轮到", 0), 0u) << kept;
    // Outside the question Escape opens the menu; here it may only take the question back.
    EXPECT_EQ(kept.find("showTableMenu"), std::string::npos) << kept;
    EXPECT_EQ(kept.find("leaveTable"), std::string::npos) << kept;
    EXPECT_NE(Between(run, "kept", "left").find("leaveTable\n"), std::string::npos) << run.out;
}

TEST_F(CardTableEndToEndTest, TheNicknameIsShownOnlineAndKeptForTheNextRun) {
    // Both runs get the same input, so the name heard in the second, which has no --nickname, can
    // come only from the saved settings.
    const std::string sit =
        "@advance 1\nhost-authorized\nresume\nright\nconfirm\n@advance 1\n@sync list\n"
        "confirm\nconfirm\n@advance 1\n@sync seated\n";
    const SorrelRun named = Run(sit, {"--coins", "embedded", "--nickname", " 小林 "});
    EXPECT_EQ(named.exitCode, 0);
    EXPECT_NE(Between(named, "list", "seated").find("小林坐下。你是房主"), std::string::npos)
        << named.out;
    std::ifstream settings(directory.Path() / "data" / "settings.conf");
    const std::string kept((std::istreambuf_iterator<char>(settings)), {});
    // The name was given as " 小林 " and is stored without the spaces around it.
    EXPECT_NE(kept.find("sorrel.online.nickname=小林\n"), std::string::npos) << kept;

    const SorrelRun again = Run(sit, {"--coins", "embedded"});
    EXPECT_NE(Between(again, "list", "seated").find("小林坐下。"), std::string::npos) << again.out;

    // U+3000, the full-width space, counts as blank too, so nothing is left of this name and the
    // program exits with 2.
    const SorrelRun blank = Run("", {"--nickname", " \u3000 "});
    EXPECT_EQ(blank.exitCode, 2);
    EXPECT_NE(blank.err.find("--nickname takes a name that is not blank"), std::string::npos)
        << blank.err;
}

TEST_F(CardTableEndToEndTest, TheLaunchExtraStartsTheChessTableInstead) {
    // No host-authorized is sent, yet the welcome is spoken: this table does not hold back its
    // words as the card table does. At the end it also cancels its engine before the two stops.
    const SorrelRun run = Run("resume\n@sync after\n", {"--xiangqi"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out,
              "onTableReady\nspeakTable\t欢迎来到象棋。方向键选择，回车确认，Esc打开菜单。请选择难"
              "度：入门\n@sync after\n"
              "cancelXiangqiEngine\nstopTableSpeech\nstopTableSpeech\n");
}

}  // namespace
}  // namespace SorrelDesktop::Testing
