/*
 * Reads the command line, picks one of three front ends and turns the options into its settings.
 * Files, clock and seed are filled in alike for each of them; the stdio path then adds its
 * headless host's answers and optional services, while the terminal and window paths share their
 * speech, sound and host settings. A host named by the user is kept, and otherwise a display leads
 * to the window, with the terminal to fall back on. The exit status is 2 for bad options or a
 * missing terminal or window, and 1 for other exceptions.
 */
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "base/UserDirectories.h"
#include "desktop/AssetLocations.h"
#include "desktop/PositionFile.h"
#include "desktop/ProgramOptions.h"
#include "desktop/stdio/StdioFrontEnd.h"
#include "desktop/terminal/RawTerminal.h"
#include "desktop/terminal/TerminalFrontEnd.h"
#include "desktop/terminal/TerminalPlatform.h"
#include "desktop/window/WindowFrontEnd.h"
#include "desktop/window/WindowPlatform.h"
#include "platform/headless/HeadlessPlatform.h"
#include "tablekit/TableFont.h"
#include "xiangqi/table/XiangqiTable.h"

namespace {

using namespace SorrelDesktop;
using Desktop::CoinAnswers;
using Desktop::EngineAnswers;
using Desktop::FrontEnd;
using Desktop::ProgramOptions;
using Desktop::SpeechChoice;
using Platform::Shared::ClockMode;

std::filesystem::path DataDirectory(const ProgramOptions& options) {
    return options.dataDirectory ? *options.dataDirectory : UserDataDirectory();
}

// What every front end starts its platform with: the files, the clock, the seed.
Platform::Shared::PlatformOptions CommonOptions(const ProgramOptions& options) {
    Platform::Shared::PlatformOptions common;
    common.clock = options.clock;
    common.touch = options.touch;
    common.dataDirectory = DataDirectory(options);
    // A data directory given as an option holds the settings file too, in place of the user's
    // configuration directory, so such a run keeps settings apart from the usual ones.
    common.settingsFile = options.dataDirectory ? *options.dataDirectory / "settings.conf"
                                                : UserConfigDirectory() / "settings.conf";
    common.tableSeed = options.seed;
    return common;
}

std::string AudioBundle(const ProgramOptions& options) {
    return options.audioBundle.empty() ? Desktop::DefaultAudioBundle() : options.audioBundle;
}

std::string XiangqiAudio(const ProgramOptions& options) {
    return options.xiangqiAudio.empty() ? Desktop::DefaultXiangqiAudioDirectory()
                                        : options.xiangqiAudio;
}

// The text of --position FILE, read once at start; empty without it.
std::string PositionText(const ProgramOptions& options) {
    return options.positionFile ? Desktop::PositionFile::Read(*options.positionFile) : "";
}

Coin::CoinServiceOptions CoinOptions(const ProgramOptions& options) {
    Coin::CoinServiceOptions coins;
    coins.databasePath = (DataDirectory(options) / "coins.sqlite").string();
    return coins;
}

// --coins URL, and the account file beside the settings.
std::optional<Desktop::CoinHttpTransportSettings> CoinServer(const ProgramOptions& options) {
    // No server address means no server settings at all, and an invitation given without one is
    // then not used.
    if (options.coinServer.empty()) {
        return std::nullopt;
    }
    Desktop::CoinHttpTransportSettings server;
    server.url = options.coinServer;
    server.invitation = options.coinInvitation;
    // Without a data directory option the account file keeps whatever the settings type starts
    // with.
    if (options.dataDirectory) {
        server.accountFile = *options.dataDirectory / "coin-account";
    }
    return server;
}

Desktop::XiangqiEngineSettings EngineSettings(const ProgramOptions& options) {
    Desktop::XiangqiEngineSettings engine;
    // An empty path leaves the engine's own default in place instead of overwriting it with
    // nothing.
    if (!options.enginePath.empty()) {
        engine.Path = options.enginePath;
    }
    return engine;
}

int RunStdio(const ProgramOptions& options) {
    // Has to come before any input or output on the standard streams. From here on C and C++
    // output no longer share a buffer, so mixing printf with std::cout could change the order of
    // lines.
    std::ios::sync_with_stdio(false);
    Platform::Headless::HeadlessOptions platform;
    // The cast assigns the shared base part alone and leaves the headless fields as they are. It
    // replaces the whole base, so a base field set before this line would be lost.
    static_cast<Platform::Shared::PlatformOptions&>(platform) = CommonOptions(options);
    platform.width = options.width;
    platform.height = options.height;
    platform.host.queries = {{"getAudioBundlePath", AudioBundle(options)},
                             {"getXiangqiAudioDirectory", XiangqiAudio(options)}};
    platform.host.flags = {{XiangqiTable::LaunchExtra, options.xiangqi}};
    platform.host.texts = {{XiangqiTable::PositionExtra, PositionText(options)}};
    platform.fontResources = {kTableFont};

    // Stays empty unless embedded coins, a coin server or the engine is asked for. Each is then
    // filled in on its own: with only a server given, Coins and Engine remain as the options type
    // starts them.
    std::optional<Desktop::RelayServiceOptions> services;
    if (options.coins == CoinAnswers::Embedded || !options.coinServer.empty() ||
        options.engine == EngineAnswers::FairyStockfish) {
        Desktop::RelayServiceOptions own;
        if (options.coins == CoinAnswers::Embedded) {
            own.Coins = CoinOptions(options);
        }
        own.CoinServer = CoinServer(options);
        own.Nickname = options.nickname;
        if (options.engine == EngineAnswers::FairyStockfish) {
            own.Engine = EngineSettings(options);
        }
        services = std::move(own);
    }
    Desktop::StdioFrontEnd::Run(platform, std::move(services));
    if (options.clock == ClockMode::Real) {
        // The reader thread may still wait on standard input.
        std::cout.flush();
        // Ends the process without running destructors or exit handlers, which could otherwise
        // wait for that thread. Buffered output is not written either, hence the flush just
        // before. On another clock the function returns normally.
        std::_Exit(0);
    }
    return 0;
}

// What the terminal and the window front ends share: files, speech, sound and
// the host's services, on real time.
void FillFrontEndSettings(Desktop::FrontEndSettings& settings, const ProgramOptions& options) {
    static_cast<Platform::Shared::PlatformOptions&>(settings) = CommonOptions(options);
    // Must follow the copy above, which brings in the clock chosen on the command line; in the
    // other order that choice would win. With real time set, SpeakingHost leaves its virtual time
    // off.
    settings.clock = ClockMode::Real;
    settings.Sound = options.sound;
    settings.Speech = options.speech;
    // The voice name goes to the one speech service that is to use it. An empty name never reaches
    // Espeak, so the default voice there survives, while the dispatcher is given the empty name as
    // it is.
    if (options.speech == SpeechChoice::Espeak && !options.speechVoice.empty()) {
        settings.Espeak.Voice = options.speechVoice;
    } else {
        settings.Dispatcher.Voice = options.speechVoice;
    }
    settings.Dispatcher.Module = options.speechModule;
    settings.Host.AudioBundlePath = AudioBundle(options);
    settings.Host.XiangqiAudioDirectory = XiangqiAudio(options);
    settings.Host.Xiangqi = options.xiangqi;
    settings.Host.XiangqiPosition = PositionText(options);
    settings.Host.Nickname = options.nickname;
    settings.Host.Sound = options.levels;
    settings.Host.Coins = CoinOptions(options);
    settings.Host.CoinServer = CoinServer(options);
    settings.Host.Engine = EngineSettings(options);
}

int RunTerminal(const ProgramOptions& options) {
    // Checked before anything is set up, so a run with its input from a pipe ends with status 2
    // and a hint instead of starting a table.
    if (isatty(STDIN_FILENO) == 0) {
        std::cerr << "error: the terminal front end reads its keys from a terminal; "
                     "for pipes there is --host stdio\n";
        return 2;
    }
    // A speech connection that breaks must not end the program.
    signal(SIGPIPE, SIG_IGN);
    Desktop::TerminalSettings settings;
    FillFrontEndSettings(settings, options);
    settings.Host.Pointer = false;
    int stoppedBy = 0;
    {
        // Raw first: keys typed while speech connects are neither echoed nor lost.
        const Desktop::RawTerminal terminal(STDIN_FILENO);
        // The platform comes before the front end, which holds on to it, and both end before the
        // raw terminal, as locals are destroyed in reverse order.
        Desktop::TerminalPlatform platform(settings, std::cout, std::cerr);
        Desktop::TerminalFrontEnd frontEnd(platform, STDIN_FILENO, std::cout);
        stoppedBy = frontEnd.Run();
    }
    // Done after the block has closed, so that the front end, the platform and the raw terminal
    // have already been destroyed: a signal that ends the process would run no destructors.
    if (stoppedBy != 0) {
        Desktop::RawTerminal::Reraise(stoppedBy);
    }
    return 0;
}

bool DisplayPresent() {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    // A variable that is set but empty counts as no display. Nothing is connected to here, so a
    // window may still fail to open after this says yes; main deals with that.
    return (x11 != nullptr && *x11 != '\0') || (wayland != nullptr && *wayland != '\0');
}

int RunWindow(const ProgramOptions& options) {
    // A speech connection that breaks must not end the program.
    signal(SIGPIPE, SIG_IGN);
    Desktop::WindowSettings settings;
    FillFrontEndSettings(settings, options);
    Desktop::WindowPlatform platform(settings, std::cout, std::cerr);
    // The front end is a temporary that lives for this one statement, and the platform it works on
    // outlives it.
    Desktop::WindowFrontEnd(platform, std::cout).Run();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    ProgramOptions options;
    try {
        // The program's own name is left out. Parsing has a try of its own because its errors give
        // status 2 and point to the help, unlike errors while running.
        options = Desktop::ParseOptions(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::exception& error) {
        std::cerr << "error: " << error.what() << "\nTry: sorrel --help\n";
        return 2;
    }
    if (options.help) {
        std::cout << Desktop::Usage();
        return 0;
    }
    if (options.version) {
        std::cout << "sorrel " << SORREL_VERSION << '\n';
        return 0;
    }
    // Only an unnamed host is replaced, so --host terminal stays at the terminal even under a
    // desktop. Without a display the host from the options stands.
    if (!options.hostGiven && DisplayPresent()) {
        options.host = FrontEnd::Window;
    }
    try {
        switch (options.host) {
            case FrontEnd::Window:
                // The inner try takes only the missing window. Other exceptions from the window,
                // and those from the terminal run started in the handler, go on to the outer catch
                // and give status 1.
                try {
                    return RunWindow(options);
                } catch (const Platform::Sdl::NoWindow& error) {
                    // Without a window that was asked for by name the table is
                    // still played at the terminal.
                    if (options.hostGiven || isatty(STDIN_FILENO) == 0) {
                        std::cerr << "error: " << error.what() << "\n";
                        return 2;
                    }
                    // Reached only when the window was chosen because of a display and standard
                    // input is a terminal, so RunTerminal's own check for one is already met.
                    std::cerr << "warning: " << error.what() << "; playing at the terminal\n";
                    return RunTerminal(options);
                }
            case FrontEnd::Stdio:
                return RunStdio(options);
            case FrontEnd::Terminal:
                break;
        }
        // The terminal case breaks out of the switch to come here, still inside the try, so its
        // exceptions are reported like the others.
        return RunTerminal(options);
    } catch (const std::exception& error) {
        std::cerr << "error: " << error.what() << '\n';
        return 1;
    }
}
