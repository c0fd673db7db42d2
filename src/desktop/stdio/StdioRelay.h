#pragma once

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <utility>

#include "platform/headless/HeadlessPlatform.h"

namespace SorrelDesktop::Desktop {

// The widest and tallest screen --screen and @screen accept: beyond any real
// screen, and a screenshot of it still fits in memory.
constexpr int kMaxScreenSide = 8192;

// Decimal seconds: digits with an optional fraction ("2", "0.25", ".5").
std::optional<double> ParseSeconds(const std::string& text);

// The stdio pipe: every input line is a command for the table, or a control
// line for the relay when it begins with "@".
class StdioRelay {
  public:
    // The longest @frames: one day of frames at 60 per second.
    static constexpr long kMaxFrames = 5'184'000;

    StdioRelay(Platform::Headless::HeadlessPlatform& headless, std::ostream& output)
        : platform(headless), out(output) {}

    // Handles one line (its "\n" already removed, a "\r" before it is
    // dropped here). False once the relay is to stop (@quit).
    bool Handle(std::string line);
    // Destroys the table, running its destruction steps.
    void Quit();

    // With the real clock, @advance holds later lines back until this much
    // real time has passed; read and cleared by the caller.
    double TakeRealHold() { return std::exchange(realHold, 0); }

    // Writes one GUI pass as a PNG file at the path (@screenshot); none when
    // this build draws nothing.
    std::function<void(const std::string& path)> Screenshot;

  private:
    void Deliver(const std::string& command);
    bool Control(const std::string& line);
    void Key(const std::string& rest);

    Platform::Headless::HeadlessPlatform& platform;
    std::ostream& out;
    double realHold = 0;
};

}  // namespace SorrelDesktop::Desktop
