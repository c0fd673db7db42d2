#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/AudioDevice.h"
#include "platform/Clock.h"

namespace SorrelDesktop::Platform::Headless {

// Sound output without sound: channels follow the clips' real durations on
// the given clock (a virtual one in tests and pipes).
class HeadlessAudio : public AudioDevice {
  public:
    explicit HeadlessAudio(const Clock& time) : clock(time) {}

    std::unique_ptr<AudioChannel> CreateChannel(Playback playback) override;
    std::shared_ptr<AudioClip> CreateClip(std::string name, int channels, int rate,
                                          std::vector<float> samples) override;

  private:
    const Clock& clock;
};

}  // namespace SorrelDesktop::Platform::Headless
