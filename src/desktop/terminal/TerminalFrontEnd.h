#pragma once

#include <ostream>

#include "desktop/terminal/TerminalPlatform.h"

namespace SorrelDesktop::Desktop {

// The terminal front end: keys read from the terminal in raw mode go to the
// host's voice menu while it is open and to the table otherwise; frames run
// at the table's frame rate; the table's sentences are printed and spoken by
// the host.
class TerminalFrontEnd {
  public:
    // How long an ESC waits for the rest of a sequence before it counts as
    // the Esc key.
    static constexpr int EscapeWaitMs = 50;

    TerminalFrontEnd(TerminalPlatform& terminal, int keys, std::ostream& output)
        : platform(terminal), input(keys), out(output) {}

    // Starts the table and runs until it is left, the terminal closes or a
    // signal asks to stop; the table is destroyed before it returns. Answers
    // the signal, or 0. The terminal is to be raw already (RawTerminal).
    int Run();

  private:
    void Press(const Platform::KeyPress& press);

    TerminalPlatform& platform;
    int input;
    std::ostream& out;
};

}  // namespace SorrelDesktop::Desktop
