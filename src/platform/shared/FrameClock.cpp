/*
 * Gives the time in seconds either from the steady clock, counted from construction, or from a
 * value the caller sets, depending on a mode fixed at construction.
 */
#include "platform/shared/FrameClock.h"

#include <stdexcept>

namespace SorrelDesktop::Platform::Shared {

FrameClock::FrameClock(ClockMode clockMode)
    : mode(clockMode), start(std::chrono::steady_clock::now()) {}

double FrameClock::RealtimeSinceStartup() const {
    if (mode == ClockMode::Manual) {
        return virtualTime;
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void FrameClock::SetVirtualTime(double seconds) {
    if (mode != ClockMode::Manual) {
        throw std::logic_error("the real clock cannot be set");
    }
    // Written as a negation so that NaN is refused too; setting the same time again is allowed.
    if (!(seconds >= virtualTime)) {
        throw std::invalid_argument("virtual time cannot go backwards");
    }
    virtualTime = seconds;
}

}  // namespace SorrelDesktop::Platform::Shared
