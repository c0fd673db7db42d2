#pragma once

#include <string>

namespace SorrelDesktop::Platform {

// The platform log: errors and warnings, one message each.
class Log {
  public:
    virtual ~Log() = default;
    virtual void Error(const std::string& message) = 0;
    virtual void Warning(const std::string& message) = 0;
};

}  // namespace SorrelDesktop::Platform
