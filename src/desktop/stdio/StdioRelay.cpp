/*
 * Sorts input lines into table commands and control lines, and carries the control lines out on
 * the headless platform's clock, loop, scene, keyboard and screen. Both paths get valid UTF-8 with
 * one trailing carriage return removed. A malformed or unknown control line is logged and skipped,
 * and only @quit makes Handle answer false. On the real clock @advance runs nothing itself but
 * leaves a hold that the caller collects after the line.
 */
#include "desktop/stdio/StdioRelay.h"

#include <charconv>
#include <optional>
#include <utility>
#include <vector>

#include "base/Integers.h"
#include "base/Split.h"
#include "base/Utf8.h"
#include "platform/Key.h"
#include "tables/Tables.h"

namespace SorrelDesktop::Desktop {

namespace {

// "true" or "false", else none.
std::optional<bool> Flag(const std::vector<std::string>& words) {
    if (words.size() != 2) {
        return std::nullopt;
    }
    if (words[1] == "true") {
        return true;
    }
    if (words[1] == "false") {
        return false;
    }
    return std::nullopt;
}

}  // namespace

// The characters are checked by hand first because from_chars would also accept a minus sign,
// "inf" and "nan". So ".5" gives 0.5, while "-1", "1.2.3" and "." give none, and callers need no
// test for negative values.
std::optional<double> ParseSeconds(const std::string& text) {
    bool digits = false;
    bool point = false;
    for (const char c : text) {
        if (c >= '0' && c <= '9') {
            digits = true;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            return std::nullopt;
        }
    }
    if (!digits) {
        return std::nullopt;
    }
    double value = 0;
    const auto [end, error] =
        std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    // A run of digits too large for a double ends here, as out of range.
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

bool StdioRelay::Handle(std::string line) {
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    if (!Utf8::IsValid(line)) {
        platform.Log.Warning("input line dropped: it is not UTF-8");
        return true;
    }
    if (!line.empty() && line[0] == '@') {
        return Control(line);
    }
    Deliver(line);
    return true;
}

void StdioRelay::Quit() {
    platform.Scene.DestroyAll();
    platform.Scene.Collect();
}

void StdioRelay::Deliver(const std::string& command) {
    if (!Tables::Deliver(platform.Scene, command)) {
        platform.Log.Warning("no table takes commands: line dropped");
    }
}

bool StdioRelay::Control(const std::string& line) {
    const std::vector<std::string> words = SplitWords(line);
    // Falls back to the line itself, so that words[0] is not read from an empty list.
    const std::string& word = words.empty() ? line : words[0];
    auto bad = [&] { platform.Log.Warning("control line ignored: " + line); };
    const bool manual = platform.Clock.Mode() == Platform::Shared::ClockMode::Manual;

    if (word == "@quit") {
        return false;
    }
    if (word == "@sync") {
        // Echoed whole, so a sender can add a mark of its own, as in "@sync 7", and find it in the
        // output behind what the earlier lines printed.
        out << line << '\n';
    } else if (word == "@advance") {
        const auto seconds = words.size() == 2 ? ParseSeconds(words[1]) : std::nullopt;
        if (!seconds || *seconds > Platform::Shared::FrameLoop::kMaxAdvance) {
            bad();
        } else if (manual) {
            platform.Loop.Advance(*seconds);
        } else {
            // Replaces an earlier hold rather than adding to it; the caller takes it after each
            // line.
            realHold = *seconds;
        }
    } else if (word == "@frames") {
        const auto count = words.size() == 2 ? ParseInt64(words[1]) : std::nullopt;
        // Zero is accepted. The upper bound also keeps the cast to long lossless where long has
        // only 32 bits.
        if (!count || *count < 0 || *count > kMaxFrames) {
            bad();
        } else {
            platform.Loop.Frames(static_cast<long>(*count));
        }
    } else if (word == "@pause-app" || word == "@focus") {
        const auto flag = Flag(words);
        if (!flag) {
            bad();
        } else if (word == "@focus") {
            platform.Scene.Focus(*flag);
        } else {
            platform.Scene.ApplicationPause(*flag);
        }
    } else if (word == "@key" || word == "@keyup") {
        // Key reads words[1] unchecked, so a name must be known to be there.
        if (words.size() < 2) {
            bad();
        } else {
            Key(line);
        }
    } else if (word == "@screen") {
        const auto width = words.size() == 3 ? ParseInt32(words[1]) : std::nullopt;
        const auto height = words.size() == 3 ? ParseInt32(words[2]) : std::nullopt;
        // The tests for missing values come first because the others dereference them. "@screen
        // 800 600" resizes; "@screen 0 600" and "@screen 8193 600" are refused.
        if (!width || !height || *width < 1 || *height < 1 || *width > kMaxScreenSide ||
            *height > kMaxScreenSide) {
            bad();
        } else {
            platform.Screen.Resize(*width, *height);
        }
    } else if (word == "@screenshot") {
        // The path is the rest of the line, spaces and all.
        const std::size_t start = line.find_first_not_of(' ', word.size());
        // Nothing but spaces followed the word. Otherwise "@screenshot  my shots/a.png" yields "my
        // shots/a.png", and trailing spaces stay part of the path.
        if (start == std::string::npos) {
            bad();
        } else if (!Screenshot) {
            platform.Log.Warning("no screenshot: this build draws nothing");
        } else {
            Screenshot(line.substr(start));
        }
    } else {
        bad();
    }
    return true;
}

void StdioRelay::Key(const std::string& line) {
    std::vector<std::string> words = SplitWords(line);
    // A release takes no modifiers: any words after @keyup all belong to the name.
    const bool release = words[0] == "@keyup";
    Platform::KeyPress press;
    // Modifiers trail the name; the name itself may hold spaces ("Keypad Enter").
    while (!release && words.size() > 2) {
        // The loop keeps at least two words, so in "@key shift" the word is the key's name and not
        // a modifier.
        const std::string& last = words.back();
        if (last == "ctrl") {
            press.control = true;
        } else if (last == "shift") {
            press.shift = true;
        } else if (last == "alt") {
            press.alt = true;
        } else {
            break;
        }
        // "@key Keypad Enter ctrl shift" sheds shift, then ctrl, and stops at Enter; the words
        // left are joined again as "Keypad Enter".
        words.pop_back();
    }
    std::string name = words[1];
    for (std::size_t i = 2; i < words.size(); ++i) {
        name += " " + words[i];
    }
    const auto key = Platform::KeyFromName(name);
    if (!key) {
        platform.Log.Warning("unknown key name: " + name);
        return;
    }
    press.key = *key;
    if (release) {
        // The keyboard's state changes before the scene hears of the key, here and for a press, so
        // a handler that asks the keyboard sees the new state.
        platform.Keyboard.Release(*key);
        platform.Scene.KeyUp(*key);
    } else {
        platform.Keyboard.Press(*key);
        platform.Scene.KeyDown(press);
    }
}

}  // namespace SorrelDesktop::Desktop
