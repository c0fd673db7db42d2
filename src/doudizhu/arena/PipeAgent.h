#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>

#include "doudizhu/arena/ArenaAgent.h"

namespace SorrelDesktop::Arena {

// An outside program playing one side over its standard input and output: one
// JSON line per decision each way. It starts through /bin/sh, as a command line
// given by whoever runs the arena.
class PipeAgent : public Agent {
  public:
    static constexpr auto DefaultLimit = std::chrono::milliseconds(10000);
    static constexpr std::size_t LongestAnswer = 64 * 1024;

    // Raises AgentError when the program cannot be started.
    explicit PipeAgent(const std::string& command, std::chrono::milliseconds limit = DefaultLimit);
    ~PipeAgent() override;
    PipeAgent(const PipeAgent&) = delete;
    PipeAgent& operator=(const PipeAgent&) = delete;

    // Raises AgentError when the program dies, takes longer than the limit, or
    // answers anything but {"move": index of a choice}.
    std::size_t Choose(const Decision& decision) override;

    // The line the program is sent for a decision.
    static std::string Request(const Decision& decision);

  private:
    void Write(const std::string& line, std::chrono::steady_clock::time_point deadline);
    std::string ReadLine(std::chrono::steady_clock::time_point deadline);
    [[noreturn]] void Fail(const std::string& what) const;

    std::string name;
    std::chrono::milliseconds limit;
    pid_t child = -1;
    int input = -1;   // the program's standard input
    int output = -1;  // the program's standard output
    std::string pending;
};

}  // namespace SorrelDesktop::Arena
