#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <set>
#include <string>

#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/Settings.h"
#include "platform/Tasks.h"
#include "platform/headless/HeadlessAudio.h"
#include "platform/headless/HeadlessDisplay.h"
#include "platform/headless/HeadlessFonts.h"
#include "platform/headless/HeadlessKeyboard.h"
#include "platform/headless/PrintingHostActivity.h"
#include "platform/shared/PlatformAssembly.h"

namespace SorrelDesktop::Platform::Headless {

struct HeadlessOptions : Shared::PlatformOptions {
    int width = 1280;
    int height = 720;
    PrintingHostActivity::Answers host;
    // The built-in fonts there are, by resource name.
    std::set<std::string> fontResources;
};

// Every platform service without a window: host calls printed to `out`, the
// platform log to `log`, sound followed on the clock without playing it, and
// a scene run by the frame loop.
struct HeadlessParts {
    using Options = HeadlessOptions;
    using Audio = HeadlessAudio;
    using Screen = HeadlessScreen;
    using Fonts = HeadlessFonts;
    using Host = PrintingHostActivity;
    using Keyboard = HeadlessKeyboard;

    static HeadlessAudio MakeAudio(const Options&, const Clock& clock, Log&) {
        return HeadlessAudio(clock);
    }
    static HeadlessScreen MakeScreen(const Options& options, Log&) {
        return HeadlessScreen(options.width, options.height);
    }
    static HeadlessFonts MakeFonts(const Options& options, TaskQueue& tasks) {
        return HeadlessFonts(tasks, options.fontResources);
    }
    static PrintingHostActivity MakeHost(const Options& options, std::ostream& out, const Clock&,
                                         Platform::Settings&, AudioDevice&, Log&) {
        return PrintingHostActivity(out, options.host);
    }
};

using HeadlessPlatform = Shared::PlatformAssembly<HeadlessParts>;

}  // namespace SorrelDesktop::Platform::Headless
