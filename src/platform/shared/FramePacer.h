#pragma once

#include <chrono>

#include "platform/Application.h"

namespace SorrelDesktop::Platform::Shared {

// When the next frame is due on real time, at the frame rate the tables ask
// the application for (60 when they ask for none). A frame that comes late
// moves the next one on instead of bunching frames up to catch up.
class FramePacer {
  public:
    using Clock = std::chrono::steady_clock;

    explicit FramePacer(const Application& frameRate) : application(frameRate) {}

    bool Due(Clock::time_point now) const { return now >= next; }
    Clock::time_point Next() const { return next; }
    // A frame has just run.
    void Ran(Clock::time_point now);

  private:
    const Application& application;
    Clock::time_point next = Clock::now();
};

}  // namespace SorrelDesktop::Platform::Shared
