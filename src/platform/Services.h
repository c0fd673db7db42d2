#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

#include "platform/Application.h"
#include "platform/AssetStore.h"
#include "platform/AudioDevice.h"
#include "platform/Clock.h"
#include "platform/Fonts.h"
#include "platform/Gui.h"
#include "platform/HostActivity.h"
#include "platform/Key.h"
#include "platform/Log.h"
#include "platform/Screen.h"
#include "platform/Settings.h"
#include "platform/Tasks.h"

namespace SorrelDesktop::Platform {

// The services of the platform a component reaches through its scene.
struct Services {
    Platform::Clock& Clock;
    Platform::Screen& Screen;
    Platform::Application& Application;
    Platform::Settings& Settings;
    Platform::Fonts& Fonts;
    Platform::AudioDevice& Audio;
    Platform::AssetStore& Assets;
    // The application's private persistent data.
    std::filesystem::path DataDirectory;
    Platform::TaskQueue& Tasks;
    Platform::HostActivity& Host;
    Platform::Keyboard& Keyboard;
    Platform::Log& Log;
    // A fixed seed for the card table's round, for reproducible runs; empty:
    // seeded from the current time.
    std::optional<std::int64_t> TableSeed;
    // The drawing of the GUI pass in progress; none while nothing draws.
    Platform::Gui* Gui = nullptr;
};

}  // namespace SorrelDesktop::Platform
