#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/AudioChannel.h"
#include "platform/AudioClip.h"

namespace SorrelDesktop::Platform {

enum class Playback { Once, Loop };

// The sound output: channels are two-dimensional, at full volume and silent
// until played.
class AudioDevice {
  public:
    virtual ~AudioDevice() = default;

    virtual std::unique_ptr<AudioChannel> CreateChannel(Playback playback) = 0;
    // A clip from interleaved samples in -1..1, loaded at once; callable from
    // background tasks. Throws std::invalid_argument unless there are 1 or
    // more channels, a positive rate and whole frames.
    virtual std::shared_ptr<AudioClip> CreateClip(std::string name, int channels, int rate,
                                                  std::vector<float> samples) = 0;
    // Whether anyone hears what plays here; a silent stand-in answers false,
    // so that what the sounds would tell is said in words instead.
    virtual bool Heard() const = 0;
};

}  // namespace SorrelDesktop::Platform
