/*
 * Chooses the audio device once: the mixer if sound is wanted and opens, else the headless one.
 * Only AudioUnavailable leads to that fallback, with a warning in the log; other exceptions reach
 * the caller.
 */
#include "desktop/host/DesktopAudio.h"

#include <string>

#include "platform/headless/HeadlessAudio.h"
#include "platform/sdl/MixerAudio.h"

namespace SorrelDesktop::Desktop {

std::unique_ptr<Platform::AudioDevice> OpenDesktopAudio(bool sound, const Platform::Clock& clock,
                                                        Platform::Log& log) {
    if (sound) {
        try {
            return std::make_unique<Platform::Sdl::MixerAudio>();
        } catch (const Platform::Sdl::AudioUnavailable& error) {
            log.Warning(std::string("no sound, playing silently: ") + error.what());
        }
    }
    return std::make_unique<Platform::Headless::HeadlessAudio>(clock, false);
}

}  // namespace SorrelDesktop::Desktop
