#pragma once

#include <mutex>
#include <ostream>

#include "platform/Log.h"

namespace SorrelDesktop::Platform::Shared {

// The platform log as lines on a stream: "error: " or "warning: " and the
// message, with line breaks escaped so that each message stays one line.
// Background tasks may log too.
class StreamLog : public Log {
  public:
    explicit StreamLog(std::ostream& output) : out(output) {}

    void Error(const std::string& message) override;
    void Warning(const std::string& message) override;

  private:
    void Write(const char* level, const std::string& message);

    std::mutex mutex;
    std::ostream& out;
};

}  // namespace SorrelDesktop::Platform::Shared
