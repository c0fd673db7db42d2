#include "desktop/terminal/TerminalPlatform.h"

#include <utility>

#include "desktop/DesktopAudio.h"
#include "tablekit/TableFont.h"

namespace SorrelDesktop::Desktop {

namespace {

// The nominal screen: pointer lines and layouts need one, though nothing is drawn.
constexpr int kScreenWidth = 1280;
constexpr int kScreenHeight = 720;

}  // namespace

TerminalPlatform::TerminalPlatform(TerminalSettings settings, std::ostream& out, std::ostream& log)
    : Log(log),
      Clock(Platform::Shared::ClockMode::Real),
      Audio(OpenDesktopAudio(settings.Sound, Clock, Log)),
      Screen(kScreenWidth, kScreenHeight),
      Application(false),
      Settings(settings.SettingsFile, Log),
      Fonts(Tasks, {kTableFont}),
      Assets(*Audio, Tasks),
      Voice(out, settings.Speech, std::move(settings.Espeak)),
      Host(Voice, Clock, Settings, std::move(settings.Host)),
      Services{.Clock = Clock,
               .Screen = Screen,
               .Application = Application,
               .Settings = Settings,
               .Fonts = Fonts,
               .Audio = *Audio,
               .Assets = Assets,
               .DataDirectory = settings.DataDirectory,
               .Tasks = Tasks,
               .Host = Host,
               .Keyboard = Keyboard,
               .Log = Log,
               .TableSeed = settings.TableSeed},
      Scene(Services),
      Loop(Scene, Clock, Tasks) {}

}  // namespace SorrelDesktop::Desktop
