/*
 * Remembers the track last requested and applies silence from BeginResult until a Tick finds the
 * jingle over or cancelled.
 */
#include "doudizhu/audio/ResultMusicGate.h"

#include <utility>

namespace SorrelDesktop {

ResultMusicGate::ResultMusicGate(std::function<void(const std::string&)> applyTrack,
                                 std::function<bool()> jinglePlaying)
    : apply(std::move(applyTrack)), resultPlaying(std::move(jinglePlaying)) {}

// During a jingle the track is only stored; Tick applies it later.
void ResultMusicGate::Request(const std::string& track) {
    requested = track;
    if (waiting) {
        apply("");
        return;
    }
    restorePending = false;
    apply(track);
}

void ResultMusicGate::BeginResult() {
    waiting = true;
    restorePending = false;
    apply("");
}

// Only marks the music for return, and does nothing when no jingle is being waited for.
void ResultMusicGate::CancelResult() {
    if (waiting) {
        waiting = false;
        restorePending = true;
    }
}

void ResultMusicGate::Tick() {
    if (restorePending || (waiting && !resultPlaying())) {
        waiting = false;
        restorePending = false;
        apply(requested);
    }
}

}  // namespace SorrelDesktop
