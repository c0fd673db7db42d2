/*
 * Runs the program as a child on a pseudo-terminal and gathers its output in one growing string.
 * No thread reads in the background: output arrives when WaitFor, Unread, TakeLines or Wait calls
 * Read. WaitFor and TakeLines advance separate positions in the string, so taking lines does not
 * disturb matching. Wait stores the exit status, which tells the destructor whether the child must
 * still be killed and reaped.
 */
#include "TerminalSession.h"

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <thread>

namespace SorrelDesktop::Testing {

TerminalSession::TerminalSession(const std::vector<std::string>& arguments) {
    std::vector<std::string> words{SORREL_PROGRAM};
    words.insert(words.end(), arguments.begin(), arguments.end());
    // The pointers lead into the strings of words, so words must not grow after this.
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    struct winsize size {};
    size.ws_row = 50;
    size.ws_col = 200;
    child = forkpty(&master, nullptr, nullptr, &size);
    if (child < 0) {
        throw std::runtime_error("forkpty failed");
    }
    if (child == 0) {
        execv(SORREL_PROGRAM, argv.data());
        // Reached when execv fails; _exit keeps the forked copy from running the test process's
        // exit handlers.
        _exit(127);
    }
}

TerminalSession::~TerminalSession() {
    if (status < 0) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
    }
    close(master);
}

void TerminalSession::Type(const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t written = write(master, bytes.data() + sent, bytes.size() - sent);
        if (written < 0 && errno != EINTR) {
            return;
        }
        sent += written > 0 ? static_cast<std::size_t>(written) : 0;
    }
}

void TerminalSession::Read(std::chrono::milliseconds wait) {
    pollfd ready{master, POLLIN, 0};
    if (poll(&ready, 1, static_cast<int>(wait.count())) <= 0) {
        return;
    }
    char bytes[4096];
    const ssize_t got = read(master, bytes, sizeof bytes);
    for (ssize_t i = 0; i < got; ++i) {
        if (bytes[i] != '\r') {
            output += bytes[i];
        }
    }
    // A terminal that has hung up makes poll return at once, so the loops in WaitFor and Wait
    // would spin without this sleep.
    if (got <= 0) {
        // The program has gone and closed its side.
        std::this_thread::sleep_for(wait);
    }
}

bool TerminalSession::WaitFor(const std::string& text, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const std::size_t at = output.find(text, matched);
        if (at != std::string::npos) {
            // A match of 4 characters at 10 moves the position to 14, so the same printed text
            // cannot match twice.
            matched = at + text.size();
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        Read(std::chrono::milliseconds(20));
    }
}

std::string TerminalSession::Unread() {
    Read(std::chrono::milliseconds(0));
    return output.substr(matched);
}

std::vector<std::string> TerminalSession::TakeLines() {
    Read(std::chrono::milliseconds(0));
    std::vector<std::string> lines;
    // A last line without its line end stays behind for the next call.
    for (std::size_t end = output.find('\n', taken); end != std::string::npos;
         end = output.find('\n', taken)) {
        lines.push_back(output.substr(taken, end - taken));
        taken = end + 1;
    }
    return lines;
}

void TerminalSession::Signal(int signal) {
    kill(child, signal);
}

int TerminalSession::Wait(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (status < 0) {
        int raw = 0;
        const pid_t done = waitpid(child, &raw, WNOHANG);
        if (done == child) {
            // A program ended by SIGKILL, signal 9, gives 137. Storing the result matters because
            // a reaped child cannot be waited for again.
            status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
            break;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return -1;
        }
        // Keep reading so that the program never blocks on a full terminal.
        Read(std::chrono::milliseconds(10));
    }
    return status;
}

bool TerminalSession::TerminalRestored() const {
    struct termios state {};
    if (tcgetattr(master, &state) != 0) {
        return false;
    }
    return (state.c_lflag & ICANON) != 0 && (state.c_lflag & ECHO) != 0 &&
           (state.c_iflag & ICRNL) != 0;
}

}  // namespace SorrelDesktop::Testing
