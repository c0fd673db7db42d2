/*
 * Makes the channels and clips of a device without sound; the channels time their playback on the
 * device's clock.
 */
#include "platform/headless/HeadlessAudio.h"

#include <utility>

#include "platform/headless/HeadlessAudioChannel.h"
#include "platform/headless/HeadlessAudioClip.h"

namespace SorrelDesktop::Platform::Headless {

// The sound group has no effect here. The channel keeps a reference to the clock, which must
// outlive it.
std::unique_ptr<AudioChannel> HeadlessAudio::CreateChannel(Playback playback, SoundGroup) {
    return std::make_unique<HeadlessAudioChannel>(clock, playback == Playback::Loop);
}

std::shared_ptr<AudioClip> HeadlessAudio::CreateClip(std::string name, int channels, int rate,
                                                     std::vector<float> samples) {
    return std::make_shared<HeadlessAudioClip>(std::move(name), channels, rate, std::move(samples));
}

}  // namespace SorrelDesktop::Platform::Headless
