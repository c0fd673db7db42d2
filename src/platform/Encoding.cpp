/*
 * Decodes Base64 text into raw bytes, and checks or repairs UTF-8. Both UTF-8 functions walk the
 * input from the front with SequenceLength, which judges one sequence at a time. They part ways at
 * a malformed one: the check stops with false, the decoder puts in a replacement and goes on. No
 * state is kept between calls.
 */
#include "platform/Encoding.h"

#include <cstdint>
#include <stdexcept>

namespace SorrelDesktop::Platform {

namespace {

int Base64Value(char c) {
    if (c >= 'A' && c <= 'Z') {
        return c - 'A';
    }
    if (c >= 'a' && c <= 'z') {
        return c - 'a' + 26;
    }
    if (c >= '0' && c <= '9') {
        return c - '0' + 52;
    }
    if (c == '+') {
        return 62;
    }
    if (c == '/') {
        return 63;
    }
    return -1;
}

// Length of the well-formed UTF-8 sequence at the start of `bytes`, or 0.
std::size_t SequenceLength(std::string_view bytes) {
    // Reads the first byte unchecked, so the caller must pass at least one byte; both loops below
    // test for empty first.
    const auto lead = static_cast<unsigned char>(bytes[0]);
    if (lead < 0x80) {
        return 1;
    }
    std::size_t length = 0;
    std::uint32_t minimum = 0;
    std::uint32_t code = 0;
    // C0 and C1 could only start overlong forms and F5 upwards only values past U+10FFFF, so they
    // fall through to 0, as does a stray continuation byte.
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
        return 0;
    }
    if (bytes.size() < length) {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(bytes[i]);
        if ((next & 0xC0u) != 0x80u) {
            return 0;
        }
        // Each continuation byte adds six bits: E2 82 AC gives 2, then 0x82, then 0x20AC.
        code = (code << 6) | (next & 0x3Fu);
    }
    // The minimum catches overlong forms the lead byte alone does not show: E0 80 80 yields 0,
    // below 0x800.
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        return 0;
    }
    return length;
}

}  // namespace

std::string DecodeBase64(std::string_view text) {
    if (text.size() % 4 != 0) {
        throw std::invalid_argument("Base64 text is not a whole number of quads");
    }
    std::string bytes;
    bytes.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        int padding = 0;
        std::uint32_t quad = 0;
        for (std::size_t j = 0; j < 4; ++j) {
            const char c = text[i + j];
            // Padding counts only in the last two places of the last quad; elsewhere "=" goes to
            // Base64Value, which gives -1, and so throws.
            if (c == '=' && last && j >= 2) {
                ++padding;
                quad <<= 6;
                continue;
            }
            const int value = Base64Value(c);
            // Once padding has begun, a further alphabet character is an error, as in "TQ=A".
            if (value < 0 || padding > 0) {
                throw std::invalid_argument("Base64 text has a character outside its alphabet");
            }
            quad = (quad << 6) | static_cast<std::uint32_t>(value);
        }
        // "TWE=" packs to 0x4D6100 with one padding, so 4D and 61 ("Ma") are kept and the third
        // byte is dropped.
        bytes += static_cast<char>((quad >> 16) & 0xFFu);
        if (padding < 2) {
            bytes += static_cast<char>((quad >> 8) & 0xFFu);
        }
        if (padding < 1) {
            bytes += static_cast<char>(quad & 0xFFu);
        }
    }
    return bytes;
}

bool IsValidUtf8(std::string_view bytes) {
    while (!bytes.empty()) {
        const std::size_t length = SequenceLength(bytes);
        if (length == 0) {
            return false;
        }
        bytes.remove_prefix(length);
    }
    return true;
}

std::string DecodeUtf8(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    while (!bytes.empty()) {
        const std::size_t length = SequenceLength(bytes);
        if (length == 0) {
            text += "\xEF\xBF\xBD";
            // Skip the lead byte and the continuation bytes that follow it.
            std::size_t skip = 1;
            // At most four bytes go under one replacement; the skip stops at the first byte that
            // is not a continuation, so E2 82 41 becomes U+FFFD and "A".
            while (skip < bytes.size() && skip < 4 &&
                   (static_cast<unsigned char>(bytes[skip]) & 0xC0u) == 0x80u) {
                ++skip;
            }
            bytes.remove_prefix(skip);
            continue;
        }
        text.append(bytes.substr(0, length));
        bytes.remove_prefix(length);
    }
    return text;
}

}  // namespace SorrelDesktop::Platform
