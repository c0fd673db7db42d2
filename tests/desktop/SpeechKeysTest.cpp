/*
 * Checks which key presses are read as speech commands. Each case holds a press with its modifiers
 * and the expected command, or nullopt where the key must be left to others.
 */
#include "desktop/host/SpeechKeys.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace SorrelDesktop::Desktop {
namespace {

// A case names only the modifiers up to the last one it needs; the final field is left empty.
Platform::KeyPress Press(std::int32_t key, bool control = false, bool shift = false,
                         bool alt = false) {
    return Platform::KeyPress{key, control, shift, alt, {}};
}

TEST(SpeechKeysTest, TheWindowsShiftedKeysAndTheTerminalsCharactersAreReadAlike) {
    const std::int32_t up = Platform::KeyCode("Up");
    const std::int32_t down = Platform::KeyCode("Down");
    struct Case {
        Platform::KeyPress Pressed;
        std::optional<SpeechKey> Key;
    };
    // A window reports Shift with the plain bracket, a terminal the character { without Shift;
    // both must give the same command. Faster and Slower need Ctrl and Alt together.
    const std::vector<Case> cases{
        {Press('['), SpeechKey::Previous},
        {Press(']'), SpeechKey::Next},
        {Press('\\'), SpeechKey::Repeat},
        {Press('[', false, true), SpeechKey::Oldest},
        {Press(']', false, true), SpeechKey::Newest},
        {Press('\\', false, true), SpeechKey::PrintHistory},
        {Press('{'), SpeechKey::Oldest},
        {Press('}'), SpeechKey::Newest},
        {Press('|'), SpeechKey::PrintHistory},
        {Press(up, true, false, true), SpeechKey::Faster},
        {Press(down, true, false, true), SpeechKey::Slower},
        // The tables keep the arrows with Ctrl alone, and brackets with Ctrl or Alt.
        {Press(up, true), std::nullopt},
        {Press(up, false, false, true), std::nullopt},
        {Press('[', true), std::nullopt},
        {Press('[', false, false, true), std::nullopt},
        {Press('p'), std::nullopt},
    };
    for (const Case& test : cases) {
        EXPECT_EQ(SpeechKeyOf(test.Pressed), test.Key)
            << test.Pressed.key << " ctrl " << test.Pressed.control << " shift "
            << test.Pressed.shift << " alt " << test.Pressed.alt;
    }
}

}  // namespace
}  // namespace SorrelDesktop::Desktop
