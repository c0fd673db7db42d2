#include "base/Utf8.h"

namespace SorrelDesktop::Utf8 {

namespace {

bool Continuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0u) == 0x80u;
}

}  // namespace

Character Strict(std::string_view bytes) {
    if (bytes.empty()) {
        return {};
    }
    const auto lead = static_cast<unsigned char>(bytes[0]);
    if (lead < 0x80) {
        return {1, lead, true};
    }
    std::size_t length = 0;
    char32_t minimum = 0;
    char32_t code = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        minimum = 0x80;
        code = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        minimum = 0x800;
        code = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        minimum = 0x10000;
        code = lead & 0x07u;
    } else {
        return {};
    }
    if (bytes.size() < length) {
        return {};
    }
    for (std::size_t i = 1; i < length; ++i) {
        if (!Continuation(bytes[i])) {
            return {};
        }
        code = (code << 6) | (static_cast<unsigned char>(bytes[i]) & 0x3Fu);
    }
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
