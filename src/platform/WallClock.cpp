/*
 * Moves the system clock's time since 1970 onto a count that starts in year 1.
 */
#include "platform/WallClock.h"

#include <chrono>

namespace SorrelDesktop::Platform {

namespace {

// Days from 0001-01-01 to 1970-01-01.
constexpr std::int64_t kEpochDays = 719162;
// 86,400 seconds times 10,000,000 ticks.
constexpr std::int64_t kTicksPerDay = 864'000'000'000;

}  // namespace

std::int64_t UtcTicks() {
    using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>;
    const auto sinceEpoch =
        std::chrono::duration_cast<Ticks>(std::chrono::system_clock::now().time_since_epoch());
    // One second after the start of 1970 gives 621,355,968,000,000,000 + 10,000,000.
    return kEpochDays * kTicksPerDay + sinceEpoch.count();
}

}  // namespace SorrelDesktop::Platform
