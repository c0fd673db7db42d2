#include "coin/JsonText.h"

#include <charconv>

#include <nlohmann/json.hpp>

namespace SorrelDesktop::Coin {

void JsonText::Key(std::string_view key) {
    if (!first) {
        written += ',';
    }
    first = false;
    written += '"';
    written += key;
    written += "\":";
}

JsonText& JsonText::Int(std::string_view key, std::int64_t value) {
    Key(key);
    Append(written, value);
    return *this;
}

JsonText& JsonText::Bool(std::string_view key, bool value) {
    Key(key);
    written += value ? "true" : "false";
    return *this;
}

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

void JsonText::Quote(std::string& out, std::string_view text) {
    bool plain = true;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        plain = plain && byte >= 0x20 && byte < 0x7F && c != '"' && c != '\\';
    }
    if (plain) {
        out += '"';
        out += text;
        out += '"';
        return;
    }
    // Escapes and UTF-8 checks as the JSON library writes them.
    out += nlohmann::json(std::string(text))
               .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void JsonText::Append(std::string& out, std::int64_t value) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, end);
}

void JsonText::AppendInts(std::string& out, std::span<const int> values) {
    out += '[';
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0) {
            out += ',';
        }
        Append(out, values[i]);
    }
    out += ']';
}

}  // namespace SorrelDesktop::Coin
