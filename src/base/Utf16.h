#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace SorrelDesktop::Utf16 {

// Lengths are counted in UTF-16 code units: two for a character beyond the
// Basic Multilingual Plane, one for any other.
constexpr std::size_t Units(char32_t code) {
    return code > 0xFFFF ? 2 : 1;
}

// The units of a UTF-8 text read leniently (a malformed sequence is U+FFFD).
std::size_t Units(std::string_view utf8);

// The text as UTF-16, read leniently.
std::u16string FromUtf8(std::string_view utf8);

}  // namespace SorrelDesktop::Utf16
