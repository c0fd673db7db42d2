/*
 * Pins the two decoding steps for text that arrives as bytes: strict Base64, which throws on
 * malformed input, and lenient UTF-8, which substitutes a replacement character instead of
 * failing. One check chains them, turning Base64 into bytes and the bytes into Chinese text.
 */
#include "platform/Encoding.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace SorrelDesktop::Platform {
namespace {

TEST(EncodingTest, Base64DecodesTheStandardVectors) {
    // The last pair covers the symbols + and /: the values 62, 63 and 60 give the bits 111110
    // 111111 111100, which are the bytes FB and FF with two spare zero bits.
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},
        {"Zg==", "f"},
        {"Zm8=", "fo"},
        {"Zm9v", "foo"},
        {"Zm9vYg==", "foob"},
        {"Zm9vYmFy", "foobar"},
        {"+/8=", "\xfb\xff"},
    };
    for (const auto& [text, bytes] : cases) {
        EXPECT_EQ(DecodeBase64(text), bytes) << text;
    }
    // Chinese text survives the round through Base64 and UTF-8.
    EXPECT_EQ(DecodeUtf8(DecodeBase64("5paX5Zyw5Li7")), "斗地主");
}

TEST(EncodingTest, Base64RefusesMalformedText) {
    // Covers missing or excess padding, data after padding, whitespace, a symbol outside the
    // alphabet and two padded texts joined together.
    for (const char* text :
         {"Zg=", "Z===", "Zg=a", "Zm9v\n", "Zm 9v", "*AAA", "Zm9v====", "=AAA", "Zg==Zg=="}) {
        EXPECT_THROW(DecodeBase64(text), std::invalid_argument) << text;
    }
}

TEST(EncodingTest, Utf8ValidityAndReplacement) {
    struct Case {
        std::string bytes;
        bool valid;
        std::string decoded;
    };
    const std::string replacement = "\xEF\xBF\xBD";
    // Each broken sequence here becomes a single replacement, even the four-byte one. Some
    // literals are split because a hex escape would otherwise swallow a following letter such as
    // b.
    const Case cases[] = {
        {"plain", true, "plain"},
        {"斗地主", true, "斗地主"},
        {std::string("a\0b", 3), true, std::string("a\0b", 3)},
        {"\xF0\x9F\x83\x8F", true, "\xF0\x9F\x83\x8F"},
        {"a\xFF"
         "b",
         false, "a" + replacement + "b"},
        {"\xC0\xAF", false, replacement},          // overlong "/"
        {"\xED\xA0\x80", false, replacement},      // a surrogate
        {"\xF4\x90\x80\x80", false, replacement},  // past U+10FFFF
        {"\xE6\x96", false, replacement},          // cut off
        {"\xE6\x96"
         "x",
         false, replacement + "x"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsValidUtf8(c.bytes), c.valid) << c.decoded;
        EXPECT_EQ(DecodeUtf8(c.bytes), c.decoded);
        // Decoded text must itself be valid, even when the input was not.
        EXPECT_TRUE(IsValidUtf8(DecodeUtf8(c.bytes)));
    }
}

}  // namespace
}  // namespace SorrelDesktop::Platform
