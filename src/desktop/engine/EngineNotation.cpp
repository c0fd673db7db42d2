/*
 * Shifts the rank of each square by one between the two notations and leaves the file letter
 * alone. Each direction handles a move as two squares in a row; reading needs a running offset,
 * since a square takes two or three characters.
 */
#include "desktop/engine/EngineNotation.h"

#include <cstddef>

namespace SorrelDesktop::Desktop {

namespace {

void AppendEngineSquare(std::string& out, char file, char rank) {
    out += file;
    out += std::to_string(rank - '0' + 1);
}

// Reads one square ("a1" to "i10") at `at`, advancing past it; the rank
// comes back in the table's numbering.
std::optional<std::string> ReadEngineSquare(std::string_view text, std::size_t& at) {
    if (at + 2 > text.size() || text[at] < 'a' || text[at] > 'i') {
        return std::nullopt;
    }
    const char file = text[at];
    // Tested before the single digit, or "a10" would read as "a1" with a stray "0" left over.
    if (text.compare(at + 1, 2, "10") == 0) {
        at += 3;
        return std::string{file, '9'};
    }
    const char digit = text[at + 1];
    if (digit < '1' || digit > '9') {
        return std::nullopt;
    }
    at += 2;
    return std::string{file, static_cast<char>(digit - 1)};
}

}  // namespace

std::string EngineNotation::ToEngine(std::string_view move) {
    std::string out;
    AppendEngineSquare(out, move[0], move[1]);
    AppendEngineSquare(out, move[2], move[3]);
    return out;
}

std::optional<std::string> EngineNotation::FromEngine(std::string_view move) {
    std::size_t at = 0;
    const auto from = ReadEngineSquare(move, at);
    if (!from) {
        return std::nullopt;
    }
    const auto to = ReadEngineSquare(move, at);
    // Text left after the second square refuses the whole move.
    if (!to || at != move.size()) {
        return std::nullopt;
    }
    return *from + *to;
}

}  // namespace SorrelDesktop::Desktop
