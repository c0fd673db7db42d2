#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>

#include "platform/AudioDevice.h"
#include "platform/Scene.h"
#include "platform/Services.h"
#include "platform/shared/ApplicationState.h"
#include "platform/shared/FileSettings.h"
#include "platform/shared/FrameClock.h"
#include "platform/shared/FrameLoop.h"
#include "platform/shared/StreamLog.h"
#include "platform/shared/WorkerQueue.h"
#include "platform/shared/ZipAssetStore.h"

namespace SorrelDesktop::Platform::Shared {

// What every front end starts its platform with.
struct PlatformOptions {
    ClockMode clock = ClockMode::Manual;
    bool touch = false;
    std::filesystem::path dataDirectory;
    std::filesystem::path settingsFile;
    // A fixed seed for the card table's round; none: from the current time.
    std::optional<std::int64_t> tableSeed;
};

// The platform parts one front end runs the tables on, each under its own
// name, made in the order they need one another and unmade in reverse: the
// sound before the task queue, whose clip loads use it to the end, and the
// scene last, whose destruction steps still reach every service. `Parts`
// gives what differs between front ends: its `Options` (a PlatformOptions),
// the types of `Audio`, `Screen`, `Fonts`, `Host` and `Keyboard`, and how the
// first four are made (the host with the settings, the sound and the log).
template <typename Parts>
class PlatformAssembly {
  public:
    using Options = typename Parts::Options;

    PlatformAssembly(const Options& options, std::ostream& out, std::ostream& log)
        : Log(log),
          Clock(options.clock),
          Audio(Parts::MakeAudio(options, Clock, Log)),
          Screen(Parts::MakeScreen(options, Log)),
          Application(options.touch),
          Settings(options.settingsFile, Log),
          Fonts(Parts::MakeFonts(options, Tasks)),
          Assets(Device(), Tasks),
          Host(Parts::MakeHost(options, out, Clock, Settings, Device(), Log)),
          Services{.Clock = Clock,
                   .Screen = Screen,
                   .Application = Application,
                   .Settings = Settings,
                   .Fonts = Fonts,
                   .Audio = Device(),
                   .Assets = Assets,
                   .DataDirectory = options.dataDirectory,
                   .Tasks = Tasks,
                   .Host = Host,
                   .Keyboard = Keyboard,
                   .Log = Log,
                   .TableSeed = options.tableSeed},
          Scene(Services),
          Loop(Scene, Clock, Tasks) {}
    PlatformAssembly(const PlatformAssembly&) = delete;
    PlatformAssembly& operator=(const PlatformAssembly&) = delete;

    StreamLog Log;
    FrameClock Clock;
    typename Parts::Audio Audio;
    typename Parts::Screen Screen;
    ApplicationState Application;
    FileSettings Settings;
    WorkerQueue Tasks;
    typename Parts::Fonts Fonts;
    ZipAssetStore Assets;
    typename Parts::Host Host;
    typename Parts::Keyboard Keyboard;
    Platform::Services Services;
    Platform::Scene Scene;
    FrameLoop Loop;

  private:
    // The sound device, whether the parts hold it or own it from afar.
    AudioDevice& Device() {
        if constexpr (requires { Audio.get(); }) {
            return *Audio;
        } else {
            return Audio;
        }
    }
};

}  // namespace SorrelDesktop::Platform::Shared
