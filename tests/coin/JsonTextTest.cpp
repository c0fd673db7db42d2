#include <gtest/gtest.h>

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
        const nlohmann::json read = nlohmann::json::parse(out);
        EXPECT_EQ(read.at("t").get<std::string>(), c.expected);
        EXPECT_EQ(read.at("n").get<int>(), -42);
        EXPECT_TRUE(read.at("b").get<bool>());
        EXPECT_TRUE(read.at("i").empty());
    }
}

TEST(JsonTextTest, MembersKeepTheirOrder) {
    std::string out;
    const int values[] = {3, 0, -1};
    JsonText(out).Int("z", 1).Raw("a", R"({"x":[]})").Ints("m", values).Close();
    EXPECT_EQ(out, R"({"z":1,"a":{"x":[]},"m":[3,0,-1]})");
}

}  // namespace
}  // namespace SorrelDesktop::Coin
