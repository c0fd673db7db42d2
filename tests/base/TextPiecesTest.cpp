/*
 * Covers the small text helpers: integer and option parsing, splitting, line escaping and the
 * cleaning of online names. The parsers report a bad number as nullopt, while the option form
 * throws with a message meant for the user. Each test is a table of inputs and results with no
 * state shared between tests.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/Integers.h"
#include "base/LineEscape.h"
#include "base/OnlineName.h"
#include "base/Split.h"

namespace SorrelDesktop {
namespace {

using Pieces = std::vector<std::string>;

TEST(IntegersTest, IntegersParseOnlyInTheirOwnForm) {
    EXPECT_EQ(ParseInt32("30000"), 30000);
    // 2147483648 does not fit an int, so the minimum is spelled as a subtraction that stays in
    // range.
    EXPECT_EQ(ParseInt32("-2147483648"), -2147483647 - 1);
    EXPECT_EQ(ParseInt32("0"), 0);
    // The whole text must be the number: a plus sign, blanks, an exponent, a hex prefix or
    // trailing letters refuse it, as does a value one past the maximum.
    for (const char* text : {"", "-", "+1", " 1", "1 ", "2147483648", "1e3", "0x10", "12a"}) {
        EXPECT_EQ(ParseInt32(text), std::nullopt) << text;
    }
    EXPECT_EQ(ParseInt64("9223372036854775807"), 9223372036854775807);
    EXPECT_EQ(ParseInt64("9223372036854775808"), std::nullopt);
    EXPECT_EQ(ParseInt64("-9223372036854775808"), INT64_MIN);
}

TEST(IntegersTest, UnsignedTypesTakeNoSign) {
    EXPECT_EQ(ParseInteger<std::uint64_t>("18446744073709551615"), UINT64_MAX);
    // "-0" is refused for its sign, although its value would fit.
    for (const char* text : {"-1", "-0", "18446744073709551616", ""}) {
        EXPECT_EQ(ParseInteger<std::uint64_t>(text), std::nullopt) << text;
    }
}

TEST(IntegersTest, AnOptionTakesDigitsAloneWithinItsRange) {
    EXPECT_EQ(ParseOptionNumber("--port", "0", 0, 65535), 0);
    EXPECT_EQ(ParseOptionNumber("--port", "65535", 0, 65535), 65535);
    EXPECT_EQ(ParseOptionNumber<std::uint64_t>("--seed", "18446744073709551615", 0, UINT64_MAX),
              UINT64_MAX);
    for (const char* text : {"-0", "-1", "65536", "", "+1", "1 ", "x"}) {
        try {
            ParseOptionNumber("--port", text, 0, 65535);
            // Reached when nothing was thrown, which would otherwise let the case pass unnoticed.
            ADD_FAILURE() << text;
        } catch (const std::invalid_argument& e) {
            EXPECT_EQ(
                std::string(e.what()),
                std::string("--port takes a whole number from 0 to 65535, not '") + text + "'");
        }
    }
}

TEST(SplitTest, EveryPieceBetweenSeparatorsCounts) {
    EXPECT_EQ(Split("pointer:down:mouse:5000:5000", ':'),
              (Pieces{"pointer", "down", "mouse", "5000", "5000"}));
    // n separators give n + 1 pieces, so empty text is one empty piece and "::" is three.
    EXPECT_EQ(Split("", ':'), (Pieces{""}));
    EXPECT_EQ(Split("::", ':'), (Pieces{"", "", ""}));
    EXPECT_EQ(Split("a|", '|'), (Pieces{"a", ""}));
}

TEST(SplitTest, WordsAreTheRunsBetweenBlanks) {
    // Unlike Split, a run of blanks counts as one separator and yields no empty words.
    EXPECT_EQ(SplitWords("@screen 720  1280"), (Pieces{"@screen", "720", "1280"}));
    EXPECT_EQ(SplitWords(" \t a\r\nb \v\f"), (Pieces{"a", "b"}));
    EXPECT_EQ(SplitWords("   "), Pieces{});
    EXPECT_EQ(SplitWords(""), Pieces{});
}

TEST(LineEscapeTest, LineBreaksTabsAndBackslashesAreWrittenOut) {
    // The backslash is doubled as well, so an escaped line break stays distinct from a backslash
    // followed by the letter n.
    EXPECT_EQ(EscapeLine("a\tb\nc\rd\\e 斗"), "a\\tb\\nc\\rd\\\\e 斗");
    EXPECT_EQ(EscapeLine(""), "");
    EXPECT_EQ(EscapeLine("plain"), "plain");
}

TEST(OnlineNameTest, ANameKeepsItsShownCharactersUpToTwelveUnits) {
    struct Case {
        const char* what;
        std::string given;
        std::string shown;
    };
    // Units are UTF-16 units: ten letters and a wide character make 12 and the b is dropped;
    // eleven letters and a wide one would make 13, so the wide one goes whole.
    const Case cases[] = {
        {"a plain name", "阿明", "阿明"},
        {"controls and broken bytes go", "\x01小\n雨\xff\x7f\xC2\x85", "小雨"},
        {"twelve characters stay", "一二三四五六七八九十一二", "一二三四五六七八九十一二"},
        {"the thirteenth goes", "一二三四五六七八九十一二三", "一二三四五六七八九十一二"},
        {"a wide character counts twice", std::string(10, 'a') + "\xF0\x9F\x83\x8F" + "b",
         std::string(10, 'a') + "\xF0\x9F\x83\x8F"},
        {"a wide character that does not fit goes", std::string(11, 'a') + "\xF0\x9F\x83\x8F",
         std::string(11, 'a')},
        {"empty", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(OnlineName::Clean(c.given), c.shown) << c.what;
        // Cleaning a clean name must change nothing, so it may be applied again at a later stage.
        EXPECT_EQ(OnlineName::Clean(OnlineName::Clean(c.given)), c.shown) << c.what;
    }
    // The longest clean name is far below what a registration may carry.
    std::string widest;
    // Twenty characters are cut to twelve of three bytes each, 36 bytes; no other character takes
    // more bytes per unit.
    for (int i = 0; i < 20; ++i) {
        widest += "斗";
    }
    EXPECT_LE(OnlineName::Clean(widest).size(), OnlineName::MaxSentBytes);
}

}  // namespace
}  // namespace SorrelDesktop
