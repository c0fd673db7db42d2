/*
 * Starts the program with its standard input and output on two pipes and its standard error in a
 * file, then talks to it in lines. Send follows its lines with a numbered marker and collects
 * output until the marker comes back, which shows that everything before it was handled. ReadLine
 * keeps surplus bytes in `pending` for the next call. Quit is the last exchange, as it closes the
 * input and reaps the child; the destructor clears up whatever is left.
 */
#include "support/SorrelPipe.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <fstream>
#include <sstream>
#include <stdexcept>

// POSIX leaves it to the program to declare this variable; it hands the test's environment on to
// the child.
extern char** environ;

namespace SorrelDesktop::Testing {

namespace {

// A program that stops answering fails the test instead of hanging it.
constexpr int kTimeoutMilliseconds = 30000;

}  // namespace

SorrelPipe::SorrelPipe(const std::vector<std::string>& arguments) {
    // A program that died must fail the test, not kill it with SIGPIPE.
    ::signal(SIGPIPE, SIG_IGN);
    int toChild[2];
    int fromChild[2];
    // With close-on-exec the child keeps only the copies made on descriptors 0 and 1. If it
    // inherited the write end of its own input, closing ours would never give it an end of file.
    if (::pipe2(toChild, O_CLOEXEC) != 0 || ::pipe2(fromChild, O_CLOEXEC) != 0) {
        throw std::runtime_error("cannot make pipes");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
    posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
    const std::string errors = (directory.Path() / "err").string();
    // A file cannot fill up and block the child as an unread pipe would, and Errors can read it at
    // any time.
    posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    // argv needs writable strings, and the pointers go into `words`, so the list must be complete
    // before they are taken.
    std::vector<std::string> words{SORREL_PROGRAM};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    const int spawned =
        posix_spawn(&child, SORREL_PROGRAM, &actions, nullptr, argv.data(), environ);
    // The parent also gives up its copies of the child's ends; while it held the write end of the
    // output, a read could not report that the child had gone.
    posix_spawn_file_actions_destroy(&actions);
    ::close(toChild[0]);
    ::close(fromChild[1]);
    input = toChild[1];
    output = fromChild[0];
    if (spawned != 0) {
        throw std::runtime_error("cannot start " SORREL_PROGRAM);
    }
}

SorrelPipe::~SorrelPipe() {
    if (input >= 0) {
        ::close(input);
    }
    if (output >= 0) {
        ::close(output);
    }
    if (child > 0) {
        int status = 0;
        // Zero means the child is still running; it is then killed and waited for, so that no
        // zombie stays behind. After Quit `child` is -1 and this is skipped.
        if (::waitpid(child, &status, WNOHANG) == 0) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
        }
    }
}

void SorrelPipe::Write(const std::string& text) {
    std::size_t done = 0;
    // A pipe may take only part of the text, so the rest is offered again.
    while (done < text.size()) {
        const ssize_t written = ::write(input, text.data() + done, text.size() - done);
        if (written < 0) {
            throw std::runtime_error("sorrel stopped reading its input");
        }
        done += static_cast<std::size_t>(written);
    }
}

std::string SorrelPipe::ReadLine() {
    for (;;) {
        // One read can bring several lines or part of one, so buffered text is searched before
        // more is awaited.
        if (const std::size_t end = pending.find('\n'); end != std::string::npos) {
            std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            return line;
        }
        pollfd ready{output, POLLIN, 0};
        if (::poll(&ready, 1, kTimeoutMilliseconds) <= 0) {
            throw std::runtime_error("sorrel gave no answer in time");
        }
        std::array<char, 4096> buffer{};
        const ssize_t got = ::read(output, buffer.data(), buffer.size());
        if (got <= 0) {
            throw std::runtime_error("sorrel closed its output");
        }
        pending.append(buffer.data(), static_cast<std::size_t>(got));
    }
}

std::vector<std::string> SorrelPipe::Send(const std::vector<std::string>& lines) {
    // The number makes each marker new, so it cannot be confused with that of an earlier exchange.
    // The program must echo it unchanged on a line of its own.
    const std::string token = "@sync " + std::to_string(++syncs);
    std::string text;
    for (const std::string& line : lines) {
        text += line + "\n";
    }
    Write(text + token + "\n");
    std::vector<std::string> answer;
    for (std::string line = ReadLine(); line != token; line = ReadLine()) {
        answer.push_back(line);
    }
    return answer;
}

int SorrelPipe::Quit() {
    Write("@quit\n");
    ::close(input);
    // Marks the descriptor as closed, so the destructor does not close it again.
    input = -1;
    for (;;) {
        try {
            QuitLines.push_back(ReadLine());
        } catch (const std::runtime_error&) {
            // ReadLine throws at the end of the output, which is the expected way out of this
            // loop.
            break;
        }
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    child = -1;
    // A death by signal is reported as shells do it: signal 9 gives 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string SorrelPipe::Errors() const {
    std::ifstream in(directory.Path() / "err", std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

}  // namespace SorrelDesktop::Testing
