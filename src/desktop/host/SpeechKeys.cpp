/*
 * Maps a key press to one of the host's speech commands, or to none. Ctrl and Alt together are
 * settled first, either one alone rules the press out, and only plain or shifted keys get as far
 * as the history commands.
 */
#include "desktop/host/SpeechKeys.h"

namespace SorrelDesktop::Desktop {

std::optional<SpeechKey> SpeechKeyOf(const Platform::KeyPress& press) {
    if (press.control && press.alt) {
        if (press.key == Platform::KeyCode("Up")) {
            return SpeechKey::Faster;
        }
        if (press.key == Platform::KeyCode("Down")) {
            return SpeechKey::Slower;
        }
        // Ends here so that Ctrl+Alt with a bracket is not taken for a history key further down.
        return std::nullopt;
    }
    if (press.control || press.alt) {
        return std::nullopt;
    }
    switch (press.key) {
        case '[':
            return press.shift ? SpeechKey::Oldest : SpeechKey::Previous;
        case ']':
            return press.shift ? SpeechKey::Newest : SpeechKey::Next;
        case '\\':
            return press.shift ? SpeechKey::PrintHistory : SpeechKey::Repeat;
        case '{':
            return SpeechKey::Oldest;
        case '}':
            return SpeechKey::Newest;
        case '|':
            return SpeechKey::PrintHistory;
        default:
            return std::nullopt;
    }
}

}  // namespace SorrelDesktop::Desktop
