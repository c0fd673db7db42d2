#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace SorrelDesktop::Platform {

// Keys are 32-bit codes with SDL2's values: a key that types a character is
// that character (letters lower case), any other key its USB scancode with
// bit 30 set. The window front end passes SDL keys through unchanged.
constexpr std::int32_t kScancodeKey = 1 << 30;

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
