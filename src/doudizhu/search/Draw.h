#pragma once

#include <cstdint>
#include <random>

namespace SorrelDesktop {

// A whole number in [0, bound) drawn the same way by every standard library, so
// that a seed gives the same deals and choices everywhere. The bias of the
// remainder is below 1e-17 for the bounds of a card table.
inline int Below(std::mt19937_64& random, int bound) {
    return static_cast<int>(random() % static_cast<std::uint64_t>(bound));
}

// A generator for the index-th draw of a stream, independent of every other
// index: results do not depend on which thread draws first.
inline std::mt19937_64 Stream(std::uint64_t seed, std::uint64_t index) {
    // splitmix64 spreads neighbouring seeds and indices over the whole state
    std::uint64_t z = seed + 0x9E3779B97F4A7C15ull * (index + 1);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return std::mt19937_64(z ^ (z >> 31));
}

}  // namespace SorrelDesktop
