#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "desktop/host/SoundSettings.h"
#include "desktop/speech/HostVoice.h"
#include "platform/shared/FrameClock.h"

namespace SorrelDesktop::Desktop {

// Where the tables run: in a window, at the terminal, or behind the stdio pipe.
enum class FrontEnd { Window, Terminal, Stdio };
// Who answers coin requests when no server address is given: whoever reads
// the pipe, or the in-process coin service.
enum class CoinAnswers { Pipe, Embedded };
// Who answers chess engine requests: whoever reads the pipe, or the engine.
enum class EngineAnswers { Pipe, FairyStockfish };

// The command line of `sorrel`, read once into what it asks for.
struct ProgramOptions {
    FrontEnd host = FrontEnd::Terminal;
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
    CoinAnswers coins = CoinAnswers::Pipe;
    // --coins URL: the coin server that answers coin requests; empty for none.
    std::string coinServer;
    // --coin-invite CODE: sent once, when registering at a server that asks for it.
    std::string coinInvitation;
    EngineAnswers engine = EngineAnswers::Pipe;
    // The chess engine program, when not the default one.
    std::string enginePath;
    // --nickname NAME: the online name, kept for later runs; never blank.
    std::optional<std::string> nickname;
    // The terminal and the window: their voice, and sound on the device
    // (--audio none: silent, every sound still taking its time).
    SpeechChoice speech = SpeechChoice::SpeechDispatcher;
    // --speech-voice NAME: speech-dispatcher's voice, or espeak-ng's with --speech espeak.
    std::string speechVoice;
    // --speech-module NAME: speech-dispatcher's output module.
    std::string speechModule;
    bool sound = true;
    // --speech-rate, --volume-speech, ...: this run's rate and volumes, in
    // the order of SoundSettings::Controls; none keeps the stored one.
    std::array<std::optional<int>, SoundSettings::Count> levels;
    bool help = false;
    bool version = false;
};

// Throws std::invalid_argument with a message for the user on a bad command line.
ProgramOptions ParseOptions(const std::vector<std::string>& arguments);

// The --help text.
std::string Usage();

}  // namespace SorrelDesktop::Desktop
