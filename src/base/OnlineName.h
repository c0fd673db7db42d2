#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace SorrelDesktop {

// A player's name at the online tables: the one rule the client, the coin
// server and the coin service share.
struct OnlineName {
    // What the table shows and speaks, in UTF-16 units.
    static constexpr std::size_t MaxUnits = 12;
    // The longest nickname a registration may carry; a clean name never
    // comes near it, so a longer one is refused rather than cut.
    static constexpr std::size_t MaxSentBytes = 64;

    // The name fit to be shown and spoken: its well-formed characters
    // without control characters, as many as fit in MaxUnits.
    static std::string Clean(std::string_view text);
};

}  // namespace SorrelDesktop
