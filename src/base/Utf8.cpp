/*
 * Decodes UTF-8 one character at a time from the front of a view. Strict accepts or rejects a
 * sequence, and Lenient turns a rejection into U+FFFD with a length to skip; the whole-text
 * functions loop over one of the two and drop the length it reports. LastCharacterStart searches
 * from the end instead, by byte pattern without decoding.
 */
#include "base/Utf8.h"

namespace SorrelDesktop::Utf8 {

namespace {

bool Continuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0u) == 0x80u;
}

}  // namespace

std::size_t SequenceLength(char lead) {
    const auto byte = static_cast<unsigned char>(lead);
    if (byte < 0x80) {
        return 1;
    }
    // 0xC0 and 0xC1 could lead only overlong forms of ASCII, so they count as no lead at all.
    if (byte >= 0xC2 && byte <= 0xDF) {
        return 2;
    }
    if (byte >= 0xE0 && byte <= 0xEF) {
        return 3;
    }
    return byte >= 0xF0 && byte <= 0xF4 ? 4 : 0;
}

Character Strict(std::string_view bytes) {
    const std::size_t length = bytes.empty() ? 0 : SequenceLength(bytes[0]);
    if (length == 0 || bytes.size() < length) {
        return {};
    }
    // Both tables are indexed by sequence length: the smallest code that needs that many bytes,
    // and the lead byte's payload bits.
    static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    static constexpr unsigned kLeadBits[] = {0, 0x7Fu, 0x1Fu, 0x0Fu, 0x07u};
    const char32_t minimum = kSmallest[length];
    char32_t code = static_cast<unsigned char>(bytes[0]) & kLeadBits[length];
    for (std::size_t i = 1; i < length; ++i) {
        if (!Continuation(bytes[i])) {
            return {};
        }
        code = (code << 6) | (static_cast<unsigned char>(bytes[i]) & 0x3Fu);
    }
    // The lead byte alone does not rule these out: E0 80 80 decodes to 0, below the minimum 0x800,
    // and ED A0 80 to the surrogate U+D800.
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        return {};
    }
    return {length, code, true};
}

Character Lenient(std::string_view bytes) {
    const Character character = Strict(bytes);
    if (character.wellFormed) {
        return character;
    }
    // Starts at 1 so that a caller's loop moves on even at a stray byte; in E4 BD 41 it takes two
    // bytes and leaves the A.
    std::size_t length = 1;
    while (length < bytes.size() && length < 4 && Continuation(bytes[length])) {
        ++length;
    }
    return {length, Replacement, false};
}

bool IsValid(std::string_view bytes) {
    while (!bytes.empty()) {
        const Character character = Strict(bytes);
        if (!character.wellFormed) {
            return false;
        }
        bytes.remove_prefix(character.length);
    }
    return true;
}

std::size_t LastCharacterStart(std::string_view text) {
    std::size_t start = text.size();
    while (start > 0) {
        --start;
        if (!Continuation(text[start])) {
            break;
        }
    }
    return start;
}

std::optional<std::u32string> DecodeStrict(std::string_view bytes) {
    std::u32string codes;
    while (!bytes.empty()) {
        const Character character = Strict(bytes);
        if (!character.wellFormed) {
            return std::nullopt;
        }
        codes += character.code;
        bytes.remove_prefix(character.length);
    }
    return codes;
}

std::string ReplaceMalformed(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    while (!bytes.empty()) {
        const Character character = Lenient(bytes);
        if (character.wellFormed) {
            text.append(bytes.substr(0, character.length));
        } else {
            text += ReplacementBytes;
        }
        bytes.remove_prefix(character.length);
    }
    return text;
}

}  // namespace SorrelDesktop::Utf8
