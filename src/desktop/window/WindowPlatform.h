#pragma once

#include "desktop/host/DesktopParts.h"
#include "platform/Log.h"
#include "platform/Tasks.h"
#include "platform/sdl/SdlFonts.h"
#include "platform/sdl/SdlWindow.h"
#include "platform/shared/PlatformAssembly.h"

namespace SorrelDesktop::Desktop {

struct WindowSettings : FrontEndSettings {
    // The window's first size; the card table then asks for a portrait one.
    int Width = 1280;
    int Height = 720;
};

// The platform of the window front end: a resizable SDL window drawn in each
// frame, fonts through fontconfig, real time, sound through SDL2_mixer, and
// speech and printing through the desktop host.
struct WindowParts : DesktopParts {
    using Options = WindowSettings;
    using Screen = Platform::Sdl::SdlWindow;
    using Fonts = Platform::Sdl::SdlFonts;
    using Keyboard = Platform::Sdl::SdlKeyboard;

    // Throws Platform::Sdl::NoWindow when no window can be opened.
    static Screen MakeScreen(const Options& settings, Platform::Log& log);
    static Fonts MakeFonts(const Options&, Platform::TaskQueue& tasks) { return Fonts(tasks); }
};

using WindowPlatform = Platform::Shared::PlatformAssembly<WindowParts>;

}  // namespace SorrelDesktop::Desktop
