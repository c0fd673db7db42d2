#pragma once

#include <array>
#include <cstdint>

#include "doudizhu/rules/DoudizhuGame.h"

namespace SorrelDesktop::Arena {

// The index-th deal of a seeded series: seat 0 is the landlord and already holds
// the three bottom cards, which every seat has seen.
struct Deal {
    std::array<DoudizhuGame::Cards, 3> hands{};
    DoudizhuGame::Cards bottom{};

    static Deal Make(std::uint64_t seed, int index);
};

}  // namespace SorrelDesktop::Arena
