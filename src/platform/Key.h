#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace SorrelDesktop::Platform {

// Keys are 32-bit codes with SDL2's values: a key that types a character is
// that character (letters lower case), any other key its USB scancode with
// bit 30 set. The window front end passes SDL keys through unchanged.
constexpr std::int32_t kScancodeKey = 1 << 30;

struct NamedKey {
    std::string_view name;
    std::int32_t code;
};

// The one table of key codes: every key the front ends and tables name,
// under its SDL name, besides the letters and digits, which are their
// characters.
inline constexpr std::array<NamedKey, 45> kNamedKeys{{
    {"Backspace", 8},
    {"Tab", 9},
    {"Return", 13},
    {"Escape", 27},
    {"Space", 32},
    {"Delete", 127},
    {"F1", kScancodeKey | 58},
    {"F2", kScancodeKey | 59},
    {"F3", kScancodeKey | 60},
    {"F4", kScancodeKey | 61},
    {"F5", kScancodeKey | 62},
    {"F6", kScancodeKey | 63},
    {"F7", kScancodeKey | 64},
    {"F8", kScancodeKey | 65},
    {"F9", kScancodeKey | 66},
    {"F10", kScancodeKey | 67},
    {"F11", kScancodeKey | 68},
    {"F12", kScancodeKey | 69},
    {"Insert", kScancodeKey | 73},
    {"Home", kScancodeKey | 74},
    {"PageUp", kScancodeKey | 75},
    {"End", kScancodeKey | 77},
    {"PageDown", kScancodeKey | 78},
    {"Right", kScancodeKey | 79},
    {"Left", kScancodeKey | 80},
    {"Down", kScancodeKey | 81},
    {"Up", kScancodeKey | 82},
    {"Keypad /", kScancodeKey | 84},
    {"Keypad *", kScancodeKey | 85},
    {"Keypad -", kScancodeKey | 86},
    {"Keypad +", kScancodeKey | 87},
    {"Keypad Enter", kScancodeKey | 88},
    {"Keypad 1", kScancodeKey | 89},
    {"Keypad 2", kScancodeKey | 90},
    {"Keypad 3", kScancodeKey | 91},
    {"Keypad 4", kScancodeKey | 92},
    {"Keypad 5", kScancodeKey | 93},
    {"Keypad 6", kScancodeKey | 94},
    {"Keypad 7", kScancodeKey | 95},
    {"Keypad 8", kScancodeKey | 96},
    {"Keypad 9", kScancodeKey | 97},
    {"Keypad 0", kScancodeKey | 98},
    {"Keypad .", kScancodeKey | 99},
    // The context-menu key of PC keyboards; "Menu" is the separate menu key
    // some other keyboards send.
    {"Application", kScancodeKey | 101},
    {"Menu", kScancodeKey | 118},
}};

// The code of a key of the table, for constants: a name it lacks does not
// compile.
consteval std::int32_t KeyCode(std::string_view name) {
    for (const NamedKey& key : kNamedKeys) {
        if (key.name == name) {
            return key.code;
        }
    }
    throw "no key of that name";
}

// One key press with the modifiers held at that moment, and the text it
// typed when the front end knows it (a terminal does; a window sends its
// typed text apart). Text of another script comes as a press of key 0.
struct KeyPress {
    std::int32_t key = 0;
    bool control = false;
    bool shift = false;
    bool alt = false;
    std::string text;
};

// The code of a key by its SDL name ("Return", "Left", "F2", "A", "Keypad
// Enter", "Application"); single letters in either case.
std::optional<std::int32_t> KeyFromName(std::string_view name);

// The platform's current key state, for forgetting releases that were missed.
class Keyboard {
  public:
    virtual ~Keyboard() = default;
    virtual bool IsHeld(std::int32_t key) const = 0;
};

}  // namespace SorrelDesktop::Platform
