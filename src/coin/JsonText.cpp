#include "coin/JsonText.h"

#include <algorithm>
#include <charconv>
#include <limits>

#include <nlohmann/json.hpp>

namespace SorrelDesktop::Coin {

namespace {

// An array of numbers, the text grown once for the whole array.
template <typename Number>
void AppendNumbers(std::string& out, std::span<const Number> values) {
    // Room for the brackets and, per value, a comma and the longest number.
    constexpr std::size_t Widest = std::numeric_limits<Number>::digits10 + 3;
    const std::size_t at = out.size();
    out.resize(at + 2 + Widest * values.size());
    char* next = out.data() + at;
    *next++ = '[';
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0) {
            *next++ = ',';
        }
        const Number value = values[i];
        // Most values of a state are card counts and seats.
        if (value >= 0 && value < 10) {
            *next++ = static_cast<char>('0' + value);
        } else {
            next = std::to_chars(next, next + Widest, value).ptr;
        }
    }
    *next++ = ']';
    out.resize(static_cast<std::size_t>(next - out.data()));
}

// Whether the JSON library would write the text unchanged between its quotes:
// well-formed UTF-8 (no overlong forms, surrogates or code points past
// U+10FFFF) holding nothing it escapes. Names and sentences are mostly Chinese.
bool Verbatim(std::string_view text) {
    const auto* next = reinterpret_cast<const unsigned char*>(text.data());
    const auto* const end = next + text.size();
    const auto follows = [&](int count, unsigned char low, unsigned char high) {
        if (end - next <= count || next[1] < low || next[1] > high) {
            return false;
        }
        for (int i = 2; i <= count; ++i) {
            if (next[i] < 0x80 || next[i] > 0xBF) {
                return false;
            }
        }
        next += count + 1;
        return true;
    };
    while (next != end) {
        const unsigned char lead = *next;
        bool taken = true;
        if (lead < 0x80) {
            taken = lead >= 0x20 && lead != '"' && lead != '\\';
            ++next;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            taken = follows(1, 0x80, 0xBF);
        } else if (lead == 0xE0) {
            taken = follows(2, 0xA0, 0xBF);
        } else if (lead == 0xED) {
            taken = follows(2, 0x80, 0x9F);
        } else if (lead >= 0xE1 && lead <= 0xEF) {
            taken = follows(2, 0x80, 0xBF);
        } else if (lead == 0xF0) {
            taken = follows(3, 0x90, 0xBF);
        } else if (lead == 0xF4) {
            taken = follows(3, 0x80, 0x8F);
        } else if (lead >= 0xF1 && lead <= 0xF3) {
            taken = follows(3, 0x80, 0xBF);
        } else {
            taken = false;
        }
        if (!taken) {
            return false;
        }
    }
    return true;
}

}  // namespace

JsonText& JsonText::Text(std::string_view key, std::string_view value) {
    Key(key);
    Quote(written, value);
    return *this;
}

JsonText& JsonText::Raw(std::string_view key, std::string_view json) {
    Key(key);
    written += json;
    return *this;
}

JsonText& JsonText::Ints(std::string_view key, std::span<const int> values) {
    Key(key);
    AppendInts(written, values);
    return *this;
}

JsonText& JsonText::Int64s(std::string_view key, std::span<const std::int64_t> values) {
    Key(key);
    AppendNumbers(written, values);
    return *this;
}

JsonText& JsonText::Texts(std::string_view key, std::span<const std::string> values) {
    Key(key);
    written += '[';
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0) {
            written += ',';
        }
        Quote(written, values[i]);
    }
    written += ']';
    return *this;
}

std::string& JsonText::Member(std::string_view key) {
    Key(key);
    return written;
}

void JsonText::Quote(std::string& out, std::string_view text) {
    if (Verbatim(text)) {
        out += '"';
        out += text;
        out += '"';
        return;
    }
    // Escapes and replacements as the JSON library writes them.
    out += nlohmann::json(std::string(text))
               .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void JsonText::AppendInts(std::string& out, std::span<const int> values) {
    AppendNumbers(out, values);
}

}  // namespace SorrelDesktop::Coin
