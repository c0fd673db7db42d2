#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace SorrelDesktop::Desktop {

// Moves between the table's text (ranks 0 to 9, "h2e2") and the engine's UCI
// text (ranks 1 to 10, "h3e3"; moves to or from the tenth rank have five
// characters, "b10c8").
class EngineNotation {
  public:
    // `move` is a valid move text of the table.
    static std::string ToEngine(std::string_view move);
    // Absent for anything that is not a move in the engine's notation.
    static std::optional<std::string> FromEngine(std::string_view move);
};

}  // namespace SorrelDesktop::Desktop
