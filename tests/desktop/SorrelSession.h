#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace SorrelDesktop::Testing {

// A running `sorrel` spoken to line by line: the test plays the host and reads
// each host call as the program prints it.
class SorrelSession {
  public:
    explicit SorrelSession(const std::vector<std::string>& arguments);
    ~SorrelSession();
    SorrelSession(const SorrelSession&) = delete;
    SorrelSession& operator=(const SorrelSession&) = delete;

    void Send(const std::string& line);

    // Sends "@sync token" and returns every line printed before its answer.
    std::vector<std::string> Sync(const std::string& token);

    // Sends "@quit" and waits for the exit code.
    int Quit();

  private:
    std::string ReadLine();

    pid_t child = -1;
    int input = -1;
    int output = -1;
    std::string buffered;
};

}  // namespace SorrelDesktop::Testing
