#include "desktop/terminal/KeyDecoder.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

#include "base/Utf8.h"

namespace SorrelDesktop::Desktop {

namespace {

using Platform::KeyPress;

constexpr char kEscape = '\x1b';
// Sequences with longer parameters are noise, dropped whole; so is an
// unfinished one that has grown past the second length.
constexpr std::size_t kLongestSequence = 32;
constexpr std::size_t kLongestNoise = 4096;

using Platform::KeyCode;

// The function keys and the keypad digits, in order.
constexpr std::array<std::int32_t, 12> kFunctionKeys{
    KeyCode("F1"), KeyCode("F2"), KeyCode("F3"), KeyCode("F4"),  KeyCode("F5"),  KeyCode("F6"),
    KeyCode("F7"), KeyCode("F8"), KeyCode("F9"), KeyCode("F10"), KeyCode("F11"), KeyCode("F12")};
constexpr std::array<std::int32_t, 10> kKeypadDigits{
    KeyCode("Keypad 0"), KeyCode("Keypad 1"), KeyCode("Keypad 2"), KeyCode("Keypad 3"),
    KeyCode("Keypad 4"), KeyCode("Keypad 5"), KeyCode("Keypad 6"), KeyCode("Keypad 7"),
    KeyCode("Keypad 8"), KeyCode("Keypad 9")};

std::int32_t FunctionKey(int number) {
    return kFunctionKeys[static_cast<std::size_t>(number - 1)];
}

// What a run of bytes stands for: how many it took and the press, if any.
struct Decoded {
    std::size_t Length = 0;  // 0: the run is incomplete
    std::optional<KeyPress> Press;
};

KeyPress Press(std::int32_t key, bool control = false, bool shift = false, bool alt = false) {
    return KeyPress{key, control, shift, alt, {}};
}

// xterm's modifier parameter: 1 + (1 Shift, 2 Alt, 4 Ctrl, 8 Meta).
void ApplyModifiers(KeyPress& press, int parameter) {
    if (parameter < 2) {
        return;
    }
    const int bits = parameter - 1;
    press.shift = press.shift || (bits & 1) != 0;
    press.alt = press.alt || (bits & 2) != 0 || (bits & 8) != 0;
    press.control = press.control || (bits & 4) != 0;
}

// The key of a character code, as the kitty and modifyOtherKeys forms give it.
std::optional<KeyPress> CharacterKey(int code) {
    if (code == 13) {
        return Press(KeyCode("Return"));
    }
    if (code == 27) {
        return Press(KeyCode("Escape"));
    }
    if (code == 9) {
        return Press(KeyCode("Tab"));
    }
    if (code == 8 || code == 127) {
        return Press(KeyCode("Backspace"));
    }
    if (code >= 'A' && code <= 'Z') {
        return Press(code - 'A' + 'a', false, true);
    }
    if (code >= 0x20 && code < 0x7f) {
        return Press(code);
    }
    return std::nullopt;
}

// The numbered keys of "CSI number ~" (and of rxvt's "$", "^" and "@" forms).
std::optional<std::int32_t> TildeKey(int number) {
    switch (number) {
        case 1:
        case 7:
            return KeyCode("Home");
        case 2:
            return KeyCode("Insert");
        case 3:
            return KeyCode("Delete");
        case 4:
        case 8:
            return KeyCode("End");
        case 5:
            return KeyCode("PageUp");
        case 6:
            return KeyCode("PageDown");
        case 11:
            return KeyCode("F1");
        case 12:
            return KeyCode("F2");
        case 13:
            return KeyCode("F3");
        case 14:
            return KeyCode("F4");
        case 15:
            return KeyCode("F5");
        case 17:
        case 18:
        case 19:
        case 20:
        case 21:
            // F6 to F10.
            return FunctionKey(6 + number - 17);
        case 23:
            return KeyCode("F11");
        case 24:
            return KeyCode("F12");
        case 29:
            // The menu key, sent as the old "Do" key.
            return KeyCode("Application");
        default:
            return std::nullopt;
    }
}

// Letters that end "ESC O" and "CSI" alike: arrows, Home, End, F1 to F4.
std::optional<std::int32_t> LetterKey(char end) {
    switch (end) {
        case 'A':
            return KeyCode("Up");
        case 'B':
            return KeyCode("Down");
        case 'C':
            return KeyCode("Right");
        case 'D':
            return KeyCode("Left");
        case 'H':
            return KeyCode("Home");
        case 'F':
            return KeyCode("End");
        case 'P':
            return KeyCode("F1");
        case 'Q':
            return KeyCode("F2");
        case 'R':
            return KeyCode("F3");
        case 'S':
            return KeyCode("F4");
        default:
            return std::nullopt;
    }
}

// Numbers separated by ";" (a ":" part counts for its first number); empty
// ones are 0. None when the parameters hold anything else (private forms).
std::optional<std::vector<int>> Parameters(std::string_view text) {
    std::vector<int> numbers{0};
    bool sub = false;
    for (const char c : text) {
        if (c >= '0' && c <= '9') {
            if (!sub && numbers.back() < 100000) {
                numbers.back() = numbers.back() * 10 + (c - '0');
            }
        } else if (c == ';') {
            numbers.push_back(0);
            sub = false;
        } else if (c == ':') {
            sub = true;
        } else {
            return std::nullopt;
        }
    }
    return numbers;
}

int At(const std::vector<int>& numbers, std::size_t index) {
    return index < numbers.size() ? numbers[index] : 0;
}

std::optional<KeyPress> Csi(std::string_view parameters, char end) {
    const auto numbers = Parameters(parameters);
    if (!numbers) {
        return std::nullopt;
    }
    if (const auto key = LetterKey(end)) {
        KeyPress press = Press(*key);
        ApplyModifiers(press, At(*numbers, 1));
        return press;
    }
    switch (end) {
        case 'Z':
            return Press(KeyCode("Tab"), false, true);
        case 'a':
        case 'b':
        case 'c':
        case 'd': {
            // rxvt's Shift with the arrows.
            KeyPress press = Press(*LetterKey(static_cast<char>(end - 'a' + 'A')));
            press.shift = true;
            return press;
        }
        case 'u': {
            // The kitty keyboard protocol: CSI code ; modifiers u.
            auto press = CharacterKey(At(*numbers, 0));
            if (press) {
                ApplyModifiers(*press, At(*numbers, 1));
            }
            return press;
        }
        case '~':
        case '$':
        case '^':
        case '@': {
            if (end == '~' && At(*numbers, 0) == 27) {
                // xterm's modifyOtherKeys: CSI 27 ; modifiers ; code ~.
                auto press = CharacterKey(At(*numbers, 2));
                if (press) {
                    ApplyModifiers(*press, At(*numbers, 1));
                }
                return press;
            }
            if (end == '~' && At(*numbers, 0) == 34) {
                // F20, which the Linux console and rxvt send for Shift+F10.
                return Press(KeyCode("F10"), false, true);
            }
            const auto key = TildeKey(At(*numbers, 0));
            if (!key) {
                return std::nullopt;
            }
            KeyPress press = Press(*key);
            ApplyModifiers(press, At(*numbers, 1));
            press.shift = press.shift || end == '$' || end == '@';
            press.control = press.control || end == '^' || end == '@';
            return press;
        }
        default:
            return std::nullopt;
    }
}

std::optional<KeyPress> Ss3(std::string_view parameters, char end) {
    const auto numbers = Parameters(parameters);
    if (!numbers) {
        return std::nullopt;
    }
    std::optional<KeyPress> press;
    if (const auto key = LetterKey(end)) {
        press = Press(*key);
    } else if (end == 'M') {
        press = Press(KeyCode("Keypad Enter"));
    } else if (end >= 'p' && end <= 'y') {
        // The keypad digits in application mode.
        press = Press(kKeypadDigits[static_cast<std::size_t>(end - 'p')]);
    } else if (end >= 'a' && end <= 'd') {
        // rxvt's Ctrl with the arrows.
        press = Press(*LetterKey(static_cast<char>(end - 'a' + 'A')), true);
    }
    if (press) {
        // Some terminals put the modifier right after the O.
        ApplyModifiers(*press, numbers->size() > 1 ? At(*numbers, 1) : At(*numbers, 0));
    }
    return press;
}

// "ESC [" or "ESC O" and what follows, from `in[2]` on; length 0 while it
// is incomplete.
Decoded Sequence(std::string_view in) {
    const bool csi = in[1] == '[';
    std::size_t i = 2;
    // The Linux console's F1 to F5: ESC [ [ A to ESC [ [ E.
    if (csi && i < in.size() && in[i] == '[') {
        if (i + 1 >= in.size()) {
            return {};
        }
        const char letter = in[i + 1];
        std::optional<KeyPress> press;
        if (letter >= 'A' && letter <= 'E') {
            press = Press(FunctionKey(1 + letter - 'A'));
        }
        return {i + 2, press};
    }
    const std::size_t start = i;
    while (i < in.size()) {
        const auto c = static_cast<unsigned char>(in[i]);
        const bool parameter = (c >= 0x30 && c <= 0x3f) || (c >= 0x20 && c <= 0x2f && c != '$');
        if (!parameter) {
            break;
        }
        ++i;
    }
    if (i >= in.size()) {
        // Noise that never ends is dropped rather than kept.
        return {in.size() > kLongestNoise ? in.size() : 0, std::nullopt};
    }
    const char last = in[i];
    const std::string_view parameters = in.substr(start, i - start);
    if (parameters.size() > kLongestSequence) {
        return {i + 1, std::nullopt};
    }
    return {i + 1, csi ? Csi(parameters, last) : Ss3(parameters, last)};
}

// Text of another script is a press of no key that carries the character.
std::optional<KeyPress> TextPress(std::string_view character) {
    if (character.size() < 2 || !Utf8::IsValid(character)) {
        return std::nullopt;
    }
    KeyPress press;
    press.text = std::string(character);
    return press;
}

// One byte that is not ESC, or the character it starts.
Decoded Plain(std::string_view in, bool paused) {
    const auto c = static_cast<unsigned char>(in[0]);
    if (c >= 0x80) {
        // A stray byte goes alone.
        const std::size_t length = std::max<std::size_t>(1, Utf8::SequenceLength(in[0]));
        if (length > in.size()) {
            return {paused ? in.size() : 0, std::nullopt};
        }
        return {length, TextPress(in.substr(0, length))};
    }
    switch (c) {
        case '\r':
            return {1, Press(KeyCode("Return"))};
        case '\n':
            // Plain Enter sends a carriage return; terminals that tell
            // Ctrl+Enter apart send a line feed for it.
            return {1, Press(KeyCode("Return"), true)};
        case '\t':
            return {1, Press(KeyCode("Tab"))};
        case 0x7f:
        case 0x08:
            return {1, Press(KeyCode("Backspace"))};
        case 0x00:
            return {1, Press(KeyCode("Space"), true)};
        default:
            break;
    }
    if (c >= 0x01 && c <= 0x1a) {
        return {1, Press('a' + c - 1, true)};
    }
    if (c < 0x20) {
        return {1, std::nullopt};
    }
    auto press = CharacterKey(c);
    if (press) {
        press->text = std::string(1, static_cast<char>(c));
    }
    return {1, press};
}

Decoded Decode(std::string_view in, bool paused) {
    if (in[0] != kEscape) {
        return Plain(in, paused);
    }
    if (in.size() == 1) {
        return {paused ? 1u : 0u, paused ? std::optional(Press(KeyCode("Escape"))) : std::nullopt};
    }
    if (in[1] == '[' || in[1] == 'O') {
        const Decoded sequence = Sequence(in);
        if (sequence.Length > 0 || !paused) {
            return sequence;
        }
        // The input paused inside it: it was Alt with [ or O after all.
        auto press = CharacterKey(in[1]);
        press->alt = true;
        return {2, press};
    }
    // ESC before a key is Alt with that key (Alt+Esc and Alt with an arrow too).
    Decoded inner = Decode(in.substr(1), paused);
    if (inner.Length == 0) {
        return inner;
    }
    if (inner.Press) {
        inner.Press->alt = true;
    }
    return {1 + inner.Length, inner.Press};
}

}  // namespace

void KeyDecoder::Feed(std::string_view bytes, std::vector<Platform::KeyPress>& presses) {
    buffer.append(bytes);
    while (!buffer.empty() && DecodeOne(false, presses) == Result::Done) {
    }
}

void KeyDecoder::Flush(std::vector<Platform::KeyPress>& presses) {
    while (!buffer.empty()) {
        DecodeOne(true, presses);
    }
}

KeyDecoder::Result KeyDecoder::DecodeOne(bool paused, std::vector<Platform::KeyPress>& presses) {
    const Decoded decoded = Decode(buffer, paused);
    if (decoded.Length == 0) {
        return Result::Incomplete;
    }
    if (decoded.Press) {
        presses.push_back(*decoded.Press);
    }
    buffer.erase(0, decoded.Length);
    return Result::Done;
}

}  // namespace SorrelDesktop::Desktop
