/*
 * Filters a name one character at a time, dropping malformed and control characters without
 * counting them, and stops at the first character that would exceed MaxUnits, even if a narrower
 * one follows.
 */
#include "base/OnlineName.h"

#include "base/Utf16.h"
#include "base/Utf8.h"

namespace SorrelDesktop {

std::string OnlineName::Clean(std::string_view text) {
    std::string name;
    std::size_t units = 0;
    while (!text.empty()) {
        const Utf8::Character character = Utf8::Lenient(text);
        if (character.wellFormed && !Utf8::IsControl(character.code)) {
            units += Utf16::Units(character.code);
            if (units > MaxUnits) {
                break;
            }
            name.append(text.substr(0, character.length));
        }
        text.remove_prefix(character.length);
    }
    return name;
}

}  // namespace SorrelDesktop
