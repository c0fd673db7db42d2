/*
 * Works out when the next frame is due: one frame length after the last due time, or now if that
 * is later.
 */
#include "platform/shared/FramePacer.h"

#include <algorithm>

namespace SorrelDesktop::Platform::Shared {

void FramePacer::Ran(Clock::time_point now) {
    const int rate = application.TargetFrameRate();
    const auto frame = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(1.0 / (rate > 0 ? rate : 60)));
    // Adding to the due time rather than to `now` keeps a slightly late frame from slowing the
    // average rate.
    next = std::max(next + frame, now);
}

}  // namespace SorrelDesktop::Platform::Shared
