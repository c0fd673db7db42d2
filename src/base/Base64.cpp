/*
 * Converts between bytes and Base64 text by way of 24-bit groups, three bytes on one side and four
 * 6-bit digits on the other. Encode fills a short last group with zero bits and marks it with "=";
 * Decode counts those marks to know how many bytes to leave out.
 */
#include "base/Base64.h"

#include <cstdint>
#include <stdexcept>

namespace SorrelDesktop::Base64 {

namespace {

constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int Value(char c) {
    const std::size_t at = kAlphabet.find(c);
    return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

// Going through unsigned char keeps a byte such as 0xFF from being sign-extended over its
// neighbours in the group.
std::uint32_t Byte(std::string_view bytes, std::size_t at) {
    return at < bytes.size() ? static_cast<unsigned char>(bytes[at]) : 0u;
}

}  // namespace

std::string Encode(std::string_view bytes) {
    std::string text;
    text.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t left = bytes.size() - i;
        const std::uint32_t group =
            Byte(bytes, i) << 16 | Byte(bytes, i + 1) << 8 | Byte(bytes, i + 2);
        text += kAlphabet[(group >> 18) & 63];
        text += kAlphabet[(group >> 12) & 63];
        // A single byte 0x41 makes the group 0x410000, whose digits 16 and 16 give "QQ", followed
        // by two "=".
        text += left > 1 ? kAlphabet[(group >> 6) & 63] : '=';
        text += left > 2 ? kAlphabet[group & 63] : '=';
    }
    return text;
}

std::string Decode(std::string_view text) {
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
            // Padding counts only in the last two places of the last quad; any other "=" falls
            // through to Value, which yields -1, and is refused.
            if (c == '=' && last && j >= 2) {
                ++padding;
                quad <<= 6;
                continue;
            }
            const int value = Value(c);
            // The padding test refuses a digit after "=", as in "QQ=A".
            if (value < 0 || padding > 0) {
                throw std::invalid_argument("Base64 text has a character outside its alphabet");
            }
            quad = (quad << 6) | static_cast<std::uint32_t>(value);
        }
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

}  // namespace SorrelDesktop::Base64
