#pragma once

#include "desktop/host/DesktopParts.h"
#include "platform/Log.h"
#include "platform/Tasks.h"
#include "platform/headless/HeadlessDisplay.h"
#include "platform/headless/HeadlessFonts.h"
#include "platform/headless/HeadlessKeyboard.h"
#include "platform/shared/PlatformAssembly.h"

namespace SorrelDesktop::Desktop {

using TerminalSettings = FrontEndSettings;

// The platform of the terminal front end: real time, sound through
// SDL2_mixer, speech and printing through the desktop host, and nothing
// drawn. The key state is never set: a terminal reports no key as held.
struct TerminalParts : DesktopParts {
    using Options = TerminalSettings;
    using Screen = Platform::Headless::HeadlessScreen;
    using Fonts = Platform::Headless::HeadlessFonts;
    using Keyboard = Platform::Headless::HeadlessKeyboard;

    // The nominal screen: pointer lines and layouts need one, though nothing is drawn.
    static Screen MakeScreen(const Options&, Platform::Log&) { return Screen(1280, 720); }
    static Fonts MakeFonts(const Options&, Platform::TaskQueue& tasks);
};

using TerminalPlatform = Platform::Shared::PlatformAssembly<TerminalParts>;

}  // namespace SorrelDesktop::Desktop
