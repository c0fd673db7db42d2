#pragma once

#include <chrono>

#include "platform/Clock.h"

namespace SorrelDesktop::Platform::Shared {

enum class ClockMode {
    // Virtual time: starts at 0 and moves only when advanced.
    Manual,
    // The machine's monotonic time since the clock was made.
    Real,
};

class FrameClock : public Clock {
  public:
    explicit FrameClock(ClockMode clockMode);

    ClockMode Mode() const { return mode; }
    double RealtimeSinceStartup() const override;
    // Sets virtual time; only in manual mode, and never backwards.
    void SetVirtualTime(double seconds);

  private:
    ClockMode mode;
    std::chrono::steady_clock::time_point start;
    double virtualTime = 0;
};

}  // namespace SorrelDesktop::Platform::Shared
