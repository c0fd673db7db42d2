#include "desktop/window/WindowPlatform.h"

#include <string>
#include <utility>

#include "desktop/DesktopAudio.h"
#include "desktop/window/WindowIcon.h"

namespace SorrelDesktop::Desktop {

namespace {

const char* Title(bool xiangqi) {
    return xiangqi ? "青梧 · 象棋" : "青梧 · 斗地主";
}

}  // namespace

WindowPlatform::WindowPlatform(WindowSettings settings, std::ostream& out, std::ostream& log)
    : Log(log),
      Clock(Platform::Shared::ClockMode::Real),
      Audio(OpenDesktopAudio(settings.Sound, Clock, Log)),
      Screen(Title(settings.Host.Xiangqi), settings.Width, settings.Height, Log),
      Application(false),
      Settings(settings.SettingsFile, Log),
      Fonts(Tasks),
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
      Loop(Scene, Clock, Tasks) {
    WindowIcon::Apply(Screen.Handle(), Log);
}

}  // namespace SorrelDesktop::Desktop
