/*
 * Gives the tables compile-time key codes to compare input with. Keys that have a name get their
 * code from the platform's lookup, while digits and letters are simply their character values.
 * Both kinds are the same integer type, so table code can treat them alike.
 */
#pragma once

#include <cstdint>

#include "platform/Key.h"

namespace SorrelDesktop {

// The keys both tables read, by the names the tables give them; the codes
// are the platform's (platform/Key.h).
struct TableKey {
    // `constexpr` makes the lookup by name happen while compiling, so it costs nothing at run time
    // and the codes can serve as case labels. KeyCode must stay usable in constant expressions for
    // this.
    static constexpr std::int32_t Backspace = Platform::KeyCode("Backspace");
    static constexpr std::int32_t Tab = Platform::KeyCode("Tab");
    static constexpr std::int32_t Return = Platform::KeyCode("Return");
    static constexpr std::int32_t Escape = Platform::KeyCode("Escape");
    static constexpr std::int32_t Space = Platform::KeyCode("Space");

    // Digits and letters are their characters, letters lower case with or
    // without Shift.
    static constexpr std::int32_t Num1 = '1';
    static constexpr std::int32_t Num2 = '2';
    static constexpr std::int32_t Num3 = '3';
    // A comparison with an upper case letter would not match: 'a' is 97 and 'A' is 65. Whether
    // Shift is held has to be found out separately.
    static constexpr std::int32_t A = 'a';
    static constexpr std::int32_t C = 'c';
    static constexpr std::int32_t D = 'd';
    static constexpr std::int32_t E = 'e';
    static constexpr std::int32_t F = 'f';
    static constexpr std::int32_t G = 'g';
    static constexpr std::int32_t H = 'h';
    static constexpr std::int32_t L = 'l';
    static constexpr std::int32_t M = 'm';
    static constexpr std::int32_t P = 'p';
    static constexpr std::int32_t R = 'r';
    static constexpr std::int32_t S = 's';
    static constexpr std::int32_t T = 't';
    static constexpr std::int32_t V = 'v';

    // Function keys go through the lookup; F1 has nothing to do with the letter `F` above, which
    // is the character 'f'.
    static constexpr std::int32_t F1 = Platform::KeyCode("F1");
    static constexpr std::int32_t F2 = Platform::KeyCode("F2");
    static constexpr std::int32_t F3 = Platform::KeyCode("F3");
    static constexpr std::int32_t F5 = Platform::KeyCode("F5");
    static constexpr std::int32_t F10 = Platform::KeyCode("F10");

    static constexpr std::int32_t Home = Platform::KeyCode("Home");
    static constexpr std::int32_t PageUp = Platform::KeyCode("PageUp");
    static constexpr std::int32_t End = Platform::KeyCode("End");
    static constexpr std::int32_t PageDown = Platform::KeyCode("PageDown");
    static constexpr std::int32_t Right = Platform::KeyCode("Right");
    static constexpr std::int32_t Left = Platform::KeyCode("Left");
    static constexpr std::int32_t Down = Platform::KeyCode("Down");
    static constexpr std::int32_t Up = Platform::KeyCode("Up");

    // The space is part of the name that is looked up. Keypad keys are looked up apart from Return
    // and the digits, so code that accepts either key should test for both, such as Num1 and
    // Keypad1.
    static constexpr std::int32_t KeypadEnter = Platform::KeyCode("Keypad Enter");
    static constexpr std::int32_t Keypad1 = Platform::KeyCode("Keypad 1");
    static constexpr std::int32_t Keypad2 = Platform::KeyCode("Keypad 2");
    static constexpr std::int32_t Keypad3 = Platform::KeyCode("Keypad 3");

    // A key code, not the platform's Application class; inside this struct the plain name means
    // the key. Menu is looked up under its own name, so code that accepts either key should test
    // for both.
    static constexpr std::int32_t Application = Platform::KeyCode("Application");
    static constexpr std::int32_t Menu = Platform::KeyCode("Menu");
};

}  // namespace SorrelDesktop
