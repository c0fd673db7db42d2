/*
 * Plays a channel's own clip and its one-shots as voices of the shared mixer session. Start turns
 * a clip into a voice, and every later stop or query goes through that voice, so a mixer channel
 * since given to another sound is left alone. An empty voice stands for silence and can be halted
 * without effect.
 */
#include "platform/sdl/MixerAudioChannel.h"

#include <algorithm>
#include <utility>

#include "platform/sdl/MixerAudioClip.h"

namespace SorrelDesktop::Platform::Sdl {

MixerAudioChannel::MixerAudioChannel(std::shared_ptr<MixerSession> device, bool looping,
                                     SoundGroup sounds)
    : session(std::move(device)), loop(looping), group(sounds) {}

MixerAudioChannel::~MixerAudioChannel() {
    Stop();
}

MixerSession::Voice MixerAudioChannel::Start(const std::shared_ptr<AudioClip>& sound, bool repeat) {
    // Clips of other devices, or unloaded ones, have nothing the mixer can play.
    const auto* mixed = dynamic_cast<const MixerAudioClip*>(sound.get());
    if (mixed == nullptr || mixed->Chunk() == nullptr) {
        return {};
    }
    return session->Play(mixed->Chunk(), repeat, group);
}

void MixerAudioChannel::SetClip(std::shared_ptr<AudioClip> newClip) {
    // Halted while the old clip is still held; the new one stays silent until Play.
    session->Halt(own);
    own = {};
    clip = std::move(newClip);
}

void MixerAudioChannel::Play() {
    session->Halt(own);
    own = clip ? Start(clip, loop) : MixerSession::Voice{};
}

void MixerAudioChannel::PlayOneShot(std::shared_ptr<AudioClip> shot) {
    if (!shot) {
        return;
    }
    // One-shots that have ended are dropped here, which releases their clips, so the list does not
    // grow with each shot.
    std::erase_if(oneShots, [this](const Sound& sound) { return !session->Sounding(sound.Voice); });
    const MixerSession::Voice voice = Start(shot, false);
    // A shot that could not start is not kept.
    if (voice.Channel >= 0) {
        oneShots.push_back({std::move(shot), voice});
    }
}

void MixerAudioChannel::Stop() {
    session->Halt(own);
    own = {};
    for (const Sound& sound : oneShots) {
        session->Halt(sound.Voice);
    }
    oneShots.clear();
}

bool MixerAudioChannel::IsPlaying() const {
    return session->Sounding(own) ||
           std::any_of(oneShots.begin(), oneShots.end(),
                       [this](const Sound& sound) { return session->Sounding(sound.Voice); });
}

}  // namespace SorrelDesktop::Platform::Sdl
