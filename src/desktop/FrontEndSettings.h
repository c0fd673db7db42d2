#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

#include "desktop/DesktopHost.h"
#include "desktop/speech/HostVoice.h"

namespace SorrelDesktop::Desktop {

// What the terminal and the window front ends are started with.
struct FrontEndSettings {
    std::filesystem::path DataDirectory;
    std::filesystem::path SettingsFile;
    std::optional<std::int64_t> TableSeed;
    // Sound on the default audio device; false, or no device: silent, with
    // every sound still taking its time.
    bool Sound = true;
    SpeechChoice Speech = SpeechChoice::SpeechDispatcher;
    EspeakSettings Espeak;
    DesktopHostSettings Host;
};

}  // namespace SorrelDesktop::Desktop
