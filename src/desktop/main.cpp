#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <exception>
#include <iostream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/UserDirectories.h"
#include "desktop/AssetLocations.h"
#include "desktop/PositionFile.h"
#include "desktop/RelayServices.h"
#include "desktop/StdioOptions.h"
#include "desktop/StdioRelay.h"
#include "desktop/terminal/RawTerminal.h"
#include "desktop/terminal/TerminalFrontEnd.h"
#include "desktop/terminal/TerminalPlatform.h"
#include "desktop/window/WindowFrontEnd.h"
#include "desktop/window/WindowPlatform.h"
#include "platform/headless/HeadlessPlatform.h"
#include "platform/sdl/ScenePass.h"
#include "tablekit/TableFont.h"
#include "tables/Tables.h"
#include "xiangqi/table/XiangqiTable.h"

namespace {

using namespace SorrelDesktop;
using Platform::Headless::HeadlessOptions;
using Platform::Headless::HeadlessPlatform;
using Platform::Shared::ClockMode;

// The text of --position FILE, read once at start; empty without it.
std::string PositionText(const Desktop::StdioOptions& options) {
    return options.positionFile ? Desktop::PositionFile::Read(*options.positionFile) : "";
}

HeadlessOptions PlatformOptions(const Desktop::StdioOptions& options) {
    HeadlessOptions platform;
    platform.clock = options.clock;
    platform.touch = options.touch;
    platform.width = options.width;
    platform.height = options.height;
    if (options.dataDirectory) {
        platform.dataDirectory = *options.dataDirectory;
        platform.settingsFile = *options.dataDirectory / "settings.conf";
    } else {
        platform.dataDirectory = UserDataDirectory();
        platform.settingsFile = UserConfigDirectory() / "settings.conf";
    }
    platform.host.queries = {
        {"getAudioBundlePath",
         options.audioBundle.empty() ? Desktop::DefaultAudioBundle() : options.audioBundle},
        {"getXiangqiAudioDirectory", options.xiangqiAudio.empty()
                                         ? Desktop::DefaultXiangqiAudioDirectory()
                                         : options.xiangqiAudio}};
    platform.host.flags = {{XiangqiTable::LaunchExtra, options.xiangqi}};
    platform.host.texts = {{XiangqiTable::PositionExtra, PositionText(options)}};
    platform.fontResources = {kTableFont};
    platform.tableSeed = options.seed;
    return platform;
}

std::filesystem::path DataDirectory(const Desktop::StdioOptions& options) {
    return options.dataDirectory ? *options.dataDirectory : UserDataDirectory();
}

Coin::CoinServiceOptions CoinOptions(const Desktop::StdioOptions& options) {
    Coin::CoinServiceOptions coins;
    coins.databasePath = (DataDirectory(options) / "coins.sqlite").string();
    return coins;
}

// --coins URL, and the account file beside the settings.
std::optional<Desktop::CoinHttpTransportSettings> CoinServer(const Desktop::StdioOptions& options) {
    if (options.coinServer.empty()) {
        return std::nullopt;
    }
    Desktop::CoinHttpTransportSettings server;
    server.url = options.coinServer;
    server.invitation = options.coinInvitation;
    if (options.dataDirectory) {
        server.accountFile = *options.dataDirectory / "coin-account";
    }
    return server;
}

Desktop::XiangqiEngineSettings EngineSettings(const Desktop::StdioOptions& options) {
    Desktop::XiangqiEngineSettings engine;
    if (!options.enginePath.empty()) {
        engine.Path = options.enginePath;
    }
    return engine;
}

// Handles one line, keeping the relay alive whatever the line does; then
// what the relay's own services have ready for the table.
bool HandleLine(Desktop::StdioRelay& relay, HeadlessPlatform& platform,
                Desktop::RelayServices* services, std::string line) {
    try {
        const bool going = relay.Handle(std::move(line));
        if (going && services != nullptr) {
            services->Pump();
        }
        return going;
    } catch (const std::exception& error) {
        platform.Log.Error(error.what());
    } catch (...) {
        platform.Log.Error("unknown error");
    }
    return true;
}

void RunManual(Desktop::StdioRelay& relay, HeadlessPlatform& platform,
               Desktop::RelayServices* services) {
    std::string line;
    while (std::getline(std::cin, line)) {
        const bool going = HandleLine(relay, platform, services, std::move(line));
        std::cout.flush();
        if (!going) {
            return;
        }
    }
}

// Lines from a reader thread; frames keep their pace while input is quiet.
class LineQueue {
  public:
    void Push(std::string line) {
        {
            const std::lock_guard lock(mutex);
            lines.push_back(std::move(line));
        }
        ready.notify_one();
    }
    void Close() {
        {
            const std::lock_guard lock(mutex);
            closed = true;
        }
        ready.notify_one();
    }
    // Waits until `deadline` or a line; false when the input has ended and
    // every line was taken.
    bool Pop(std::chrono::steady_clock::time_point deadline, std::optional<std::string>& line) {
        std::unique_lock lock(mutex);
        ready.wait_until(lock, deadline, [this] { return closed || !lines.empty(); });
        if (!lines.empty()) {
            line = std::move(lines.front());
            lines.pop_front();
            return true;
        }
        return !closed;
    }

  private:
    std::mutex mutex;
    std::condition_variable ready;
    std::deque<std::string> lines;
    bool closed = false;
};

void RunReal(Desktop::StdioRelay& relay, HeadlessPlatform& platform,
             Desktop::RelayServices* services) {
    using Clock = std::chrono::steady_clock;
    static LineQueue queue;
    std::thread([] {
        std::string line;
        while (std::getline(std::cin, line)) {
            queue.Push(std::move(line));
        }
        queue.Close();
    }).detach();

    auto nextFrame = Clock::now();
    auto holdUntil = Clock::now();
    for (;;) {
        const auto now = Clock::now();
        if (now >= nextFrame) {
            platform.Loop.Frame();
            std::cout.flush();
            const int rate = platform.Application.TargetFrameRate();
            nextFrame += std::chrono::duration_cast<Clock::duration>(
                std::chrono::duration<double>(1.0 / (rate > 0 ? rate : 60)));
            if (nextFrame < now) {
                nextFrame = now;
            }
            continue;
        }
        if (now < holdUntil) {
            std::this_thread::sleep_until(std::min(holdUntil, nextFrame));
            continue;
        }
        std::optional<std::string> line;
        if (!queue.Pop(nextFrame, line)) {
            return;
        }
        if (!line) {
            continue;
        }
        const bool going = HandleLine(relay, platform, services, std::move(*line));
        std::cout.flush();
        if (!going) {
            return;
        }
        if (const double hold = relay.TakeRealHold(); hold > 0) {
            holdUntil = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                           std::chrono::duration<double>(hold));
        }
    }
}

int RunStdio(const Desktop::StdioOptions& options) {
    std::ios::sync_with_stdio(false);
    {
        HeadlessPlatform platform(PlatformOptions(options), std::cout, std::cerr);
        Desktop::StdioRelay relay(platform, std::cout);
        relay.Screenshot = [&platform](const std::string& path) {
            Platform::Sdl::WriteScreenshot(platform.Scene, path);
        };
        std::optional<Desktop::RelayServices> services;
        if (options.coins == "embedded" || !options.coinServer.empty() ||
            options.engine == "fairy-stockfish") {
            Desktop::RelayServiceOptions own;
            if (options.coins == "embedded") {
                own.Coins = CoinOptions(options);
            }
            own.CoinServer = CoinServer(options);
            own.Nickname = options.nickname;
            if (options.engine == "fairy-stockfish") {
                own.Engine = EngineSettings(options);
            }
            services.emplace(platform, std::cout, std::move(own));
        }
        Desktop::RelayServices* serving = services ? &*services : nullptr;
        platform.Loop.Start([&platform] { Tables::Boot(platform.Scene); });
        std::cout.flush();
        if (options.clock == ClockMode::Manual) {
            RunManual(relay, platform, serving);
        } else {
            RunReal(relay, platform, serving);
        }
        relay.Quit();
        std::cout.flush();
    }
    if (options.clock == ClockMode::Real) {
        // The reader thread may still wait on standard input.
        std::cout.flush();
        std::_Exit(0);
    }
    return 0;
}

// What the terminal and the window front ends share: files, speech, sound and
// the host's services.
void FillFrontEndSettings(Desktop::FrontEndSettings& settings,
                          const Desktop::StdioOptions& options) {
    settings.DataDirectory = DataDirectory(options);
    settings.SettingsFile = options.dataDirectory ? *options.dataDirectory / "settings.conf"
                                                  : UserConfigDirectory() / "settings.conf";
    settings.TableSeed = options.seed;
    settings.Sound = options.audio == "device";
    settings.Speech = options.speech == "speechd"  ? Desktop::SpeechChoice::SpeechDispatcher
                      : options.speech == "espeak" ? Desktop::SpeechChoice::Espeak
                                                   : Desktop::SpeechChoice::None;
    settings.Host.AudioBundlePath =
        options.audioBundle.empty() ? Desktop::DefaultAudioBundle() : options.audioBundle;
    settings.Host.XiangqiAudioDirectory = options.xiangqiAudio.empty()
                                              ? Desktop::DefaultXiangqiAudioDirectory()
                                              : options.xiangqiAudio;
    settings.Host.Xiangqi = options.xiangqi;
    settings.Host.XiangqiPosition = PositionText(options);
    settings.Host.Nickname = options.nickname;
    settings.Host.Coins = CoinOptions(options);
    settings.Host.CoinServer = CoinServer(options);
    settings.Host.Engine = EngineSettings(options);
}

int RunTerminal(const Desktop::StdioOptions& options) {
    if (isatty(STDIN_FILENO) == 0) {
        std::cerr << "error: the terminal front end reads its keys from a terminal; "
                     "for pipes there is --host stdio\n";
        return 2;
    }
    // A speech connection that breaks must not end the program.
    signal(SIGPIPE, SIG_IGN);
    Desktop::TerminalSettings settings;
    FillFrontEndSettings(settings, options);
    int stoppedBy = 0;
    {
        // Raw first: keys typed while speech connects are neither echoed nor lost.
        const Desktop::RawTerminal terminal(STDIN_FILENO);
        Desktop::TerminalPlatform platform(std::move(settings), std::cout, std::cerr);
        Desktop::TerminalFrontEnd frontEnd(platform, STDIN_FILENO, std::cout);
        stoppedBy = frontEnd.Run();
    }
    if (stoppedBy != 0) {
        Desktop::RawTerminal::Reraise(stoppedBy);
    }
    return 0;
}

bool DisplayPresent() {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 != nullptr && *x11 != '\0') || (wayland != nullptr && *wayland != '\0');
}

int RunWindow(const Desktop::StdioOptions& options) {
    // A speech connection that breaks must not end the program.
    signal(SIGPIPE, SIG_IGN);
    Desktop::WindowSettings settings;
    FillFrontEndSettings(settings, options);
    Desktop::WindowPlatform platform(std::move(settings), std::cout, std::cerr);
    Desktop::WindowFrontEnd(platform, std::cout).Run();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Desktop::StdioOptions options;
    try {
        options = Desktop::ParseOptions(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::exception& error) {
        std::cerr << "error: " << error.what() << "\nTry: sorrel --help\n";
        return 2;
    }
    if (options.help) {
        std::cout << Desktop::Usage();
        return 0;
    }
    if (!options.hostGiven && DisplayPresent()) {
        options.host = "window";
    }
    try {
        if (options.host == "window") {
            try {
                return RunWindow(options);
            } catch (const Platform::Sdl::NoWindow& error) {
                // Without a window that was asked for by name the table is
                // still played at the terminal.
                if (options.hostGiven || isatty(STDIN_FILENO) == 0) {
                    std::cerr << "error: " << error.what() << "\n";
                    return 2;
                }
                std::cerr << "warning: " << error.what() << "; playing at the terminal\n";
                return RunTerminal(options);
            }
        }
        return options.host == "stdio" ? RunStdio(options) : RunTerminal(options);
    } catch (const std::exception& error) {
        std::cerr << "error: " << error.what() << '\n';
        return 1;
    }
}
