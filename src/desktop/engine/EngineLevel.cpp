/*
 * Looks up think time and skill in a fixed table whose row number is the level: level 2 gives 1000
 * ms and skill -5.
 */
#include "desktop/engine/EngineLevel.h"

#include <array>
#include <cstddef>

namespace SorrelDesktop::Desktop {

namespace {

constexpr std::array<EngineLevel, 5> Levels{{
    {200, -20},
    {500, -8},
    {1000, -5},
    {2500, -4},
    {5000, EngineLevel::FullStrength},
}};

}  // namespace

std::optional<EngineLevel> EngineLevel::For(int level) {
    if (level < 0 || level >= static_cast<int>(Levels.size())) {
        return std::nullopt;
    }
    return Levels[static_cast<std::size_t>(level)];
}

}  // namespace SorrelDesktop::Desktop
