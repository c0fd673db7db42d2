#pragma once

#include <memory>

#include "platform/AudioClip.h"

namespace SorrelDesktop::Platform {

// One voice of the mixer. It plays its own clip (once or looping, as it was
// created) and any number of overlapping one-shot clips.
class AudioChannel {
  public:
    virtual ~AudioChannel() = default;

    // Replaces the channel's clip; what it was playing stops.
    virtual void SetClip(std::shared_ptr<AudioClip> clip) = 0;
    virtual std::shared_ptr<AudioClip> Clip() const = 0;
    // Starts the channel's clip from its beginning; nothing without a clip.
    virtual void Play() = 0;
    // Plays `clip` once over whatever the channel is playing.
    virtual void PlayOneShot(std::shared_ptr<AudioClip> clip) = 0;
    // Silences the clip and every one-shot.
    virtual void Stop() = 0;
    // Whether the clip or a one-shot is still sounding.
    virtual bool IsPlaying() const = 0;
};

}  // namespace SorrelDesktop::Platform
