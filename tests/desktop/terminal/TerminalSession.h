#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace SorrelDesktop::Testing {

// `sorrel` at the terminal, run in a pseudo-terminal that the test types into
// and reads from, as a player's terminal would.
class TerminalSession {
  public:
    explicit TerminalSession(const std::vector<std::string>& arguments);
    // Kills the program if it still runs.
    ~TerminalSession();
    TerminalSession(const TerminalSession&) = delete;
    TerminalSession& operator=(const TerminalSession&) = delete;

    // Types bytes, as keys send them.
    void Type(const std::string& bytes);
    // Waits until the output after the last match holds `text`; the output up
    // to and with it, line ends as "\n", or none when the time ran out.
    bool WaitFor(const std::string& text,
                 std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // The output not yet passed by a match.
    std::string Unread();
    // Everything printed so far.
    const std::string& Output() const { return output; }
    // Lines printed since the last call, whole lines only.
    std::vector<std::string> TakeLines();

    void Signal(int signal);
    // Waits for the program to end: its exit code, or 128 + the signal.
    int Wait(std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // The terminal is in the state a shell expects (canonical, echoing).
    bool TerminalRestored() const;

  private:
    // Reads what is there, waiting at most `wait`.
    void Read(std::chrono::milliseconds wait);

    pid_t child = -1;
    int master = -1;
    std::string output;
    std::size_t matched = 0;
    std::size_t taken = 0;
    int status = -1;
};

}  // namespace SorrelDesktop::Testing
