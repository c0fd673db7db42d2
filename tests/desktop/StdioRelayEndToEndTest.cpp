/*
 * Runs the whole program through RunSorrel with a prepared script as its input, then compares the
 * exit code, the output and the error text. Lines that start with "@" drive the relay and the rest
 * are for the table, so ControlAnswers first sifts the relay's answers out of the mixed output.
 * Several scripts close with an @sync line, whose echo shows that the relay was still reading
 * after everything before it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>

#include "SorrelProcess.h"
#include "support/HeadlessFixture.h"
#include "support/PlantedFiles.h"

namespace SorrelDesktop::Testing {
namespace {

// The relay's own answers among the table's host calls.
std::string ControlAnswers(const std::string& out) {
    std::string answers;
    std::size_t start = 0;
    while (start < out.size()) {
        const std::size_t end = out.find('\n', start);
        // With no newline left, end is npos and the count is larger than what remains, so substr
        // stops at the end of the text: "x\n@a" still yields "@a" as its last line.
        const std::string line = out.substr(start, end - start);
        if (!line.empty() && line[0] == '@') {
            answers += line + "\n";
        }
        // npos + 1 would wrap to 0 and start the scan over without end, so the last line moves
        // start to the end instead.
        start = end == std::string::npos ? out.size() : end + 1;
    }
    return answers;
}

class StdioRelayEndToEndTest : public ::testing::Test {
  protected:
    SorrelRun Run(const std::string& input, std::vector<std::string> extra = {}) {
        std::vector<std::string> arguments{"--host", "stdio", "--data-dir",
                                           (directory.Path() / "data").string()};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        return RunSorrel(arguments, input);
    }

    // GoogleTest builds a new fixture for each test, so data is shared only between the runs of
    // one test.
    TemporaryDirectory directory;
};

TEST_F(StdioRelayEndToEndTest, ControlLinesAreAnsweredInOrderAndNotDelivered) {
    // The first line ends in CR LF and its answer must come back without the CR. "Keypad Enter
    // ctrl" has a key name with a space in it, followed by a modifier. Nothing after @quit may be
    // answered.
    const SorrelRun run = Run(
        "@sync one\r\n@advance 0.5\n@frames 3\n@focus false\n@pause-app true\n@screen 720 1280\n"
        "@key Keypad Enter ctrl\n@keyup Keypad Enter\n@sync two\n@quit\n@sync never\n");
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(ControlAnswers(run.out), "@sync one\n@sync two\n");
}

TEST_F(StdioRelayEndToEndTest, MalformedControlLinesAreWarnedAboutAndSkipped) {
    // Each line is wrong in its own way: a negative, huge or absent number, a word for a number, a
    // zero width, an unknown key, an unknown command.
    const SorrelRun run =
        Run("@advance -1\n@advance 1e9\n@advance\n@frames x\n@focus maybe\n@screen 0 10\n"
            "@key NoSuchKey\n@bogus\n@sync after\n");
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(ControlAnswers(run.out), "@sync after\n");
    EXPECT_NE(run.err.find("warning: control line ignored: @advance -1\n"), std::string::npos);
    EXPECT_NE(run.err.find("warning: unknown key name: NoSuchKey\n"), std::string::npos);
    EXPECT_NE(run.err.find("warning: control line ignored: @bogus\n"), std::string::npos);
}

TEST_F(StdioRelayEndToEndTest, InputOfAnyBytesIsSurvivedAndNotUtf8IsDropped) {
    std::mt19937 random(7);
    // These two lines are never valid UTF-8, so the warning below is certain whatever the
    // generator yields. The second starts with "@" and so also looks like a control line.
    std::string input = "\xff\xfe\xfd\n@\xc0\xaf\n";
    for (int line = 0; line < 200; ++line) {
        const int length = static_cast<int>(random() % 300);
        for (int i = 0; i < length; ++i) {
            const char byte = static_cast<char>(random() % 256);
            // A newline byte would split the line, so it is replaced and the input keeps exactly
            // 200 random lines of 0 to 299 bytes.
            input += byte == '\n' ? 'x' : byte;
        }
        input += '\n';
    }
    input += "@sync alive\n";
    const SorrelRun run = Run(input);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(ControlAnswers(run.out), "@sync alive\n");
    EXPECT_NE(run.err.find("warning: input line dropped: it is not UTF-8\n"), std::string::npos);
}

TEST_F(StdioRelayEndToEndTest, EndOfInputEndsTheRelay) {
    // There is neither a closing newline nor an @quit: the unfinished line must still be answered
    // and the exit code be 0.
    const SorrelRun run = Run("@sync last");
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(ControlAnswers(run.out), "@sync last\n");
}

TEST_F(StdioRelayEndToEndTest, SettingsThatCannotBeReadAreAWarningAndTheTableStillSpeaks) {
    for (const PlantedFile& planted : PlantedFiles()) {
        SCOPED_TRACE(planted.what);
        // Whatever the previous round planted has to go first, since all rounds use the same path.
        std::filesystem::remove_all(directory.Path() / "data");
        std::filesystem::create_directories(directory.Path() / "data");
        const auto settings = directory.Path() / "data" / "settings.conf";
        planted.plant(settings);
        const SorrelRun run = Run("host-authorized\n@advance 1\nresume\n@advance 1\n");
        EXPECT_EQ(run.exitCode, 0);
        // The leading "\n" ties the match to the start of an output line.
        EXPECT_NE(run.out.find("\nspeakTable\t欢迎来到斗地主。"), std::string::npos) << run.out;
        EXPECT_NE(run.err.find(settings.string()), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("; the default settings are used\n"), std::string::npos) << run.err;
    }
}

TEST(StdioCommandLineTest, HelpDescribesEveryOption) {
    const SorrelRun run = RunSorrel({"--help"}, "");
    EXPECT_EQ(run.exitCode, 0);
    for (const char* option : {"--host stdio",
                               "--xiangqi",
                               "--clock manual",
                               "--clock real",
                               "--audio-bundle FILE",
                               "--xiangqi-audio DIR",
                               "--data-dir DIR",
                               "--seed N",
                               "--version",
                               "--touch",
                               "--screen W H",
                               "--coins pipe",
                               "--coins embedded",
                               "--engine pipe",
                               "--engine fairy-stockfish",
                               "@advance S",
                               "@frames N",
                               "@sync TOKEN",
                               "@pause-app",
                               "@focus",
                               "@key NAME",
                               "@keyup NAME",
                               "@screen W H",
                               "@screenshot PATH",
                               "@quit"}) {
        EXPECT_NE(run.out.find(option), std::string::npos) << option;
    }
    // In the player's words: no names from inside the program.
    for (const char* internal : {"launch extra", "getAudioBundlePath", "answer of"}) {
        EXPECT_EQ(run.out.find(internal), std::string::npos) << internal;
    }
}

TEST(StdioCommandLineTest, BadOrUnbuiltChoicesExitWithAnError) {
    for (const auto& arguments : std::vector<std::vector<std::string>>{
             {"--host", "stdio", "--seed", "x"}, {"--frobnicate"}}) {
        const SorrelRun run = RunSorrel(arguments, "");
        EXPECT_EQ(run.exitCode, 2) << arguments.back();
        EXPECT_EQ(run.out, "");
        // rfind with position 0 can match only at the very start, so this checks the prefix and
        // not just that the text occurs.
        EXPECT_EQ(run.err.rfind("error: ", 0), 0u) << run.err;
    }
}

}  // namespace
}  // namespace SorrelDesktop::Testing
