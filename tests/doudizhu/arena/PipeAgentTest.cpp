/*
 * Runs small shell scripts as players and checks both directions of the exchange: the JSON
 * requests a program receives and the errors its answers can cause. playAgainst seats a script as
 * side A against the built-in strategy. One test has the script log its requests and checks them
 * against the rules of the deal; the other goes through bad answers, early exits and silences,
 * each of which must end the match with a precise message.
 */
#include "doudizhu/arena/PipeAgent.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "doudizhu/arena/AgentNames.h"
#include "doudizhu/arena/ArenaMatch.h"

namespace SorrelDesktop::Arena {
namespace {

// Short enough that the cases which run into it finish quickly; the sleeping script waits many
// times longer.
constexpr auto Limit = std::chrono::milliseconds(300);

// A script that answers every line with the given text.
std::string answering(const std::string& answer) {
    // The answer sits inside single quotes in the shell, so it must not contain one. Passing it
    // through %s keeps printf from interpreting it.
    return "while read -r line; do printf '%s\\n' '" + answer + "'; done";
}

// Plays the program as side A against the strategy.
MatchResult playAgainst(const std::string& command, int deals = 2) {
    MatchSettings settings;
    settings.deals = deals;
    // Capturing by reference is enough here, as command outlives the PlayMatch call.
    return PlayMatch(settings, [&](int side) -> std::unique_ptr<Agent> {
        if (side == 0) {
            return std::make_unique<PipeAgent>(command, Limit);
        }
        return MakeAgent("strategy", {});
    });
}

class PipeAgentTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/sorrel-arena-test-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        directory = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(directory); }

    std::filesystem::path directory;
};

TEST_F(PipeAgentTest, PlaysWholeMatchesAndIsToldWhatItsSeatKnows) {
    const auto log = directory / "requests";
    // Each request is appended to the log before the answer goes out, so the log is complete when
    // the match ends. Move 0 is legal whenever there is a choice to make.
    const std::string script = "while read -r line; do printf '%s\\n' \"$line\" >> '" +
                               log.string() + "'; echo '{\"move\": 0}'; done";
    const MatchResult result = playAgainst(script, 3);
    ASSERT_EQ(result.deals.size(), 3u);

    std::ifstream requests(log);
    std::string line;
    int seen = 0;
    while (std::getline(requests, line)) {
        const auto request = nlohmann::json::parse(line);
        // The program sits in seat 0 when A is landlord and in the farmers' seats in the swapped
        // game, so the seat must be read from each request.
        const int seat = request["seat"];
        EXPECT_EQ(request["landlord"], 0);
        const auto hand = request["hand"].get<std::vector<int>>();
        ASSERT_EQ(hand.size(), 15u);
        int held = 0;
        for (int n : hand) {
            held += n;
        }
        EXPECT_EQ(request["remaining"][seat], held);
        int played = 0;
        for (const auto& cards : request["played"][seat]) {
            for (int n : cards) {
                played += n;
            }
        }
        // Cards only move from the hand to the played list, so together they always make the
        // starting hand: 20 for the landlord, 17 for a farmer.
        EXPECT_EQ(held + played, seat == 0 ? 20 : 17);
        const auto& legal = request["legal"];
        ASSERT_FALSE(legal.empty());
        // No target means the seat leads; then no player is named and the list need not end in a
        // pass.
        if (request["target"].is_null()) {
            EXPECT_EQ(request["targetPlayer"], -1);
        } else {
            EXPECT_EQ(request["target"]["cards"].size(), 15u);
            EXPECT_TRUE(request["target"].contains("type") && request["target"].contains("high") &&
                        request["target"].contains("span"));
            // The pass comes last, as fifteen zeros.
            EXPECT_EQ(legal.back().get<std::vector<int>>(), std::vector<int>(15, 0));
        }
        ++seen;
    }
    // An empty or nearly empty log would let the loop pass without checking much.
    EXPECT_GT(seen, 10);
}

TEST_F(PipeAgentTest, EveryMisbehaviourEndsTheMatchWithAnErrorNamingTheDeal) {
    // 70000 bytes exceed the 65536 of 64 KiB. The zero bytes are turned into letters, so the
    // length is what gets reported.
    const std::string longLine = "head -c 70000 /dev/zero | tr '\\0' a; echo";
    struct Case {
        std::string command;
        std::string error;  // after "deal 1: pipe:COMMAND "
    };
    // The answers cover text that is not JSON, a string, a fraction, an array and indexes beyond
    // either end. A printf without a newline never completes a line, so it counts as silence and
    // runs into the time limit.
    const Case cases[] = {
        {"echo hello", "answered 'hello', not {\"move\": index}"},
        {answering("{\"move\": \"0\"}"), "answered '{\"move\": \"0\"}', not {\"move\": index}"},
        {answering("{\"move\": 1.5}"), "answered '{\"move\": 1.5}', not {\"move\": index}"},
        {answering("[0]"), "answered '[0]', not {\"move\": index}"},
        {answering("{\"move\": 999}"), "answered move 999, outside the "},
        {answering("{\"move\": -1}"), "answered move -1, outside the "},
        {"true", "ended without answering"},
        {"/nowhere/bot 2>/dev/null", "ended without answering"},
        {"sleep 5", "took longer than 300 ms to answer"},
        {"while read -r line; do printf '{\"move\": 0}'; done",
         "took longer than 300 ms to answer"},
        {"while read -r line; do printf '{\"move\": 0}\\n{\"move\": 0}\\n'; done",
         "answered more than one line"},
        {longLine, "answered a line longer than 64 KiB"},
    };
    for (const Case& c : cases) {
        try {
            playAgainst(c.command);
            ADD_FAILURE() << c.command << ": the match went on";
        } catch (const ArenaError& error) {
            // Only the beginning is compared, because the out-of-range messages go on with text
            // that the table leaves open.
            const std::string expected = "deal 1: pipe:" + c.command + " " + c.error;
            EXPECT_EQ(std::string(error.what()).substr(0, expected.size()), expected);
            // The program's own output is quoted in the message, yet the message must stay on one
            // line.
            EXPECT_EQ(std::string(error.what()).find('\n'), std::string::npos);
        }
    }
}

}  // namespace
}  // namespace SorrelDesktop::Arena
