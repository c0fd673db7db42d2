// The built sorrel-arena as a user runs it.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

// POSIX leaves this declaration to the program. It is handed to posix_spawn so the child inherits
// the test's environment.
extern char** environ;

namespace {

struct ArenaRun {
    // Stays -1 when the program could not be started, a value no finished run produces.
    int exitCode = -1;
    std::string out;
    std::string err;
};

// A file that cannot be opened reads as empty, so a run without output gives an empty string.
std::string readAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

// Runs the program; one that does not end within a minute fails the test.
ArenaRun runArena(const std::vector<std::string>& arguments) {
    char pattern[] = "/tmp/sorrel-arena-run-XXXXXX";
    const std::filesystem::path directory = ::mkdtemp(pattern);
    const auto out = directory / "out";
    const auto err = directory / "err";
    // These steps are carried out in the child before the program starts. Input is empty, and
    // output goes to files instead of pipes, so the child cannot block on a full pipe while the
    // parent only polls.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // The first word is the program's own path, as argv expects.
    std::vector<std::string> words{SORREL_ARENA};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) {
        // The pointers lead into the strings of words, so that vector must not change or go away
        // until the child has been spawned.
        argv.push_back(word.data());
    }
    // The argument list has to end in a null pointer.
    argv.push_back(nullptr);
    pid_t child = 0;
    ArenaRun run;
    // posix_spawn returns an error number directly, so anything but 0 is a failure.
    if (posix_spawn(&child, SORREL_ARENA, &actions, nullptr, argv.data(), environ) != 0) {
        ADD_FAILURE() << "cannot start " SORREL_ARENA;
        return run;
    }
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    // With WNOHANG, waitpid returns 0 while the child is still running, which leaves room to check
    // the deadline every 5 ms. A hung child is killed and then waited for, so status is filled in
    // and no zombie remains.
    while (::waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            ADD_FAILURE() << "sorrel-arena hung";
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // A death by signal is mapped as shells do it: SIGKILL, number 9, becomes 137 and cannot be
    // mistaken for the expected 0 or 2.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.out = readAll(out);
    run.err = readAll(err);
    // Both files must have been read before their directory goes.
    std::filesystem::remove_all(directory);
    return run;
}

TEST(ArenaProgramTest, BadInputIsOneLineOnStandardErrorAndExitCodeTwo) {
    // The long seed is 2 to the 64th, one more than an unsigned 64-bit number holds. A lone
    // --deals lacks its value. The last two have valid options and fail only once the match is
    // under way, yet must be reported the same way.
    const std::vector<std::vector<std::string>> cases = {
        {"--a", "nobody"},
        {"--b", "pipe:"},
        {"--seed", "-1"},
        {"--seed", "abc"},
        {"--seed", "18446744073709551616"},
        {"--seed", " 7"},
        {"--deals", "0"},
        {"--deals", "1000001"},
        {"--deals"},
        {"--threads", "0"},
        {"--budget-ms", "0"},
        {"--playouts", "many"},
        {"--frobnicate"},
        {"--a", "pipe:echo nonsense", "--deals", "3"},
        {"--b", "pipe:exit 3", "--deals", "3"},
    };
    for (const auto& arguments : cases) {
        // The arguments are joined for the failure messages, since the loop would otherwise not
        // tell which case failed.
        std::string shown;
        for (const auto& word : arguments) {
            shown += word + " ";
        }
        const ArenaRun run = runArena(arguments);
        EXPECT_EQ(run.exitCode, 2) << shown;
        EXPECT_EQ(run.out, "") << shown;
        ASSERT_FALSE(run.err.empty()) << shown;
        // Searching backwards from position 0 can match only at the start, so this tests the
        // prefix.
        EXPECT_EQ(run.err.rfind("sorrel-arena: ", 0), 0u) << run.err;
        // The first newline being the last character means exactly one line, properly ended.
        EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
    }
    // Two messages are checked in full: one from reading the options, one from a match that broke
    // off.
    EXPECT_EQ(runArena({"--a", "nobody"}).err,
              "sorrel-arena: --a: unknown agent 'nobody' (random, greedy, strategy, search, "
              "search-open or pipe:COMMAND)\n");
    EXPECT_EQ(runArena({"--a", "pipe:echo nonsense"}).err,
              "sorrel-arena: deal 1: pipe:echo nonsense answered 'nonsense', not {\"move\": "
              "index}\n");
}

// Runs the program expecting success and nothing on standard error, and checks that the JSON is a
// single line with its newline.
nlohmann::json measured(const std::vector<std::string>& arguments) {
    const ArenaRun run = runArena(arguments);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    auto json = nlohmann::json::parse(run.out);
    EXPECT_EQ(run.out.find('\n'), run.out.size() - 1);
    return json;
}

TEST(ArenaProgramTest, PrintsOneJsonObjectThatRepeatsWhateverTheThreads) {
    const auto one =
        measured({"--a", "greedy", "--b", "random", "--deals", "80", "--seed", "3", "--json"});
    EXPECT_EQ(one["a"], "greedy");
    EXPECT_EQ(one["b"], "random");
    EXPECT_EQ(one["deals"], 80);
    for (const char* key : {"wp", "adp"}) {
        EXPECT_TRUE(one[key].is_number()) << key;
        EXPECT_TRUE(one["landlord"][key].is_number()) << key;
        EXPECT_TRUE(one["farmers"][key].is_number()) << key;
    }
    EXPECT_GE(one["wp"].get<double>(), 0);
    EXPECT_LE(one["wp"].get<double>(), 1);
    const auto& times = one["decision_us"];
    // The percentiles depend on the machine, so only their order can be checked.
    EXPECT_LE(times["p50"].get<double>(), times["p99"].get<double>());
    EXPECT_LE(times["p99"].get<double>(), times["max"].get<double>());

    // The same match on three threads, with everything else equal.
    auto many = measured({"--a", "greedy", "--b", "random", "--deals", "80", "--seed", "3",
                          "--json", "--threads", "3"});
    auto same = one;
    for (auto* figures : {&same, &many}) {
        // Times vary from run to run even with the same games, so both sides' times are removed
        // before comparing. The first result is const and is copied for that.
        figures->erase("decision_us");
        figures->erase("b_decision_us");
    }
    EXPECT_EQ(many, same);
}

TEST(ArenaProgramTest, PrintsATableAndHelp) {
    // Without --json the same program prints the table for people.
    const ArenaRun table = runArena({"--a", "strategy", "--b", "random", "--deals", "20"});
    EXPECT_EQ(table.exitCode, 0);
    EXPECT_NE(table.out.find("strategy (A) against random (B): 20 deals"), std::string::npos)
        << table.out;
    // Help counts as success and goes to standard output, unlike the messages for bad input.
    const ArenaRun help = runArena({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("--budget-ms"), std::string::npos);
}

}  // namespace
