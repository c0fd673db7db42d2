#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/AudioDevice.h"
#include "platform/sdl/MixerSession.h"

namespace SorrelDesktop::Platform::Sdl {

// Sound on the default audio device through SDL2_mixer.
class MixerAudio : public AudioDevice {
  public:
    // Opens the device; throws AudioUnavailable when there is none.
    MixerAudio() : session(std::make_shared<MixerSession>()) {}

    std::unique_ptr<AudioChannel> CreateChannel(Playback playback, SoundGroup group) override;
    std::shared_ptr<AudioClip> CreateClip(std::string name, int channels, int rate,
                                          std::vector<float> samples) override;
    bool Heard() const override { return true; }
    void SetVolume(SoundGroup group, int percent) override;

  private:
    std::shared_ptr<MixerSession> session;
};

}  // namespace SorrelDesktop::Platform::Sdl
