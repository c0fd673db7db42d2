/*
 * Checks Base64 coding in both directions: fixed pairs are decoded and encoded, byte runs are
 * encoded and decoded back, and malformed text must raise std::invalid_argument instead of
 * yielding partial bytes.
 */
#include "base/Base64.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <utility>

#include "base/Utf8.h"

namespace SorrelDesktop {
namespace {

TEST(Base64Test, TheStandardVectorsGoBothWays) {
    const std::pair<const char*, std::string> cases[] = {
        {"", ""},
        {"Zg==", "f"},
        {"Zm8=", "fo"},
        {"Zm9v", "foo"},
        {"Zm9vYg==", "foob"},
        {"Zm9vYmFy", "foobar"},
        {"+/8=", "\xfb\xff"},
        {"AA==", std::string(1, '\0')},
    };
    for (const auto& [text, bytes] : cases) {
        EXPECT_EQ(Base64::Decode(text), bytes) << text;
        EXPECT_EQ(Base64::Encode(bytes), text) << text;
    }
    // Chinese text survives the round through Base64 and UTF-8.
    EXPECT_EQ(Utf8::ReplaceMalformed(Base64::Decode("5paX5Zyw5Li7")), "斗地主");
}

TEST(Base64Test, EveryByteSurvivesTheRound) {
    std::string bytes;
    for (int b = 0; b < 256; ++b) {
        bytes += static_cast<char>(b);
    }
    // The lengths 0, 85, 170 and 255 leave remainders 0, 1, 2 and 0 modulo 3, so unpadded,
    // two-sign and one-sign endings all occur.
    for (std::size_t length = 0; length <= bytes.size(); length += 85) {
        const std::string part = bytes.substr(0, length);
        EXPECT_EQ(Base64::Decode(Base64::Encode(part)), part) << length;
    }
}

TEST(Base64Test, MalformedTextIsRefused) {
    // Covers short groups, misplaced or surplus padding, blanks, a foreign character and data
    // after padding.
    for (const char* text :
         {"Zg=", "Z===", "Zg=a", "Zm9v\n", "Zm 9v", "*AAA", "Zm9v====", "=AAA", "Zg==Zg=="}) {
        EXPECT_THROW(Base64::Decode(text), std::invalid_argument) << text;
    }
}

}  // namespace
}  // namespace SorrelDesktop
