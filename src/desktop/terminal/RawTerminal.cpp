#include "desktop/terminal/RawTerminal.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>

namespace SorrelDesktop::Desktop {

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// Shared with the signal handler: written before it is installed, read there.
int terminalFd = -1;
struct termios saved;
volatile sig_atomic_t raw = 0;
volatile sig_atomic_t pending = 0;

void Restore() {
    if (raw != 0) {
        // tcsetattr is async-signal-safe, so the handler may call this too.
        tcsetattr(terminalFd, TCSANOW, &saved);
        raw = 0;
    }
}

void OnSignal(int signal) {
    const int saveErrno = errno;
    Restore();
    if (pending != 0) {
        _exit(128 + signal);
    }
    pending = signal;
    errno = saveErrno;
}

}  // namespace

RawTerminal::RawTerminal(int fd) {
    if (tcgetattr(fd, &saved) != 0) {
        throw std::system_error(errno, std::generic_category(), "the input is not a terminal");
    }
    terminalFd = fd;
    struct termios keys = saved;
    keys.c_iflag &= ~static_cast<tcflag_t>(BRKINT | ICRNL | INLCR | IGNCR | INPCK | ISTRIP | IXON);
    keys.c_cflag |= CS8;
    // ISIG stays: Ctrl+C and Ctrl+\ still end the program through the handler.
    keys.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | IEXTEN);
    // No Ctrl+Z: a stopped program would leave the shell a raw terminal.
    keys.c_cc[VSUSP] = _POSIX_VDISABLE;
    keys.c_cc[VMIN] = 1;
    keys.c_cc[VTIME] = 0;

    // The handlers come first, so that no signal finds the terminal raw
    // without them. They stay for the rest of the program.
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    for (const int signal : kSignals) {
        sigaddset(&action.sa_mask, signal);
    }
    // No SA_RESTART: a wait for keys ends so that the program sees the signal.
    action.sa_flags = 0;
    for (const int signal : kSignals) {
        sigaction(signal, &action, nullptr);
    }
    if (tcsetattr(fd, TCSANOW, &keys) != 0) {
        throw std::system_error(errno, std::generic_category(), "cannot set the terminal");
    }
    raw = 1;
}

RawTerminal::~RawTerminal() {
    // A signal during the rest of the shutdown still ends the program
    // cleanly, with nothing left to restore.
    Restore();
}

int RawTerminal::PendingSignal() {
    return pending;
}

void RawTerminal::Reraise(int signal) {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
    sigset_t unblock;
    sigemptyset(&unblock);
    sigaddset(&unblock, signal);
    sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
    raise(signal);
    _exit(128 + signal);
}

}  // namespace SorrelDesktop::Desktop
