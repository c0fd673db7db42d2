#pragma once

#include <cstdint>

namespace SorrelDesktop::Platform {

// The current UTC date and time as 100-nanosecond ticks since 1 January of
// year 1 (proleptic Gregorian calendar).
std::int64_t UtcTicks();

}  // namespace SorrelDesktop::Platform
