/*
 * Checks the two steps between a key press and a table command. KeyCommand turns a key and its
 * modifiers into a command word, or into nothing, and keeps no state. TableKeyInput then takes the
 * key and the word and says whether this press should act, remembering held keys so that the
 * system's key repeat doesn't fire a command again. Its held set must follow real releases,
 * through Up or, when one was missed, through Reconcile.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "doudizhu/table/DoudizhuTable.h"
#include "tablekit/TableKeyInput.h"

namespace SorrelDesktop {
namespace {

// One key press with its modifiers and the word expected for it; name appears in the failure
// message.
struct KeyCase {
    const char* name;
    std::int32_t key;
    bool control;
    bool shift;
    bool alt;
    // Empty when the press must do nothing, which differs from an empty word.
    std::optional<std::string> word;
};

// The rows pin down how modifiers combine. Alt selects its own small set of words, so Alt+Enter,
// Alt+Space and Alt+C give nothing rather than falling back to the plain key, while adding Ctrl or
// Shift to Alt and a digit changes nothing. Ctrl turns Enter into pass and Up into group but
// leaves Down and Space alone. Shift matters for C and F10, and is ignored for Enter, H and Up.
// F10 alone gives nothing.
const std::vector<KeyCase> KeyCases = {
    {"Alt+1", TableKey::Num1, false, false, true, "player0"},
    {"Ctrl+Alt+1", TableKey::Num1, true, false, true, "player0"},
    {"Alt+keypad 1", TableKey::Keypad1, false, false, true, "player0"},
    {"Alt+2", TableKey::Num2, false, false, true, "player1"},
    {"Alt+keypad 2", TableKey::Keypad2, false, false, true, "player1"},
    {"Shift+Alt+3", TableKey::Num3, false, true, true, "player2"},
    {"Alt+keypad 3", TableKey::Keypad3, false, false, true, "player2"},
    {"Alt+D", TableKey::D, false, false, true, "bottom"},
    {"Alt+Enter", TableKey::Return, false, false, true, std::nullopt},
    {"Alt+Space", TableKey::Space, false, false, true, std::nullopt},
    {"1 alone", TableKey::Num1, false, false, false, std::nullopt},
    {"D alone", TableKey::D, false, false, false, std::nullopt},
    {"Backspace", TableKey::Backspace, false, false, false, "exit"},
    {"Enter", TableKey::Return, false, false, false, "confirm"},
    {"keypad Enter", TableKey::KeypadEnter, false, false, false, "confirm"},
    {"Ctrl+Enter", TableKey::Return, true, false, false, "pass"},
    {"Ctrl+keypad Enter", TableKey::KeypadEnter, true, false, false, "pass"},
    {"Shift+Enter", TableKey::Return, false, true, false, "confirm"},
    {"P", TableKey::P, false, false, false, "pass"},
    {"F3", TableKey::F3, false, false, false, "pass"},
    {"Escape", TableKey::Escape, false, false, false, "menu"},
    {"context-menu key", TableKey::Application, false, false, false, "menu"},
    {"Menu", TableKey::Menu, false, false, false, "menu"},
    {"Space", TableKey::Space, false, false, false, "turn"},
    {"Ctrl+Space", TableKey::Space, true, false, false, "turn"},
    {"E", TableKey::E, false, false, false, "effects"},
    {"H", TableKey::H, false, false, false, "help"},
    {"Shift+H", TableKey::H, false, true, false, "help"},
    {"F1", TableKey::F1, false, false, false, "help"},
    {"M", TableKey::M, false, false, false, "music"},
    {"S", TableKey::S, false, false, false, "status"},
    {"V", TableKey::V, false, false, false, "visual"},
    {"C", TableKey::C, false, false, false, "count"},
    {"Shift+C", TableKey::C, false, true, false, "played"},
    {"Alt+C", TableKey::C, false, false, true, std::nullopt},
    {"Tab", TableKey::Tab, false, false, false, "hint"},
    {"T", TableKey::T, false, false, false, "autoplay"},
    {"Up", TableKey::Up, false, false, false, "up"},
    {"Ctrl+Up", TableKey::Up, true, false, false, "group"},
    {"Shift+Up", TableKey::Up, false, true, false, "up"},
    {"Down", TableKey::Down, false, false, false, "down"},
    {"Ctrl+Down", TableKey::Down, true, false, false, "down"},
    {"Right", TableKey::Right, false, false, false, "right"},
    {"Left", TableKey::Left, false, false, false, "left"},
    {"Home", TableKey::Home, false, false, false, "home"},
    {"End", TableKey::End, false, false, false, "end"},
    {"F2", TableKey::F2, false, false, false, "lastplay"},
    {"F10", TableKey::F10, false, false, false, std::nullopt},
    {"Ctrl+F10", TableKey::F10, true, false, false, std::nullopt},
    {"Shift+F10", TableKey::F10, false, true, false, "menu"},
    {"F5", TableKey::F5, false, false, false, std::nullopt},
    {"R", TableKey::R, false, false, false, std::nullopt},
    {"PageUp", TableKey::PageUp, false, false, false, std::nullopt},
};

TEST(KeyCommandTest, MapsEachKeyAndModifierToItsWord) {
    for (const KeyCase& c : KeyCases) {
        // A failed row doesn't end the loop, so one run reports all the wrong keys.
        EXPECT_EQ(DoudizhuTable::KeyCommand(c.key, c.control, c.shift, c.alt), c.word) << c.name;
    }
}

TEST(KeyCommandTest, CodesAreSdlKeycodes) {
    // The window front end passes SDL's keycodes through unchanged.
    EXPECT_EQ(TableKey::Return, '\r');
    // Letter keys use the lowercase character, whether or not Shift is down; Shift arrives as a
    // separate flag.
    EXPECT_EQ(TableKey::V, 'v');
    // SDL gives keys without a character their scancode with bit 30 set: F1 is scancode 58, hex
    // 3A, which makes 0x4000003A.
    EXPECT_EQ(TableKey::F1, 0x4000003A);
    EXPECT_EQ(TableKey::Right, 0x4000004F);
    EXPECT_EQ(TableKey::Up, 0x40000052);
    EXPECT_EQ(TableKey::KeypadEnter, 0x40000058);
    EXPECT_EQ(TableKey::Application, 0x40000065);
}

TEST(TableKeyInputTest, HeldKeyActsOncePerPress) {
    TableKeyInput keys;
    EXPECT_TRUE(keys.Down(TableKey::Space, "turn"));
    // Down without an Up in between is a repeat of the same press, so it must not act: otherwise a
    // held Space would repeat its command.
    EXPECT_FALSE(keys.Down(TableKey::Space, "turn"));
    EXPECT_FALSE(keys.Down(TableKey::Space, "turn"));
    keys.Up(TableKey::Space);
    EXPECT_TRUE(keys.Down(TableKey::Space, "turn"));
    EXPECT_TRUE(keys.Held().contains(TableKey::Space));
}

// Left and Right are exempt from the once-per-press rule, so holding an arrow keeps moving along
// the hand. Up isn't, as its second Down shows.
TEST(TableKeyInputTest, HorizontalArrowsRepeat) {
    TableKeyInput keys;
    for (int repeat = 0; repeat < 3; ++repeat) {
        EXPECT_TRUE(keys.Down(TableKey::Left, "left"));
        EXPECT_TRUE(keys.Down(TableKey::Right, "right"));
    }
    EXPECT_TRUE(keys.Down(TableKey::Up, "up"));
    EXPECT_FALSE(keys.Down(TableKey::Up, "up"));
    // Repeats that act still count as one held key: Left, Right and Up make three after eight
    // calls.
    EXPECT_EQ(keys.Held().size(), 3u);
}

TEST(TableKeyInputTest, ReleaseOfAKeyNotHeldIsHarmless) {
    TableKeyInput keys;
    keys.Down(TableKey::Return, "confirm");
    // Escape was never pressed here. Its release must leave Return in the held set, so the next
    // Down for Return is still a repeat.
    keys.Up(TableKey::Escape);
    EXPECT_FALSE(keys.Down(TableKey::Return, "confirm"));
}

// A release can get lost, for instance when the window loses focus, and the key would then stay
// held and its next press would be ignored. Reconcile asks the given function about held keys and
// drops those it reports as up.
TEST(TableKeyInputTest, ReconcileForgetsKeysNoLongerDown) {
    TableKeyInput keys;
    keys.Down(TableKey::Return, "confirm");
    keys.Down(TableKey::Space, "turn");
    keys.Down(TableKey::Up, "up");

    // With all three reported down nothing may be dropped, or a key still held would act a second
    // time.
    keys.Reconcile([](std::int32_t) { return true; });
    EXPECT_EQ(keys.Held().size(), 3u);

    keys.Reconcile([](std::int32_t key) { return key == TableKey::Space; });
    EXPECT_EQ(keys.Held(), (std::set<std::int32_t>{TableKey::Space}));
    EXPECT_TRUE(keys.Down(TableKey::Return, "confirm"));  // a missed release no longer blocks

    // Return is held again after the Down above, so this pass has two keys to forget, Space and
    // Return.
    keys.Reconcile([](std::int32_t) { return false; });
    EXPECT_TRUE(keys.Held().empty());
}

}  // namespace
}  // namespace SorrelDesktop
