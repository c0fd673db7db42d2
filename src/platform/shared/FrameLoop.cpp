/*
 * Runs the scene frame by frame and steps virtual time between frames. Start, Advance and Frames
 * all go through Frame, so the wait for background work and the update-then-collect order hold
 * however a frame is asked for. Advance sets the clock before each frame, so the scene sees the
 * time that frame stands for.
 */
#include "platform/shared/FrameLoop.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <stdexcept>

#include "platform/Services.h"

namespace SorrelDesktop::Platform::Shared {

void FrameLoop::Start(const std::function<void()>& startup) {
    if (started) {
        return;
    }
    // Set before the first frame, so a Start called from within that frame or from the hook
    // returns at once. A hook that throws is logged and not run again.
    started = true;
    Frame();
    if (!startup) {
        return;
    }
    try {
        startup();
    } catch (const std::exception& error) {
        scene.Services().Log.Error(error.what());
    } catch (...) {
        scene.Services().Log.Error("unknown error");
    }
}

void FrameLoop::Frame() {
    if (clock.Mode() == ClockMode::Manual) {
        tasks.WaitIdle();
    }
    scene.Update();
    scene.Collect();
    ++frameCount;
}

void FrameLoop::Advance(double seconds) {
    if (clock.Mode() != ClockMode::Manual) {
        throw std::logic_error("only virtual time can be advanced");
    }
    // Written as a negated range so that NaN, which fails both comparisons, is rejected too.
    if (!(seconds >= 0 && seconds <= kMaxAdvance)) {
        throw std::invalid_argument("an advance lies between 0 and 86400 seconds");
    }
    const double start = clock.RealtimeSinceStartup();
    const double end = start + seconds;
    // The tolerance keeps 0.1 s at six frames although 0.1 × 60 is not exact.
    const auto steps = static_cast<long>(std::floor(seconds * kVirtualFrameRate + 1e-9));
    double last = start;
    for (long step = 1; step <= steps; ++step) {
        // Each time is worked out from the start rather than added to the last one, so rounding
        // errors do not build up over a long advance.
        last = std::min(end, start + static_cast<double>(step) / kVirtualFrameRate);
        clock.SetVirtualTime(last);
        Frame();
    }
    // An advance of 0.11 s runs six whole steps to 0.1 s and a seventh frame at 0.11 s; one of 0 s
    // still runs one frame.
    if (steps == 0 || end - last > 1e-9) {
        clock.SetVirtualTime(end);
        Frame();
    }
}

void FrameLoop::Frames(long count) {
    for (long i = 0; i < count; ++i) {
        Frame();
    }
}

}  // namespace SorrelDesktop::Platform::Shared
