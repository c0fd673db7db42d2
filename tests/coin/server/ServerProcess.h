/*
 * Runs the server with both output streams joined in one pipe, so that a test can read, signal and
 * reap it. The constructor forks, Line takes text from the pipe through a buffer, and Wait
 * collects the status and resets pid, which tells the destructor that no child is left to kill.
 * The object owns the child and the read end, hence no copies.
 */
#pragma once

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace SorrelDesktop::Coin::Testing {

// sorrel-coin-server as a child process, its output read line by line.
class ServerProcess {
  public:
    explicit ServerProcess(const std::vector<std::string>& arguments) {
        int out[2];
        if (pipe(out) != 0) {
            throw std::runtime_error("no pipe");
        }
        std::vector<std::string> words{SORREL_COIN_SERVER};
        words.insert(words.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        // argv points into these strings, so words must be complete by now and stay untouched
        // until execv.
        for (std::string& word : words) {
            argv.push_back(word.data());
        }
        argv.push_back(nullptr);
        pid = fork();
        if (pid == 0) {
            dup2(out[1], STDOUT_FILENO);
            dup2(out[1], STDERR_FILENO);
            close(out[0]);
            close(out[1]);
            execv(argv[0], argv.data());
            // Reached only when execv fails. _exit skips the exit handlers and stream flushing
            // that the child inherited from the test; Wait then reports 127.
            _exit(127);
        }
        // While the parent kept a write end open, read would not see the end of the output after
        // the child is gone.
        close(out[1]);
        output = out[0];
    }

    ~ServerProcess() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            Wait();
        }
        close(output);
    }
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    // The next line printed, or nothing once the output ends or 20 s pass.
    std::optional<std::string> Line() {
        // One deadline for the whole call: output that trickles in without a newline does not
        // extend it.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        for (;;) {
            if (const auto end = buffer.find('\n'); end != std::string::npos) {
                std::string line = buffer.substr(0, end);
                // What follows the newline stays for the next call: "a\nb" returns "a" and keeps
                // "b".
                buffer.erase(0, end + 1);
                return line;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd ready{output, POLLIN, 0};
            if (left.count() <= 0 || poll(&ready, 1, static_cast<int>(left.count())) <= 0) {
                return std::nullopt;
            }
            char chunk[512];
            const ssize_t n = read(output, chunk, sizeof chunk);
            if (n <= 0) {
                // A last piece without a newline is not returned.
                return std::nullopt;
            }
            buffer.append(chunk, static_cast<std::size_t>(n));
        }
    }

    // The exit status, or -1 when it did not exit by itself.
    int Wait() {
        int status = 0;
        waitpid(pid, &status, 0);
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // Must come before Wait, which resets pid.
    void Signal(int signal) const { kill(pid, signal); }

    // The port from "… serving http://127.0.0.1:PORT with …".
    static int Port(const std::string& line) {
        const auto colon = line.rfind(':', line.find(" with "));
        return std::stoi(line.substr(colon + 1));
    }

  private:
    pid_t pid = -1;
    int output = -1;
    std::string buffer;
};

}  // namespace SorrelDesktop::Coin::Testing
