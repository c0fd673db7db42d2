/*
 * Holds the JSON writer to the JSON library, which acts as the judge: text goes through the writer
 * into a string that is parsed back, set beside the library's own dump, or matched with a literal.
 * The tests that build objects chain members on a temporary writer and end with Close before they
 * read the string. Malformed UTF-8 is part of the input, since the output has to stay valid JSON
 * even then.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "coin/JsonText.h"

namespace SorrelDesktop::Coin {
namespace {

TEST(JsonTextTest, TextsReadBackAsWrittenWhateverTheyHold) {
    const struct {
        const char* why;
        std::string text;
        std::string expected;
    } cases[] = {
        {"plain", "abc 123", "abc 123"},
        {"quotes and backslashes", R"(a"b\c)", R"(a"b\c)"},
        {"control characters", "line\nnext\ttab\x01", "line\nnext\ttab\x01"},
        {"Chinese", "阿明", "阿明"},
        {"delete", "a\x7f", "a\x7f"},
        {"invalid UTF-8 becomes the replacement character",
         "a\xff"
         "b",
         "a\xef\xbf\xbd"
         "b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        std::string out;
        JsonText(out).Text("t", c.text).Int("n", -42).Bool("b", true).Ints("i", {}).Close();
        // Parsing throws on malformed output, and at throws when a key is missing, so a member
        // left out fails the test too.
        const nlohmann::json read = nlohmann::json::parse(out);
        EXPECT_EQ(read.at("t").get<std::string>(), c.expected);
        EXPECT_EQ(read.at("n").get<int>(), -42);
        EXPECT_TRUE(read.at("b").get<bool>());
        EXPECT_TRUE(read.at("i").empty());
    }
}

// Replies kept before are compared byte for byte with new ones: every text
// is written exactly as the JSON library writes it.
TEST(JsonTextTest, TextsAreWrittenAsTheJsonLibraryWritesThem) {
    const std::string cases[] = {
        "",
        "plain",
        "a\x7f",
        "阿明说：“好”",
        "\xf0\x9f\x83\x8f four bytes",
        "tab\tquote\"backslash\\\x1f",
        "\xc0\x80 overlong",
        "\xed\xa0\x80 surrogate",
        "\xf4\x90\x80\x80 past the last code point",
        "\xf5\x80",
        "cut short \xe4\xb8",
        "\xe4\xb8 cut inside",
        "\x80 lone continuation",
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(text);
        std::string out;
        JsonText::Quote(out, text);
        // Here -1 keeps the dump on one line, false leaves text beyond ASCII unescaped, and
        // replace turns invalid bytes into U+FFFD where the default handler would throw.
        EXPECT_EQ(out, nlohmann::json(text).dump(-1, ' ', false,
                                                 nlohmann::json::error_handler_t::replace));
    }
}

TEST(JsonTextTest, NumbersOfEveryWidth) {
    std::string out;
    // The minimum's magnitude does not fit the type, so it is spelled as a subtraction; a writer
    // that negated it first would overflow.
    const int small[] = {0, 9, 10, -1, 2147483647, -2147483647 - 1};
    const std::int64_t wide[] = {0, -9223372036854775807 - 1, 9223372036854775807};
    JsonText(out).Ints("s", small).Int64s("w", wide).Int("i", 7).Int("j", -10).Close();
    EXPECT_EQ(out, R"({"s":[0,9,10,-1,2147483647,-2147483648],)"
                   R"("w":[0,-9223372036854775808,9223372036854775807],"i":7,"j":-10})");
}

TEST(JsonTextTest, MembersKeepTheirOrder) {
    std::string out;
    const int values[] = {3, 0, -1};
    // z stands before a because the library's default object sorts its keys; a writer that sorted
    // would fail here.
    JsonText(out).Int("z", 1).Raw("a", R"({"x":[]})").Ints("m", values).Close();
    EXPECT_EQ(out, R"({"z":1,"a":{"x":[]},"m":[3,0,-1]})");
}

}  // namespace
}  // namespace SorrelDesktop::Coin
