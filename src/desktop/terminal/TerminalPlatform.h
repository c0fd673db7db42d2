#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>

#include "desktop/DesktopHost.h"
#include "desktop/FrontEndSettings.h"
#include "desktop/speech/HostVoice.h"
#include "platform/AudioDevice.h"
#include "platform/Scene.h"
#include "platform/Services.h"
#include "platform/headless/HeadlessDisplay.h"
#include "platform/headless/HeadlessFonts.h"
#include "platform/headless/HeadlessKeyboard.h"
#include "platform/shared/ApplicationState.h"
#include "platform/shared/FileSettings.h"
#include "platform/shared/FrameClock.h"
#include "platform/shared/FrameLoop.h"
#include "platform/shared/StreamLog.h"
#include "platform/shared/WorkerQueue.h"
#include "platform/shared/ZipAssetStore.h"

namespace SorrelDesktop::Desktop {

using TerminalSettings = FrontEndSettings;

// The platform services of the terminal front end: real time, sound through
// SDL2_mixer, speech and printing through the desktop host, and nothing
// drawn. The key state is never set: a terminal reports no key as held.
class TerminalPlatform {
  public:
    TerminalPlatform(TerminalSettings settings, std::ostream& out, std::ostream& log);
    TerminalPlatform(const TerminalPlatform&) = delete;
    TerminalPlatform& operator=(const TerminalPlatform&) = delete;

    Platform::Shared::StreamLog Log;
    Platform::Shared::FrameClock Clock;
    // Before the task queue, whose clip loads use it to the end.
    std::unique_ptr<Platform::AudioDevice> Audio;
    Platform::Headless::HeadlessScreen Screen;
    Platform::Shared::ApplicationState Application;
    Platform::Shared::FileSettings Settings;
    Platform::Shared::WorkerQueue Tasks;
    Platform::Headless::HeadlessFonts Fonts;
    Platform::Shared::ZipAssetStore Assets;
    HostVoice Voice;
    DesktopHost Host;
    Platform::Headless::HeadlessKeyboard Keyboard;
    Platform::Services Services;
    Platform::Scene Scene;
    Platform::Shared::FrameLoop Loop;
};

}  // namespace SorrelDesktop::Desktop
