/*
 * Hands its one mixer session to every channel and clip it makes and passes group volumes on to
 * it.
 */
#include "platform/sdl/MixerAudio.h"

#include <utility>

#include "platform/sdl/MixerAudioChannel.h"
#include "platform/sdl/MixerAudioClip.h"

namespace SorrelDesktop::Platform::Sdl {

std::unique_ptr<AudioChannel> MixerAudio::CreateChannel(Playback playback, SoundGroup group) {
    return std::make_unique<MixerAudioChannel>(session, playback == Playback::Loop, group);
}

void MixerAudio::SetVolume(SoundGroup group, int percent) {
    AudioDevice::SetVolume(group, percent);
    // The base class is set first and read back, so the mixer gets the value it kept, not the raw
    // argument.
    session->SetVolume(group, Volume(group));
}

std::shared_ptr<AudioClip> MixerAudio::CreateClip(std::string name, int channels, int rate,
                                                  std::vector<float> samples) {
    return std::make_shared<MixerAudioClip>(session, std::move(name), channels, rate, samples);
}

}  // namespace SorrelDesktop::Platform::Sdl
