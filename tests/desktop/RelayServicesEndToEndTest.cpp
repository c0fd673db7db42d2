/*
 * Runs the built program, mostly with its stdio front end, and real helpers behind it: the
 * embedded coin service, and an engine that is real, flooding or missing. One-shot tests feed a
 * whole script and search the printed lines afterwards; tests that must wait for an engine keep a
 * live pipe and poll it. The checks follow the order of an exchange: request, answer, then what
 * the table says of it. The last tests cover command lines that are refused with nothing on
 * standard output.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "SorrelProcess.h"
#include "desktop/engine/XiangqiEngine.h"
#include "support/HeadlessFixture.h"
#include "support/SorrelPipe.h"

namespace SorrelDesktop::Testing {
namespace {

// Splits at line ends without an empty entry after the last one; a final piece without its line
// end is kept. "a\n\nb" gives a, an empty line and b.
std::vector<std::string> Lines(const std::string& out) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < out.size()) {
        const std::size_t end = out.find('\n', start);
        lines.push_back(out.substr(start, end - start));
        start = end == std::string::npos ? out.size() : end + 1;
    }
    return lines;
}

// Returns the number of lines when nothing matches, so callers must check the index against the
// size before using it.
std::size_t Find(const std::vector<std::string>& lines, const std::string& prefix,
                 std::size_t from = 0) {
    for (std::size_t i = from; i < lines.size(); ++i) {
        if (lines[i].starts_with(prefix)) {
            return i;
        }
    }
    return lines.size();
}

// The chess table at setup: the player takes Red at level 0 and plays h2e2
// with the cursor words, starting from the own king at e0.
const std::vector<std::string> kRedPlaysH2E2 = {"resume", "confirm", "confirm", "right",   "right",
                                                "right",  "up",      "up",      "confirm", "left",
                                                "left",   "left",    "confirm"};

class RelayServicesEndToEndTest : public ::testing::Test {
  protected:
    std::vector<std::string> Arguments(std::vector<std::string> extra) const {
        std::vector<std::string> arguments{"--host", "stdio", "--data-dir",
                                           (directory.Path() / "data").string()};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        return arguments;
    }

    TemporaryDirectory directory;
};

TEST_F(RelayServicesEndToEndTest, EmbeddedCoinsArePrintedThenDeliveredAndTheRoundIsDealt) {
    const SorrelRun run = RunSorrel(
        Arguments({"--coins", "embedded", "--seed", "7", "--audio-bundle", SORREL_AUDIO_ARCHIVE}),
        "host-authorized\n@advance 1\nresume\nconfirm\n@sync asked\nhost-authorized\n"
        "@advance 6\n@quit\n");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const auto lines = Lines(run.out);
    const std::size_t request = Find(lines, "requestTableCoins\t{\"kind\":\"start\"");
    ASSERT_LT(request + 1, lines.size()) << run.out;
    // The reply follows its request at once, before the line's end is synced.
    ASSERT_TRUE(lines[request + 1].starts_with("@coins\t")) << lines[request + 1];
    // The reply as the service wrote it: JSON, not escaped like a host call's text.
    const auto reply = nlohmann::json::parse(lines[request + 1].substr(7));
    // The seven characters cut off before parsing are "@coins" and its tab.
    EXPECT_EQ(reply.at("ok"), true) << lines[request + 1];
    EXPECT_LT(request + 1, Find(lines, "@sync asked"));
    EXPECT_EQ(run.out.find("金币响应无效"), std::string::npos) << run.out;
    // Searched from the request on, as earlier table speech would prove nothing about the deal.
    const std::size_t turn = Find(lines, "speakTable\t", request);
    ASSERT_LT(turn, lines.size()) << run.out;
    EXPECT_NE(lines[turn].find("轮到"), std::string::npos) << lines[turn];
    EXPECT_TRUE(std::filesystem::exists(directory.Path() / "data" / "coins.sqlite"));
}

TEST_F(RelayServicesEndToEndTest, TheRealEngineAnswersAreShownAndPlayed) {
    // The real engine is optional on a test machine: without an executable at the default path the
    // test is skipped, not failed.
    if (access(Desktop::XiangqiEngineSettings{}.Path.c_str(), X_OK) != 0) {
        GTEST_SKIP() << "fairy-stockfish is not installed";
    }
    SorrelPipe table(Arguments({"--xiangqi", "--engine", "fairy-stockfish"}));
    std::vector<std::string> lines = table.Send(kRedPlaysH2E2);
    const std::size_t request = Find(lines, "requestXiangqiEngine\t");
    ASSERT_LT(request, lines.size());
    std::smatch ticket;
    // The request carries a ticket number, the level 0 and the move just played; the number is
    // captured to match the answer with it.
    ASSERT_TRUE(
        std::regex_match(lines[request], ticket, std::regex("requestXiangqiEngine\t(\\d+):0:h2e2")))
        << lines[request];

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::size_t answer = lines.size();
    // The engine works in real time while the table's clock is moved by hand, so each pass does
    // both: sleep 50 ms, then advance 0.05 s. Find returns the size when it fails, so the equality
    // holds until an answer is seen.
    while (answer == lines.size() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        for (auto& line : table.Send({"@advance 0.05"})) {
            lines.push_back(std::move(line));
        }
        answer = Find(lines, "@answer\t");
    }
    ASSERT_LT(answer, lines.size()) << "no answer from the engine";
    EXPECT_TRUE(std::regex_match(
        lines[answer], std::regex("@answer\tanswer:" + ticket[1].str() + ":[a-i][0-9][a-i][0-9]")))
        << lines[answer];
    ASSERT_LT(answer + 1, lines.size());
    EXPECT_TRUE(lines[answer + 1].starts_with("narrateXiangqi\t电脑，黑方")) << lines[answer + 1];
    EXPECT_EQ(table.Quit(), 0);
}

TEST_F(RelayServicesEndToEndTest, AFloodingEngineIsGivenUpOnceWhileTheTableKeepsAnswering) {
    const auto engine = directory.Path() / "flooding-engine";
    // This engine completes the handshake, then answers go with endless info lines and never a
    // bestmove. exec puts yes in the shell's place, so the flood comes from the started process
    // itself and ends with it.
    std::ofstream(engine) << "#!/bin/sh\n"
                             "while IFS= read -r line; do\n"
                             "  case \"$line\" in\n"
                             "    uci) echo uciok ;;\n"
                             "    isready) echo readyok ;;\n"
                             "    go*) exec yes 'info depth 1 score cp 3 pv b10c8' ;;\n"
                             "  esac\n"
                             "done\n";
    std::filesystem::permissions(engine, std::filesystem::perms::owner_all);
    SorrelPipe table(
        Arguments({"--xiangqi", "--engine", "fairy-stockfish", "--engine-path", engine.string()}));
    std::vector<std::string> lines = table.Send(kRedPlaysH2E2);
    ASSERT_LT(Find(lines, "requestXiangqiEngine\t"), lines.size());

    const std::string thinking = "speakTable\t你执红，黑方行动，电脑思考中";
    const std::string givenUp =
        "speakTable\t象棋引擎未能完成本次思考。棋局已保留，回车重试或退格退出。"
        "象棋引擎输出过多。";
    int answered = 0;
    int toldGivenUp = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Runs until five passes have been answered, counting from the one that tells of the giving
    // up, so a second telling would be caught; the deadline ends it if none comes.
    while (answered < 5 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const std::vector<std::string> more = table.Send({"@advance 0.05", "status"});
        // Every key is answered, whether the flood goes on or has been stopped.
        EXPECT_EQ(std::count(more.begin(), more.end(), thinking), 1);
        toldGivenUp += static_cast<int>(std::count(more.begin(), more.end(), givenUp));
        if (toldGivenUp > 0) {
            ++answered;
        }
    }
    EXPECT_EQ(toldGivenUp, 1);
    EXPECT_EQ(table.Quit(), 0);
}

TEST_F(RelayServicesEndToEndTest, AMissingEngineIsAnsweredWithItsReason) {
    // Taking the second choice at setup has the engine asked before any move of the player. The
    // script has no @quit: the end of input must end the program with 0.
    const SorrelRun run =
        RunSorrel(Arguments({"--xiangqi", "--engine", "fairy-stockfish", "--engine-path",
                             (directory.Path() / "no-engine").string()}),
                  "resume\nconfirm\ndown\nconfirm\n@sync chosen\n");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const auto lines = Lines(run.out);
    const std::size_t answer = Find(lines, "@answer\tanswer:");
    ASSERT_LT(answer + 1, lines.size()) << run.out;
    // The reason stands where a move would, at the end of the answer.
    EXPECT_TRUE(lines[answer].ends_with(":error 没有找到象棋引擎，请安装fairy-stockfish。"))
        << lines[answer];
    EXPECT_EQ(lines[answer + 1],
              "speakTable\t象棋引擎未能完成本次思考。棋局已保留，回车重试或退格退出。"
              "没有找到象棋引擎，请安装fairy-stockfish。");
}

TEST(SorrelCommandLineTest, OptionsOfTheOtherFrontEndAreRefused) {
    // The first three belong to the terminal, the next three need --host stdio, which is absent,
    // and the last has a bad value.
    for (const auto& arguments : std::vector<std::vector<std::string>>{
             {"--host", "stdio", "--speech", "none"},
             {"--host", "stdio", "--audio", "none"},
             {"--host", "stdio", "--engine-path", "/usr/games/fairy-stockfish"},
             {"--coins", "pipe"},
             {"--clock", "real"},
             {"--touch"},
             {"--speech", "loud"}}) {
        const SorrelRun run = RunSorrel(arguments, "");
        EXPECT_EQ(run.exitCode, 2) << arguments[1];
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err.rfind("error: ", 0), 0u) << run.err;
    }
}

TEST(SorrelCommandLineTest, TheTerminalFrontEndNeedsATerminal) {
    // Standard input is a file in such a run, so the terminal front end must refuse; sound is off
    // to keep that the only reason.
    const SorrelRun run = RunSorrel({"--speech", "none", "--audio", "none"}, "");
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("--host stdio"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace SorrelDesktop::Testing
