/*
 * Walks UTF-8 one lenient character at a time to count or build UTF-16 units; the loops end
 * because Lenient takes at least one byte.
 */
#include "base/Utf16.h"

#include "base/Utf8.h"

namespace SorrelDesktop::Utf16 {

std::size_t Units(std::string_view utf8) {
    std::size_t units = 0;
    while (!utf8.empty()) {
        const Utf8::Character character = Utf8::Lenient(utf8);
        units += Units(character.code);
        utf8.remove_prefix(character.length);
    }
    return units;
}

std::u16string FromUtf8(std::string_view utf8) {
    std::u16string units;
    // UTF-16 needs no more units than UTF-8 has bytes.
    units.reserve(utf8.size());
    while (!utf8.empty()) {
        const Utf8::Character character = Utf8::Lenient(utf8);
        if (character.code > 0xFFFF) {
            // U+1F600 leaves the offset 0xF600: its top ten bits give 0xD83D, its low ten 0xDE00.
            const char32_t offset = character.code - 0x10000;
            units += static_cast<char16_t>(0xD800 + (offset >> 10));
            units += static_cast<char16_t>(0xDC00 + (offset & 0x3FFu));
        } else {
            units += static_cast<char16_t>(character.code);
        }
        utf8.remove_prefix(character.length);
    }
    return units;
}

}  // namespace SorrelDesktop::Utf16
