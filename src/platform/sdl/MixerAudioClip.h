#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/AudioClip.h"
#include "platform/sdl/MixerSession.h"

struct Mix_Chunk;

namespace SorrelDesktop::Platform::Sdl {

// A clip converted once to the device's own sample format, rate and channel
// count, ready for the mixer. Its name, channels, rate and length stay those
// of the sound it was made from.
class MixerAudioClip : public AudioClip {
  public:
    // Throws std::invalid_argument unless the channel count (1 to 8) and the
    // rate are positive and the samples make whole frames.
    MixerAudioClip(std::shared_ptr<MixerSession> device, std::string clipName, int channelCount,
                   int frameRate, const std::vector<float>& interleaved);
    ~MixerAudioClip() override;
    MixerAudioClip(const MixerAudioClip&) = delete;
    MixerAudioClip& operator=(const MixerAudioClip&) = delete;

    const std::string& Name() const override { return name; }
    int Channels() const override { return channels; }
    int Rate() const override { return rate; }
    std::int64_t Frames() const override { return frames; }
    ClipData Data() const override {
        return chunk != nullptr ? ClipData::Loaded : ClipData::Unloaded;
    }
    bool LoadData() override { return chunk != nullptr; }
    // Stops the mixer channels playing it, then frees the samples.
    void UnloadData() override;

    // None once unloaded.
    Mix_Chunk* Chunk() const { return chunk; }

  private:
    std::shared_ptr<MixerSession> session;
    std::string name;
    int channels;
    int rate;
    std::int64_t frames = 0;
    std::vector<std::uint8_t> converted;
    Mix_Chunk* chunk = nullptr;
};

}  // namespace SorrelDesktop::Platform::Sdl
