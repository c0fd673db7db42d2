#pragma once

#include <memory>
#include <ostream>

#include "desktop/host/DesktopAudio.h"
#include "desktop/host/DesktopHost.h"
#include "desktop/host/HostPump.h"
#include "desktop/speech/HostVoice.h"
#include "platform/AudioDevice.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/Settings.h"
#include "platform/shared/PlatformAssembly.h"
#include "tables/Tables.h"

namespace SorrelDesktop::Desktop {

// What the terminal and the window front ends are started with: real time.
struct FrontEndSettings : Platform::Shared::PlatformOptions {
    FrontEndSettings() { clock = Platform::Shared::ClockMode::Real; }

    // Sound on the default audio device; false, or no device: silent, with
    // every sound still taking its time.
    bool Sound = true;
    SpeechChoice Speech = SpeechChoice::SpeechDispatcher;
    EspeakSettings Espeak;
    SpeechDispatcherSettings Dispatcher;
    DesktopHostSettings Host;
};

// The voice a speaking host owns, made before the host that speaks with it.
struct OwnVoice {
    HostVoice Voice;
};

// The desktop host with the voice it speaks through.
class SpeakingHost : private OwnVoice, public DesktopHost {
  public:
    SpeakingHost(const FrontEndSettings& frontEnd, std::ostream& out, const Platform::Clock& time,
                 Platform::Settings& store, Platform::AudioDevice& audio, Platform::Log& log)
        : OwnVoice{HostVoice(out, frontEnd.Speech, frontEnd.Espeak, frontEnd.Dispatcher)},
          DesktopHost(Voice, time, store, audio, log, WithClock(frontEnd)) {}

  private:
    static DesktopHostSettings WithClock(const FrontEndSettings& frontEnd) {
        DesktopHostSettings host = frontEnd.Host;
        host.VirtualTime = frontEnd.clock == Platform::Shared::ClockMode::Manual;
        return host;
    }
};

// What the terminal and the window front ends run the tables with alike:
// sound on the default device and the desktop host (PlatformAssembly).
struct DesktopParts {
    using Audio = std::unique_ptr<Platform::AudioDevice>;
    using Host = SpeakingHost;

    static Audio MakeAudio(const FrontEndSettings& settings, const Platform::Clock& clock,
                           Platform::Log& log) {
        return OpenDesktopAudio(settings.Sound, clock, log);
    }
    static SpeakingHost MakeHost(const FrontEndSettings& settings, std::ostream& out,
                                 const Platform::Clock& clock, Platform::Settings& store,
                                 Platform::AudioDevice& audio, Platform::Log& log) {
        return SpeakingHost(settings, out, clock, store, audio, log);
    }
};

// Starts the host's work of each frame, ahead of the tables, and then the
// table the host asked for: what the terminal and the window begin with.
template <typename FrontEndPlatform>
void StartTables(FrontEndPlatform& platform) {
    platform.Scene.CreateObject(HostPump::ObjectName).template Add<HostPump>([&platform] {
        platform.Host.Frame(platform.Scene);
    });
    platform.Loop.Start([&platform] { Tables::Boot(platform.Scene); });
}

}  // namespace SorrelDesktop::Desktop
