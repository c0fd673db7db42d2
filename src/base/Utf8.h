#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace SorrelDesktop::Utf8 {

inline constexpr char32_t Replacement = 0xFFFD;
inline constexpr std::string_view ReplacementBytes = "\xEF\xBF\xBD";

// One character of a UTF-8 text: how many bytes it takes and its code point.
struct Character {
    std::size_t length = 0;
    char32_t code = 0;
    bool wellFormed = false;
};

// How long the sequence a byte leads is when well-formed: 1 for ASCII, 2 to
// 4 for a lead byte, 0 for a byte that leads none.
std::size_t SequenceLength(char lead);

// The well-formed sequence at the start of `bytes`, or length 0: no overlong
// forms, no surrogates, nothing past U+10FFFF, nothing cut off.
Character Strict(std::string_view bytes);

// The character at the start of `bytes` (not empty), read leniently: a
// malformed sequence, its lead byte with the continuation bytes after it (at
// most four bytes in all), is one U+FFFD.
Character Lenient(std::string_view bytes);

bool IsValid(std::string_view bytes);

// Where the text's last character starts: its last byte that is no
// continuation byte, or 0. The end of the text for an empty one.
std::size_t LastCharacterStart(std::string_view text);

// The code points of well-formed UTF-8; none when any sequence is malformed.
std::optional<std::u32string> DecodeStrict(std::string_view bytes);

// The bytes read leniently: each malformed sequence becomes U+FFFD, so the
// result is always valid UTF-8.
std::string ReplaceMalformed(std::string_view bytes);

// The C0 controls, DEL and the C1 controls: never shown or spoken.
constexpr bool IsControl(char32_t code) {
    return code < 0x20 || code == 0x7F || (code >= 0x80 && code < 0xA0);
}

}  // namespace SorrelDesktop::Utf8
