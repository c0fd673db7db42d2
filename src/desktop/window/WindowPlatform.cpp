#include "desktop/window/WindowPlatform.h"

#include <string>
#include <utility>

#include "desktop/window/WindowIcon.h"
#include "platform/headless/HeadlessAudio.h"
#include "platform/sdl/MixerAudio.h"

namespace SorrelDesktop::Desktop {

namespace {

std::unique_ptr<Platform::AudioDevice> OpenAudio(bool sound, const Platform::Clock& clock,
                                                 Platform::Log& log) {
    if (sound) {
        try {
            return std::make_unique<Platform::Sdl::MixerAudio>();
        } catch (const Platform::Sdl::AudioUnavailable& error) {
            log.Warning(std::string("no sound, playing silently: ") + error.what());
        }
    }
    return std::make_unique<Platform::Headless::HeadlessAudio>(clock);
}

const char* Title(bool xiangqi) {
    return xiangqi ? "青梧 · 象棋" : "青梧 · 斗地主";
}

}  // namespace

WindowPlatform::WindowPlatform(WindowSettings settings, std::ostream& out, std::ostream& log)
    : Log(log),
      Clock(Platform::Headless::ClockMode::Real),
      Audio(OpenAudio(settings.Sound, Clock, Log)),
      Screen(Title(settings.Host.Xiangqi), settings.Width, settings.Height, Log),
      Application(false),
      Settings(settings.SettingsFile),
      Files(settings.DataDirectory),
      Fonts(Tasks),
      Assets(*Audio, Tasks),
      Voice(out, settings.Speech, std::move(settings.Espeak)),
      Host(Voice, Clock, std::move(settings.Host)),
      Engine{Clock, Screen,   Application, Settings,          Fonts, *Audio, Assets, Files, Tasks,
             Host,  Keyboard, Log,         settings.TableSeed},
      Scene(Engine),
      Loop(Scene, Clock, Tasks) {
    WindowIcon::Apply(Screen.Handle(), Log);
}

}  // namespace SorrelDesktop::Desktop
