#include "platform/Key.h"

#include <array>

namespace SorrelDesktop::Platform {

namespace {

struct NamedKey {
    std::string_view name;
    std::int32_t code;
};

constexpr std::int32_t Scancode(std::int32_t scancode) {
    return kScancodeKey | scancode;
}

constexpr std::array<NamedKey, 45> kNamedKeys{{
    {"Backspace", 8},
    {"Tab", 9},
    {"Return", 13},
    {"Escape", 27},
    {"Space", 32},
    {"Delete", 127},
    {"F1", Scancode(58)},
    {"F2", Scancode(59)},
    {"F3", Scancode(60)},
    {"F4", Scancode(61)},
    {"F5", Scancode(62)},
    {"F6", Scancode(63)},
    {"F7", Scancode(64)},
    {"F8", Scancode(65)},
    {"F9", Scancode(66)},
    {"F10", Scancode(67)},
    {"F11", Scancode(68)},
    {"F12", Scancode(69)},
    {"Insert", Scancode(73)},
    {"Home", Scancode(74)},
    {"PageUp", Scancode(75)},
    {"End", Scancode(77)},
    {"PageDown", Scancode(78)},
    {"Right", Scancode(79)},
    {"Left", Scancode(80)},
    {"Down", Scancode(81)},
    {"Up", Scancode(82)},
    {"Keypad /", Scancode(84)},
    {"Keypad *", Scancode(85)},
    {"Keypad -", Scancode(86)},
    {"Keypad +", Scancode(87)},
    {"Keypad Enter", Scancode(88)},
    {"Keypad 1", Scancode(89)},
    {"Keypad 2", Scancode(90)},
    {"Keypad 3", Scancode(91)},
    {"Keypad 4", Scancode(92)},
    {"Keypad 5", Scancode(93)},
    {"Keypad 6", Scancode(94)},
    {"Keypad 7", Scancode(95)},
    {"Keypad 8", Scancode(96)},
    {"Keypad 9", Scancode(97)},
    {"Keypad 0", Scancode(98)},
    {"Keypad .", Scancode(99)},
    {"Application", Scancode(101)},
    {"Menu", Scancode(118)},
}};

}  // namespace

std::optional<std::int32_t> KeyFromName(std::string_view name) {
    if (name.size() == 1) {
        const char c = name[0];
        if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z')) {
            return c;
        }
        if (c >= 'A' && c <= 'Z') {
            return c - 'A' + 'a';
        }
    }
    for (const NamedKey& entry : kNamedKeys) {
        if (entry.name == name) {
            return entry.code;
        }
    }
    return std::nullopt;
}

}  // namespace SorrelDesktop::Platform
