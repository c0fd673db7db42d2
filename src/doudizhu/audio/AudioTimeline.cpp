/*
 * Queues cues and starts the front one when nothing sounds and its clips are available; Enqueue
 * tries at once, and later starts need repeated calls to Tick.
 */
#include "doudizhu/audio/AudioTimeline.h"

#include <utility>

namespace SorrelDesktop {

AudioTimeline::AudioTimeline(Start startCue, Playing sounding, Available canStart)
    : start(std::move(startCue)),
      playing(std::move(sounding)),
      available(canStart ? std::move(canStart) : [](const AudioCue&) { return true; }) {}

bool AudioTimeline::Busy() const {
    return !pending.empty() || playing();
}

void AudioTimeline::Enqueue(const std::vector<AudioCue>& cues) {
    pending.insert(pending.end(), cues.begin(), cues.end());
    Tick();
}

// Starts at most one cue. It is taken off the queue before the callback runs.
void AudioTimeline::Tick() {
    if (playing() || pending.empty() || !available(pending.front())) {
        return;
    }
    const AudioCue cue = std::move(pending.front());
    pending.pop_front();
    start(cue);
}

void AudioTimeline::Clear() {
    pending.clear();
}

}  // namespace SorrelDesktop
