#pragma once

namespace SorrelDesktop::Platform {

// Real time since start-up, in seconds; every caller reads it afresh.
class Clock {
  public:
    virtual ~Clock() = default;
    virtual double RealtimeSinceStartup() const = 0;
};

}  // namespace SorrelDesktop::Platform
