/*
 * Keeps one program running behind two pipes, so that a test can react to what it printed before
 * sending more. Sending writes a line to the child's input; reading takes whole lines from a
 * buffer filled from its output. Sync ties the two together with a marker line that the program
 * echoes, and what was printed before the echo is the result. Standard error is left as the test's
 * own.
 */
#include "SorrelSession.h"

#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <stdexcept>

extern char** environ;

namespace SorrelDesktop::Testing {

namespace {

// Long enough for a loaded machine; a hung program fails the test instead of hanging it.
constexpr int ReadTimeoutMs = 20000;

}  // namespace

SorrelSession::SorrelSession(const std::vector<std::string>& arguments) {
    int toChild[2];
    int fromChild[2];
    if (pipe(toChild) != 0 || pipe(fromChild) != 0)
        throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
    posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
    // If the child kept the writing end of its own input, it would never see that input end.
    posix_spawn_file_actions_addclose(&actions, toChild[1]);
    posix_spawn_file_actions_addclose(&actions, fromChild[0]);
    std::vector<std::string> words{SORREL_PROGRAM};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    const int spawned =
        posix_spawn(&child, SORREL_PROGRAM, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(toChild[0]);
    // Held open here, the writing end would keep ReadLine from seeing the end of output when the
    // child exits.
    close(fromChild[1]);
    input = toChild[1];
    output = fromChild[0];
    if (spawned != 0)
        throw std::runtime_error("cannot start " SORREL_PROGRAM);
}

// Ends a child that the test did not quit, such as after a failed check; killing comes before
// waiting so that the wait returns.
SorrelSession::~SorrelSession() {
    if (input >= 0)
        close(input);
    if (output >= 0)
        close(output);
    if (child > 0) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
    }
}

void SorrelSession::Send(const std::string& line) {
    const std::string text = line + "\n";
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = write(input, text.data() + written, text.size() - written);
        if (n <= 0)
            throw std::runtime_error("sorrel stopped reading its input");
        written += static_cast<std::size_t>(n);
    }
}

std::string SorrelSession::ReadLine() {
    for (;;) {
        // One read may bring several lines or part of one; the rest stays buffered for the next
        // call.
        const auto end = buffered.find('\n');
        if (end != std::string::npos) {
            std::string line = buffered.substr(0, end);
            buffered.erase(0, end + 1);
            return line;
        }
        pollfd ready{output, POLLIN, 0};
        if (poll(&ready, 1, ReadTimeoutMs) <= 0)
            throw std::runtime_error("sorrel went silent");
        char chunk[4096];
        const ssize_t n = read(output, chunk, sizeof chunk);
        if (n <= 0)
            throw std::runtime_error("sorrel closed its output");
        buffered.append(chunk, static_cast<std::size_t>(n));
    }
}

std::vector<std::string> SorrelSession::Sync(const std::string& token) {
    Send("@sync " + token);
    std::vector<std::string> lines;
    for (std::string line = ReadLine(); line != "@sync " + token; line = ReadLine()) {
        lines.push_back(line);
    }
    return lines;
}

int SorrelSession::Quit() {
    Send("@quit");
    close(input);
    // Input and child are both marked as done, so the destructor neither closes nor kills them
    // again.
    input = -1;
    int status = 0;
    waitpid(child, &status, 0);
    child = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace SorrelDesktop::Testing
