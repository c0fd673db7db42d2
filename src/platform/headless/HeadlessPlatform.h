#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <set>
#include <string>

#include "platform/Scene.h"
#include "platform/Services.h"
#include "platform/headless/FileSettings.h"
#include "platform/headless/FrameLoop.h"
#include "platform/headless/HeadlessAudio.h"
#include "platform/headless/HeadlessClock.h"
#include "platform/headless/HeadlessDisplay.h"
#include "platform/headless/HeadlessFonts.h"
#include "platform/headless/HeadlessKeyboard.h"
#include "platform/headless/PrintingHostActivity.h"
#include "platform/headless/StreamLog.h"
#include "platform/headless/WorkerQueue.h"
#include "platform/headless/ZipAssetStore.h"

namespace SorrelDesktop::Platform::Headless {

struct HeadlessOptions {
    ClockMode clock = ClockMode::Manual;
    bool touch = false;
    int width = 1280;
    int height = 720;
    std::filesystem::path dataDirectory;
    std::filesystem::path settingsFile;
    PrintingHostActivity::Answers host;
    std::optional<std::int64_t> tableSeed;
    // The built-in fonts there are, by resource name.
    std::set<std::string> fontResources;
};

// Every platform service without a window: host calls printed to `out`, the
// platform log to `log`, sound followed on the clock without playing it, and
// a scene run by the frame loop.
class HeadlessPlatform {
  public:
    HeadlessPlatform(const HeadlessOptions& options, std::ostream& out, std::ostream& log);
    HeadlessPlatform(const HeadlessPlatform&) = delete;
    HeadlessPlatform& operator=(const HeadlessPlatform&) = delete;

    StreamLog Log;
    HeadlessClock Clock;
    HeadlessScreen Screen;
    HeadlessApplication Application;
    FileSettings Settings;
    // Before the task queue, whose clip loads use it to the end.
    HeadlessAudio Audio;
    WorkerQueue Tasks;
    HeadlessFonts Fonts;
    ZipAssetStore Assets;
    PrintingHostActivity Host;
    HeadlessKeyboard Keyboard;
    Platform::Services Services;
    Platform::Scene Scene;
    FrameLoop Loop;
};

}  // namespace SorrelDesktop::Platform::Headless
