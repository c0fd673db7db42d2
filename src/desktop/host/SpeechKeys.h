#pragma once

#include <optional>

#include "platform/Key.h"

namespace SorrelDesktop::Desktop {

// The host's own keys for its speech, the same at every table and in the
// voice menu, and taken by no table: the history on the bracket and
// backslash keys, the rate on Ctrl+Alt with Up and Down.
enum class SpeechKey { Previous, Next, Oldest, Newest, Repeat, PrintHistory, Faster, Slower };

// A terminal sends the shifted character ("{") where a window tells the key
// and Shift ("[" with Shift): both are read alike.
std::optional<SpeechKey> SpeechKeyOf(const Platform::KeyPress& press);

}  // namespace SorrelDesktop::Desktop
