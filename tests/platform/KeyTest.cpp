/*
 * Checks the lookup from key names to SDL key codes, and that names it doesn't know give an empty
 * optional.
 */
#include "platform/Key.h"

#include <gtest/gtest.h>

namespace SorrelDesktop::Platform {
namespace {

TEST(KeyTest, NamesGiveSdlKeyCodes) {
    // Keys that type a character use its code, with letters in lower case; the others combine a
    // scancode with the kScancodeKey bit. Keypad 0 comes after 9, so it is 89 + 9 = 98.
    const std::pair<const char*, std::int32_t> cases[] = {
        {"Return", 13},
        {"Escape", 27},
        {"Backspace", 8},
        {"Space", 32},
        {"A", 'a'},
        {"a", 'a'},
        {"1", '1'},
        {"F1", kScancodeKey | 58},
        {"F10", kScancodeKey | 67},
        {"Up", kScancodeKey | 82},
        {"Left", kScancodeKey | 80},
        {"Home", kScancodeKey | 74},
        {"PageDown", kScancodeKey | 78},
        {"Keypad Enter", kScancodeKey | 88},
        {"Keypad 1", kScancodeKey | 89},
        {"Keypad 0", kScancodeKey | 98},
        {"Application", kScancodeKey | 101},
        {"Menu", kScancodeKey | 118},
    };
    for (const auto& [name, code] : cases) {
        EXPECT_EQ(KeyFromName(name), code) << name;
    }
}

TEST(KeyTest, UnknownNamesGiveNone) {
    // Case matters for a word such as Return, though not for a single letter.
    for (const char* name : {"", "Enter", "return", "F13", "Keypad", "AB", "é"}) {
        EXPECT_EQ(KeyFromName(name), std::nullopt) << name;
    }
}

}  // namespace
}  // namespace SorrelDesktop::Platform
