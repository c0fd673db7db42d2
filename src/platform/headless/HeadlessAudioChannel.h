#pragma once

#include <memory>
#include <vector>

#include "platform/AudioChannel.h"
#include "platform/Clock.h"

namespace SorrelDesktop::Platform::Headless {

// A channel that makes no sound but stays playing for each clip's real
// duration on the clock, so waits for audio behave as with a sound card.
class HeadlessAudioChannel : public AudioChannel {
  public:
    HeadlessAudioChannel(const Clock& time, bool looping);

    void SetClip(std::shared_ptr<AudioClip> clip) override;
    std::shared_ptr<AudioClip> Clip() const override { return clip; }
    void Play() override;
    void PlayOneShot(std::shared_ptr<AudioClip> clip) override;
    void Stop() override;
    bool IsPlaying() const override;

  private:
    struct Sounding {
        std::shared_ptr<AudioClip> Clip;
        double Start;
    };

    bool Sounds(const Sounding& sound, bool looping) const;

    const Clock& clock;
    const bool loop;
    std::shared_ptr<AudioClip> clip;
    bool started = false;
    double startedAt = 0;
    std::vector<Sounding> oneShots;
};

}  // namespace SorrelDesktop::Platform::Headless
