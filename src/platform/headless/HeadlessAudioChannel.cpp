/*
 * Works out from the clock whether a channel would still be sounding. Nothing runs in the
 * background: starting a clip stores its start time, and IsPlaying compares that with the clip's
 * duration when asked.
 */
#include "platform/headless/HeadlessAudioChannel.h"

#include <algorithm>
#include <utility>

namespace SorrelDesktop::Platform::Headless {

HeadlessAudioChannel::HeadlessAudioChannel(const Clock& time, bool looping)
    : clock(time), loop(looping) {}

void HeadlessAudioChannel::SetClip(std::shared_ptr<AudioClip> newClip) {
    clip = std::move(newClip);
    started = false;
}

void HeadlessAudioChannel::Play() {
    // Without a clip this leaves the channel stopped, so started implies a non-null clip and
    // Sounds can dereference it.
    started = clip != nullptr;
    startedAt = clock.RealtimeSinceStartup();
}

void HeadlessAudioChannel::PlayOneShot(std::shared_ptr<AudioClip> shot) {
    if (!shot) {
        return;
    }
    const double now = clock.RealtimeSinceStartup();
    // Finished shots are dropped only here and in Stop, which keeps the list from growing with
    // each shot.
    std::erase_if(oneShots, [this](const Sounding& sound) { return !Sounds(sound, false); });
    oneShots.push_back({std::move(shot), now});
}

void HeadlessAudioChannel::Stop() {
    started = false;
    oneShots.clear();
}

bool HeadlessAudioChannel::IsPlaying() const {
    if (started && Sounds({clip, startedAt}, loop)) {
        return true;
    }
    return std::any_of(oneShots.begin(), oneShots.end(),
                       [this](const Sounding& sound) { return Sounds(sound, false); });
}

bool HeadlessAudioChannel::Sounds(const Sounding& sound, bool looping) const {
    if (sound.Clip->Data() != ClipData::Loaded || sound.Clip->Frames() <= 0) {
        return false;
    }
    // A clip of 2 seconds started at 10 sounds at 11.9 but not at 12.
    return looping || clock.RealtimeSinceStartup() < sound.Start + sound.Clip->Duration();
}

}  // namespace SorrelDesktop::Platform::Headless
