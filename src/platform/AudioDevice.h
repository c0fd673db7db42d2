#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "platform/AudioChannel.h"
#include "platform/AudioClip.h"

namespace SorrelDesktop::Platform {

enum class Playback { Once, Loop };
// What a channel's sounds are, each kind with a volume of its own.
enum class SoundGroup { Voices, Effects, Music };

// The sound output: channels are two-dimensional and silent until played,
// each at the volume of its group.
class AudioDevice {
  public:
    static constexpr int FullVolume = 100;

    virtual ~AudioDevice() = default;

    virtual std::unique_ptr<AudioChannel> CreateChannel(Playback playback, SoundGroup group) = 0;
    // A clip from interleaved samples in -1..1, loaded at once; callable from
    // background tasks. Throws std::invalid_argument unless there are 1 or
    // more channels, a positive rate and whole frames.
    virtual std::shared_ptr<AudioClip> CreateClip(std::string name, int channels, int rate,
                                                  std::vector<float> samples) = 0;
    // Whether anyone hears what plays here; a silent stand-in answers false,
    // so that what the sounds would tell is said in words instead.
    virtual bool Heard() const = 0;

    // The volume of a group's sounds, 0 (silent) to 100, for those sounding
    // and those to come; outside values are taken as the nearest end.
    virtual void SetVolume(SoundGroup group, int percent) {
        volumes[static_cast<std::size_t>(group)] = std::clamp(percent, 0, FullVolume);
    }
    int Volume(SoundGroup group) const { return volumes[static_cast<std::size_t>(group)]; }

  private:
    std::array<int, 3> volumes{FullVolume, FullVolume, FullVolume};
};

}  // namespace SorrelDesktop::Platform
