/*
 * Runs the program once to its end with files as its three standard streams. The input is written
 * beforehand and the output read after the wait, so neither side can block on a full pipe.
 */
#include "SorrelProcess.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "support/HeadlessFixture.h"

extern char** environ;

namespace SorrelDesktop::Testing {

namespace {

std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

}  // namespace

SorrelRun RunSorrel(const std::vector<std::string>& arguments, const std::string& input) {
    TemporaryDirectory directory;
    const auto inPath = directory.Path() / "in";
    const auto outPath = directory.Path() / "out";
    const auto errPath = directory.Path() / "err";
    // Closed at the end of the statement, so the child finds the whole input.
    std::ofstream(inPath, std::ios::binary) << input;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, inPath.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    std::vector<std::string> words{SORREL_PROGRAM};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) {
        // These pointers reach into words, which must not change until the spawn is done.
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    pid_t child = 0;
    const int spawned =
        posix_spawn(&child, SORREL_PROGRAM, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns the error number itself; there is no child to wait for here.
    if (spawned != 0) {
        throw std::runtime_error("cannot start " SORREL_PROGRAM);
    }
    int status = 0;
    waitpid(child, &status, 0);
    SorrelRun run;
    // A death by signal becomes 128 plus its number, as shells report it: signal 9 gives 137.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.out = ReadAll(outPath);
    run.err = ReadAll(errPath);
    return run;
}

}  // namespace SorrelDesktop::Testing
