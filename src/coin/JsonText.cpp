#include "coin/JsonText.h"

#include <charconv>
#include <limits>

#include <nlohmann/json.hpp>

#include "base/Utf8.h"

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
// well-formed UTF-8 holding nothing it escapes. Names and sentences are mostly
// Chinese.
bool Verbatim(std::string_view text) {
    while (!text.empty()) {
        const auto lead = static_cast<unsigned char>(text.front());
        std::size_t length = 1;
        if (lead < 0x80) {
            if (lead < 0x20 || lead == '"' || lead == '\\') {
                return false;
            }
        } else {
            const Utf8::Character character = Utf8::Strict(text);
            if (!character.wellFormed) {
                return false;
            }
            length = character.length;
        }
        text.remove_prefix(length);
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
