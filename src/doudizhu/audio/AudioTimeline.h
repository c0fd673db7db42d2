#pragma once

#include <deque>
#include <functional>
#include <vector>

#include "doudizhu/audio/AudioCue.h"

namespace SorrelDesktop {

// Plays cue sequences strictly one cue after another: a cue starts only once
// everything started before it is silent and its clips can be played.
class AudioTimeline {
  public:
    using Start = std::function<void(const AudioCue&)>;
    using Playing = std::function<bool()>;
    using Available = std::function<bool(const AudioCue&)>;

    // `startCue` starts a cue's voice and effect; `sounding` tells whether
    // anything started earlier still sounds; without `canStart` every cue can
    // be started.
    AudioTimeline(Start startCue, Playing sounding, Available canStart = nullptr);

    bool Busy() const;
    void Enqueue(const std::vector<AudioCue>& cues);
    void Tick();
    // Drops the queued cues; what already sounds plays on.
    void Clear();

  private:
    std::deque<AudioCue> pending;
    const Start start;
    const Playing playing;
    const Available available;
};

}  // namespace SorrelDesktop
