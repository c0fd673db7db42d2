#pragma once

#include <charconv>
#include <concepts>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

namespace SorrelDesktop {

// The one reading of an integer in text: an optional leading minus sign
// (signed types only) and decimal digits, within the type's range. Anything
// else (empty, a plus sign, spaces, letters, overflow) is none.
template <std::integral Integer>
std::optional<Integer> ParseInteger(std::string_view text) {
    Integer value{};
    const char* last = text.data() + text.size();
    const auto [end, error] = std::from_chars(text.data(), last, value);
    if (text.empty() || error != std::errc() || end != last) {
        return std::nullopt;
    }
    return value;
}

// The whole number a command-line option takes: decimal digits alone (not
// even "-0"), from low to high. Else std::invalid_argument names the option,
// its range and what was given.
template <std::integral Integer>
Integer ParseOptionNumber(const std::string& option, const std::string& text, Integer low,
                          Integer high) {
    const auto value = text.starts_with('-') ? std::nullopt : ParseInteger<Integer>(text);
    if (!value || *value < low || *value > high) {
        throw std::invalid_argument(option + " takes a whole number from " + std::to_string(low) +
                                    " to " + std::to_string(high) + ", not '" + text + "'");
    }
    return *value;
}

inline std::optional<std::int32_t> ParseInt32(std::string_view text) {
    return ParseInteger<std::int32_t>(text);
}

inline std::optional<std::int64_t> ParseInt64(std::string_view text) {
    return ParseInteger<std::int64_t>(text);
}

}  // namespace SorrelDesktop
