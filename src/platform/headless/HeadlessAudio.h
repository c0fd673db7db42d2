#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/AudioDevice.h"
#include "platform/Clock.h"

namespace SorrelDesktop::Platform::Headless {

// Sound output without sound: channels follow the clips' real durations on
// the given clock (a virtual one in tests and pipes). `heard` says whether it
// stands for a device someone listens to (the pipe's far end) or for silence.
class HeadlessAudio : public AudioDevice {
  public:
    explicit HeadlessAudio(const Clock& time, bool heard = true) : clock(time), audible(heard) {}

    std::unique_ptr<AudioChannel> CreateChannel(Playback playback, SoundGroup group) override;
    std::shared_ptr<AudioClip> CreateClip(std::string name, int channels, int rate,
                                          std::vector<float> samples) override;
    bool Heard() const override { return audible; }

  private:
    const Clock& clock;
    const bool audible;
};

}  // namespace SorrelDesktop::Platform::Headless
