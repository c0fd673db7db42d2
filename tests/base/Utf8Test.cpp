/*
 * Tests UTF-8 checking, decoding and repair, and the UTF-16 conversion that builds on the same
 * handling of broken bytes. The strict functions refuse malformed input, while the lenient ones
 * turn it into U+FFFD and carry on. Tables of byte strings probe the edges of each sequence length
 * and check that related functions agree on the same input.
 */
#include "base/Utf8.h"

#include <gtest/gtest.h>

#include <string>

#include "base/Utf16.h"

namespace SorrelDesktop {
namespace {

const std::string kReplacement = "\xEF\xBF\xBD";

TEST(Utf8Test, ValidityAndReplacement) {
    struct Case {
        std::string bytes;
        bool valid;
        std::string replaced;
    };
    // One replacement covers at most four bytes, so five stray continuation bytes give two. A
    // sequence broken off by a new lead byte ends there, which keeps the character that follows.
    const Case cases[] = {
        {"plain", true, "plain"},
        {"斗地主", true, "斗地主"},
        {std::string("a\0b", 3), true, std::string("a\0b", 3)},
        {"\xF0\x9F\x83\x8F", true, "\xF0\x9F\x83\x8F"},
        {"a\xFF"
         "b",
         false, "a" + kReplacement + "b"},
        {"\xC0\xAF", false, kReplacement},          // overlong "/"
        {"\xED\xA0\x80", false, kReplacement},      // a surrogate
        {"\xF4\x90\x80\x80", false, kReplacement},  // past U+10FFFF
        {"\xE6\x96", false, kReplacement},          // cut off
        {"\xE6\x96"
         "x",
         false, kReplacement + "x"},
        {"\x80\x80\x80\x80\x80", false, kReplacement + kReplacement},  // four at most
        {"\xE6\x96\xE6\x96\x97", false, kReplacement + "斗"},
    };
    for (const Case& c : cases) {
        // The repaired text labels a failure because the raw bytes may not be printable.
        EXPECT_EQ(Utf8::IsValid(c.bytes), c.valid) << c.replaced;
        EXPECT_EQ(Utf8::DecodeStrict(c.bytes).has_value(), c.valid) << c.replaced;
        EXPECT_EQ(Utf8::ReplaceMalformed(c.bytes), c.replaced);
        // Repaired text must itself be valid, including for input that was broken.
        EXPECT_TRUE(Utf8::IsValid(Utf8::ReplaceMalformed(c.bytes)));
    }
}

TEST(Utf8Test, TheStrictDecoderGivesTheCodePoints) {
    EXPECT_EQ(Utf8::DecodeStrict("a斗\xF0\x9F\x83\x8F"), std::u32string(U"a斗\U0001F0CF"));
    EXPECT_EQ(Utf8::DecodeStrict(""), std::u32string());
    // The largest and the smallest of each length.
    EXPECT_EQ(Utf8::DecodeStrict("\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF\xF0\x90\x80\x80"
                                 "\xF4\x8F\xBF\xBF"),
              std::u32string(U"\u007F\u0080\u07FF\u0800\uFFFF\U00010000\U0010FFFF"));
}

TEST(Utf8Test, OneCharacterAtATime) {
    const Utf8::Character han = Utf8::Lenient("斗x");
    EXPECT_EQ(han.length, 3u);
    EXPECT_EQ(han.code, U'斗');
    EXPECT_TRUE(han.wellFormed);
    const Utf8::Character cut = Utf8::Lenient("\xE6\x96x");
    // Both broken bytes are consumed as one replacement, and the x after them remains for the next
    // call.
    EXPECT_EQ(cut.length, 2u);
    EXPECT_EQ(cut.code, Utf8::Replacement);
    EXPECT_FALSE(cut.wellFormed);
    // The strict form signals malformed input by a length of 0, so a loop that advances by the
    // length must check for it.
    EXPECT_EQ(Utf8::Strict("\xE6\x96x").length, 0u);
    // The length a lead byte promises.
    const std::pair<char, std::size_t> leads[] = {{'a', 1},    {'\x7F', 1}, {'\x80', 0},
                                                  {'\xC1', 0}, {'\xC2', 2}, {'\xE6', 3},
                                                  {'\xF4', 4}, {'\xF5', 0}};
    // A length of 0 marks bytes that cannot start a character: 0x80 is a continuation, 0xC1 could
    // start just overlong forms, and 0xF5 would lead past U+10FFFF.
    for (const auto& [lead, length] : leads) {
        EXPECT_EQ(Utf8::SequenceLength(lead), length) << static_cast<int>(lead);
    }
}

TEST(Utf8Test, TheLastCharacterStartsAtItsLeadByte) {
    const std::pair<std::string, std::size_t> cases[] = {
        {"", 0},         {"a", 0}, {"ab", 1}, {"a斗", 1}, {"斗地", 3}, {"\xF0\x9F\x83\x8F", 0},
        {"\x80\x80", 0},
    };
    // The result is a byte offset: in "斗地" the second character starts at 3. Continuation bytes
    // without a lead give 0, as empty text does.
    for (const auto& [text, start] : cases) {
        EXPECT_EQ(Utf8::LastCharacterStart(text), start) << text;
    }
}

TEST(Utf8Test, ControlCharactersAreC0DelAndC1) {
    // The values sit at the edges of the ranges: 0x1F is a control and the space after it is not,
    // 0x9F is one and 0xA0 is not.
    for (const char32_t code : {U'\0', U'\n', U'\x1F', U'\x7F', U'\x80', U'\x9F'}) {
        EXPECT_TRUE(Utf8::IsControl(code)) << static_cast<int>(code);
    }
    for (const char32_t code : {U' ', U'~', U'\xA0', U'斗'}) {
        EXPECT_FALSE(Utf8::IsControl(code)) << static_cast<int>(code);
    }
}

TEST(Utf16Test, UnitsCountTwiceBeyondTheBasicPlane) {
    struct Case {
        std::string text;
        std::size_t units;
    };
    const Case cases[] = {
        {"", 0},
        {"abc", 3},
        {"斗地主", 3},
        {"\xF0\x9F\x83\x8F", 2},
        {"a\xF0\x9F\x83\x8F斗", 4},
        {"\xE6\x96", 1},  // a malformed sequence is one U+FFFD
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Utf16::Units(c.text), c.units) << c.text;
        // Units must agree with the length of the real conversion; "a🃏斗" counts 1 + 2 + 1 = 4 in
        // both.
        EXPECT_EQ(Utf16::FromUtf8(c.text).size(), c.units) << c.text;
    }
    EXPECT_EQ(Utf16::FromUtf8("a斗\xF0\x9F\x83\x8F"), std::u16string(u"a斗\U0001F0CF"));
    EXPECT_EQ(Utf16::FromUtf8("\xFF"), std::u16string(u"\uFFFD"));
}

}  // namespace
}  // namespace SorrelDesktop
