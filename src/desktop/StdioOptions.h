#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/shared/FrameClock.h"

namespace SorrelDesktop::Desktop {

// The widest and tallest screen --screen and @screen accept: beyond any real
// screen, and a screenshot of it still fits in memory.
constexpr int kMaxScreenSide = 8192;

// The command line of `sorrel`.
struct StdioOptions {
    std::string host = "terminal";
    // --host was given; without it a display makes the window the front end.
    bool hostGiven = false;
    bool xiangqi = false;
    // --position FILE: a position text to play the chess table from.
    std::optional<std::filesystem::path> positionFile;
    Platform::Shared::ClockMode clock = Platform::Shared::ClockMode::Manual;
    std::string audioBundle;
    std::string xiangqiAudio;
    std::optional<std::filesystem::path> dataDirectory;
    std::optional<std::int64_t> seed;
    bool touch = false;
    int width = 1280;
    int height = 720;
    std::string coins = "pipe";
    // --coins URL: the coin server that answers coin requests; empty for none.
    std::string coinServer;
    // --coin-invite CODE: sent once, when registering at a server that asks for it.
    std::string coinInvitation;
    std::string engine = "pipe";
    // The chess engine program, when not the default one.
    std::string enginePath;
    // Terminal: "speechd", "espeak" or "none"; and "device" or "none".
    // --nickname NAME: the online name, kept for later runs; never blank.
    std::optional<std::string> nickname;
    std::string speech = "speechd";
    std::string audio = "device";
    bool help = false;
};

// Throws std::invalid_argument with a message for the user on a bad command line.
StdioOptions ParseOptions(const std::vector<std::string>& arguments);

// The --help text.
std::string Usage();

// Decimal seconds: digits with an optional fraction ("2", "0.25", ".5").
std::optional<double> ParseSeconds(const std::string& text);

}  // namespace SorrelDesktop::Desktop
