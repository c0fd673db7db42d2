#pragma once

#include <memory>
#include <vector>

#include "platform/AudioChannel.h"
#include "platform/AudioDevice.h"
#include "platform/sdl/MixerSession.h"

namespace SorrelDesktop::Platform::Sdl {

// One channel of the tables, made of mixer channels: one for its own clip
// and one for each one-shot still sounding.
class MixerAudioChannel : public AudioChannel {
  public:
    MixerAudioChannel(std::shared_ptr<MixerSession> device, bool looping, SoundGroup sounds);
    ~MixerAudioChannel() override;
    MixerAudioChannel(const MixerAudioChannel&) = delete;
    MixerAudioChannel& operator=(const MixerAudioChannel&) = delete;

    void SetClip(std::shared_ptr<AudioClip> clip) override;
    std::shared_ptr<AudioClip> Clip() const override { return clip; }
    void Play() override;
    void PlayOneShot(std::shared_ptr<AudioClip> clip) override;
    void Stop() override;
    bool IsPlaying() const override;

  private:
    struct Sound {
        // Kept so that the samples stay while the mixer reads them.
        std::shared_ptr<AudioClip> Clip;
        MixerSession::Voice Voice;
    };

    MixerSession::Voice Start(const std::shared_ptr<AudioClip>& sound, bool loop);

    std::shared_ptr<MixerSession> session;
    const bool loop;
    const SoundGroup group;
    std::shared_ptr<AudioClip> clip;
    MixerSession::Voice own;
    std::vector<Sound> oneShots;
};

}  // namespace SorrelDesktop::Platform::Sdl
