#pragma once

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace SorrelDesktop::Coin {

// Writes one JSON object straight into text, members in the order given:
// replies are written many thousand times a second, and a tree of values
// built first only to be printed costs more than the rules that fill it.
class JsonText {
  public:
    explicit JsonText(std::string& into) : written(into) { written += '{'; }
    JsonText(const JsonText&) = delete;
    JsonText& operator=(const JsonText&) = delete;

    JsonText& Int(std::string_view key, std::int64_t value);
    JsonText& Bool(std::string_view key, bool value);
    JsonText& Text(std::string_view key, std::string_view value);
    // A value already written as JSON.
    JsonText& Raw(std::string_view key, std::string_view json);
    JsonText& Ints(std::string_view key, std::span<const int> values);
    JsonText& Int64s(std::string_view key, std::span<const std::int64_t> values);
    JsonText& Texts(std::string_view key, std::span<const std::string> values);
    // The text with the key written, for a value written straight into it.
    std::string& Member(std::string_view key);
    void Close() { written += '}'; }

    // A JSON string: quoted, escaped, invalid UTF-8 replaced.
    static void Quote(std::string& out, std::string_view text);
    static void Append(std::string& out, std::int64_t value);
    static void AppendInts(std::string& out, std::span<const int> values);

  private:
    void Key(std::string_view key);

    std::string& written;
    bool first = true;
};

// The members written most, in here so that they can be inlined.
// Members are written many times a reply: each key goes in with one append.
inline void JsonText::Key(std::string_view key) {
    char piece[64];
    if (key.size() + 4 > sizeof piece) {
        written += first ? "\"" : ",\"";
        written += key;
        written += "\":";
        first = false;
        return;
    }
    char* out = piece;
    if (!first) {
        *out++ = ',';
    }
    first = false;
    *out++ = '"';
    out = std::copy(key.begin(), key.end(), out);
    *out++ = '"';
    *out++ = ':';
    written.append(piece, static_cast<std::size_t>(out - piece));
}

inline JsonText& JsonText::Int(std::string_view key, std::int64_t value) {
    Key(key);
    Append(written, value);
    return *this;
}

inline JsonText& JsonText::Bool(std::string_view key, bool value) {
    Key(key);
    written += value ? "true" : "false";
    return *this;
}

inline void JsonText::Append(std::string& out, std::int64_t value) {
    // Most values of a state are card counts and seats.
    if (value >= 0 && value < 10) {
        out += static_cast<char>('0' + value);
        return;
    }
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, end);
}

}  // namespace SorrelDesktop::Coin
