#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "support/HeadlessFixture.h"

namespace SorrelDesktop::Testing {

// The built `sorrel` on the other end of a pipe, driven line by line as an
// engine or a host would: each exchange waits for the program's answer.
class SorrelPipe {
  public:
    explicit SorrelPipe(const std::vector<std::string>& arguments);
    ~SorrelPipe();
    SorrelPipe(const SorrelPipe&) = delete;
    SorrelPipe& operator=(const SorrelPipe&) = delete;

    // Writes the lines, then waits until the program has handled them all;
    // returns the output lines they caused.
    std::vector<std::string> Send(const std::vector<std::string>& lines);
    // Ends the input with @quit; returns the exit code. The lines printed
    // while quitting are in `QuitLines`.
    int Quit();
    // Everything written to standard error so far.
    std::string Errors() const;

    std::vector<std::string> QuitLines;

  private:
    std::string ReadLine();
    void Write(const std::string& text);

    TemporaryDirectory directory;
    pid_t child = -1;
    int input = -1;
    int output = -1;
    std::string pending;
    int syncs = 0;
};

}  // namespace SorrelDesktop::Testing
