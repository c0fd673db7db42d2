#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/AudioClip.h"

namespace SorrelDesktop::Platform::Headless {

// A clip held as interleaved float samples; its length is the real length of
// the sound, which the headless channels play out on the clock.
class HeadlessAudioClip : public AudioClip {
  public:
    // Throws std::invalid_argument unless the channel count and the rate are
    // positive and the samples make whole frames.
    HeadlessAudioClip(std::string clipName, int channelCount, int frameRate,
                      std::vector<float> interleaved);

    const std::string& Name() const override { return name; }
    int Channels() const override { return channels; }
    int Rate() const override { return rate; }
    std::int64_t Frames() const override { return frames; }
    ClipData Data() const override { return data; }
    bool LoadData() override { return data == ClipData::Loaded; }
    void UnloadData() override;

    const std::vector<float>& Samples() const { return samples; }

  private:
    std::string name;
    int channels;
    int rate;
    std::int64_t frames;
    std::vector<float> samples;
    ClipData data = ClipData::Loaded;
};

}  // namespace SorrelDesktop::Platform::Headless
