#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

#include "base/Files.h"

namespace SorrelDesktop::Desktop {

// A line-based child program, started without a shell: the path alone is its
// argument vector. Its standard input and output are one non-blocking socket
// (so a write to a program that died fails instead of raising SIGPIPE); its
// standard error is discarded. Main thread only.
class EngineProcess {
  public:
    // Throws std::system_error when the program cannot be started; its code is
    // std::errc::no_such_file_or_directory when the path does not exist.
    explicit EngineProcess(const std::string& path);
    // Asks the program to quit, kills it when it lingers, and reaps it.
    ~EngineProcess();
    EngineProcess(const EngineProcess&) = delete;
    EngineProcess& operator=(const EngineProcess&) = delete;

    // Queues one line and writes as much as the socket takes now; the rest
    // goes out on later calls. Lost silently when the program has gone, which
    // Read reports.
    void Send(const std::string& line);
    // Kills the program at once, for one that is no longer trusted to quit.
    void Kill();
    // Appends the complete lines the program has written so far (without the
    // line end), taking at most MaxReadPerCall bytes; false once its output
    // has closed.
    bool Read(std::vector<std::string>& lines);
    // The program has written more than MaxOutputPerSend since the last line
    // it was sent: no answer of a sound engine is that long.
    bool Flooding() const { return sinceSend > MaxOutputPerSend; }

    // Lines longer than this are dropped whole.
    static constexpr std::size_t MaxLine = 64 * 1024;
    // So that a program that writes without end cannot hold up the caller.
    static constexpr std::size_t MaxReadPerCall = 64 * 1024;
    // A whole search of the real engine writes some ten kilobytes.
    static constexpr std::size_t MaxOutputPerSend = 1024 * 1024;

  private:
    pid_t pid = -1;
    FileDescriptor channel;
    std::string pendingInput;
    std::string partialLine;
    bool droppingLine = false;
    std::size_t sinceSend = 0;

    void Flush();
    void Collect(const char* data, std::size_t size, std::vector<std::string>& lines);
};

}  // namespace SorrelDesktop::Desktop
