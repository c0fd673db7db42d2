#pragma once

namespace SorrelDesktop::Desktop {

// The terminal in raw mode for the life of the object: keys arrive one by
// one, unechoed, with their escape sequences; output lines still end as
// usual. The terminal is restored when the object goes, and at once when
// SIGINT, SIGTERM, SIGHUP or SIGQUIT arrives, inside the handler, which then
// leaves the signal for the program to end by (`PendingSignal`). A second
// signal ends the program at once. One object at a time.
class RawTerminal {
  public:
    // Throws std::system_error when `fd` is not a terminal.
    explicit RawTerminal(int fd);
    ~RawTerminal();
    RawTerminal(const RawTerminal&) = delete;
    RawTerminal& operator=(const RawTerminal&) = delete;

    // The signal that asked the program to end, or 0.
    static int PendingSignal();
    // Ends the program by the signal, as its default action would, now that
    // the program has cleaned up.
    [[noreturn]] static void Reraise(int signal);
};

}  // namespace SorrelDesktop::Desktop
