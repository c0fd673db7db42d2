#pragma once

#include <array>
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

}  // namespace SorrelDesktop::Coin
