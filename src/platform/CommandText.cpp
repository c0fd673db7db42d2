/*
 * Splits command words at colons and reads whole numbers strictly, reporting bad input as an empty
 * optional.
 */
#include "platform/CommandText.h"

#include <charconv>
#include <system_error>

namespace SorrelDesktop::Platform {

std::optional<std::int32_t> ParseInt32(std::string_view text) {
    if (text.empty() || text == "-" || text[0] == '+') {
        return std::nullopt;
    }
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Parsing must use up the text: "12x" stops at the x and 2147483648 is out of range, so both
    // give none.
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

std::vector<std::string> SplitColons(const std::string& line) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    for (;;) {
        const std::size_t colon = line.find(':', start);
        // At the last piece `colon` is npos and substr stops at the line's end; "a::b" gives "a",
        // "", "b".
        pieces.push_back(line.substr(start, colon - start));
        if (colon == std::string::npos) {
            return pieces;
        }
        start = colon + 1;
    }
}

}  // namespace SorrelDesktop::Platform
