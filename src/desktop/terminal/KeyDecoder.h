#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/Key.h"

namespace SorrelDesktop::Desktop {

// Turns the bytes a terminal sends for key presses into key presses with the
// desktop key codes (platform/Key.h): printable keys, control characters,
// and the escape sequences of xterm and its kin, rxvt and the Linux console,
// with their Ctrl, Alt and Shift forms as far as the terminal tells them
// apart. Alt is read from an ESC sent before a key. Typed characters carry
// their text; a character of another script (an input method's Chinese) is a
// press of no key with its text.
//
// An ESC may be the Esc key or the start of a sequence: it waits in the
// decoder until more bytes come or the caller decides the input has paused
// (`Flush`).
class KeyDecoder {
  public:
    // Appends the presses the bytes complete.
    void Feed(std::string_view bytes, std::vector<Platform::KeyPress>& presses);
    // Bytes wait for the rest of an escape sequence.
    bool Pending() const { return !buffer.empty(); }
    // The input has paused: what waits is taken as it stands (a lone ESC is
    // the Esc key).
    void Flush(std::vector<Platform::KeyPress>& presses);

  private:
    enum class Result { Done, Incomplete };
    Result DecodeOne(bool paused, std::vector<Platform::KeyPress>& presses);

    std::string buffer;
};

}  // namespace SorrelDesktop::Desktop
