#pragma once

#include <string>

namespace SorrelDesktop::Platform {

// A component that takes the host's command strings, delivered by the name of
// its scene object.
class CommandTarget {
  public:
    virtual ~CommandTarget() = default;
    virtual void Command(const std::string& command) = 0;
};

}  // namespace SorrelDesktop::Platform
