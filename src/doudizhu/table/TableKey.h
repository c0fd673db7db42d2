#pragma once

#include <cstdint>

namespace SorrelDesktop {

// Key codes of the desktop keyboards, shared by both tables. The values are
// SDL2's keycodes, so the window front end hands SDL keys over unchanged and
// the terminal front end translates its escape sequences into these.
struct TableKey {
    // Keys without a character carry their scancode with this bit set.
    static constexpr std::int32_t ScancodeMask = 1 << 30;

    static constexpr std::int32_t Backspace = 8;
    static constexpr std::int32_t Return = 13;
    static constexpr std::int32_t Escape = 27;
    static constexpr std::int32_t Space = 32;

    static constexpr std::int32_t Num1 = '1';
    static constexpr std::int32_t Num2 = '2';
    static constexpr std::int32_t Num3 = '3';

    // Letters are their lower-case characters, with or without Shift.
    static constexpr std::int32_t A = 'a';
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

    static constexpr std::int32_t F1 = ScancodeMask | 58;
    static constexpr std::int32_t F2 = ScancodeMask | 59;
    static constexpr std::int32_t F3 = ScancodeMask | 60;
    static constexpr std::int32_t F5 = ScancodeMask | 62;
    static constexpr std::int32_t F10 = ScancodeMask | 67;

    static constexpr std::int32_t Home = ScancodeMask | 74;
    static constexpr std::int32_t PageUp = ScancodeMask | 75;
    static constexpr std::int32_t End = ScancodeMask | 77;
    static constexpr std::int32_t PageDown = ScancodeMask | 78;
    static constexpr std::int32_t Right = ScancodeMask | 79;
    static constexpr std::int32_t Left = ScancodeMask | 80;
    static constexpr std::int32_t Down = ScancodeMask | 81;
    static constexpr std::int32_t Up = ScancodeMask | 82;

    static constexpr std::int32_t KeypadEnter = ScancodeMask | 88;
    static constexpr std::int32_t Keypad1 = ScancodeMask | 89;
    static constexpr std::int32_t Keypad2 = ScancodeMask | 90;
    static constexpr std::int32_t Keypad3 = ScancodeMask | 91;

    // The context-menu key of PC keyboards is SDL's "Application"; "Menu" is
    // the separate menu key some other keyboards send.
    static constexpr std::int32_t Application = ScancodeMask | 101;
    static constexpr std::int32_t Menu = ScancodeMask | 118;
};

}  // namespace SorrelDesktop
