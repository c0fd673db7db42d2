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
#include "platform/sdl/SdlFonts.h"
#include "platform/sdl/SdlWindow.h"
#include "platform/shared/ApplicationState.h"
#include "platform/shared/FileSettings.h"
#include "platform/shared/FrameClock.h"
#include "platform/shared/FrameLoop.h"
#include "platform/shared/StreamLog.h"
#include "platform/shared/WorkerQueue.h"
#include "platform/shared/ZipAssetStore.h"

namespace SorrelDesktop::Desktop {

struct WindowSettings : FrontEndSettings {
    // The window's first size; the card table then asks for a portrait one.
    int Width = 1280;
    int Height = 720;
};

// The platform services of the window front end: a resizable SDL window drawn
// in each frame, fonts through fontconfig, real time, sound through
// SDL2_mixer, and speech and printing through the desktop host.
class WindowPlatform {
  public:
    // Throws Platform::Sdl::NoWindow when no window can be opened.
    WindowPlatform(WindowSettings settings, std::ostream& out, std::ostream& log);
    WindowPlatform(const WindowPlatform&) = delete;
    WindowPlatform& operator=(const WindowPlatform&) = delete;

    Platform::Shared::StreamLog Log;
    Platform::Shared::FrameClock Clock;
    // Before the task queue, whose clip loads use it to the end.
    std::unique_ptr<Platform::AudioDevice> Audio;
    Platform::Sdl::SdlWindow Screen;
    Platform::Shared::ApplicationState Application;
    Platform::Shared::FileSettings Settings;
    Platform::Shared::WorkerQueue Tasks;
    Platform::Sdl::SdlFonts Fonts;
    Platform::Shared::ZipAssetStore Assets;
    HostVoice Voice;
    DesktopHost Host;
    Platform::Sdl::SdlKeyboard Keyboard;
    Platform::Services Services;
    Platform::Scene Scene;
    Platform::Shared::FrameLoop Loop;
};

}  // namespace SorrelDesktop::Desktop
