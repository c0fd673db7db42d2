#pragma once

#include <optional>
#include <string_view>

namespace SorrelDesktop {

// How the computer seats play: the documented strategy, or the search player.
enum class ComputerLevel { Normal, Expert };

struct ComputerLevels {
    // "normal" and "expert", as requests carry them and settings keep them.
    static const char* Name(ComputerLevel level);
    static std::optional<ComputerLevel> FromName(std::string_view name);
    // What the player hears: "普通" or "高手".
    static const char* Label(ComputerLevel level);
};

}  // namespace SorrelDesktop
