/*
 * Opens the audio device and hands out mixer channels as voices. Play picks a free channel, stamps
 * it with a new serial and returns both as a voice; Sounding and Halt compare that serial with the
 * channel's latest one, so an old voice cannot touch a newer sound. owners and groups hold one
 * entry per mixer channel and grow together with the mixer.
 */
#include "platform/sdl/MixerSession.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <alsa/asoundlib.h>

#include <string>

namespace SorrelDesktop::Platform::Sdl {

namespace {

constexpr int kFirstChannels = 16;
// Sounds beyond this many at once are dropped.
constexpr int kMostChannels = 256;
constexpr int kRate = 44100;
constexpr int kChunkFrames = 1024;

// ALSA writes its reasons to standard error, over the terminal the table is
// played at; SDL's own error says whether the device opened.
void QuietAlsa(const char* /*file*/, int /*line*/, const char* /*function*/, int /*error*/,
               const char* /*format*/, ...) {}

}  // namespace

MixerSession::MixerSession() {
    // The program handles its own signals; SDL would turn SIGINT into an event.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    snd_lib_error_set_handler(QuietAlsa);
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        throw AudioUnavailable(std::string("SDL audio: ") + SDL_GetError());
    }
    if (Mix_OpenAudio(kRate, MIX_DEFAULT_FORMAT, 2, kChunkFrames) != 0) {
        // Copied first, because shutting down the subsystem could change the error text.
        const std::string reason = Mix_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        throw AudioUnavailable("SDL_mixer: " + reason);
    }
    Uint16 sample = 0;
    // The device may open with another rate or channel count than asked for, so clips are
    // converted to what it reports.
    Mix_QuerySpec(&format.Rate, &sample, &format.Channels);
    format.Sample = sample;
    owners.assign(static_cast<std::size_t>(Mix_AllocateChannels(kFirstChannels)), 0);
    groups.assign(owners.size(), SoundGroup::Effects);
}

MixerSession::~MixerSession() {
    Mix_HaltChannel(-1);
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// Reuses the first silent channel, else doubles the pool: 16 busy channels become 32 and channel
// 16 is returned. At 256, or when the mixer adds none, the result is -1.
int MixerSession::FreeChannel() {
    const int count = static_cast<int>(owners.size());
    for (int channel = 0; channel < count; ++channel) {
        if (Mix_Playing(channel) == 0) {
            return channel;
        }
    }
    if (count >= kMostChannels) {
        return -1;
    }
    owners.resize(static_cast<std::size_t>(Mix_AllocateChannels(count * 2)), 0);
    groups.resize(owners.size(), SoundGroup::Effects);
    return static_cast<int>(owners.size()) > count ? count : -1;
}

int MixerSession::MixerVolume(SoundGroup group) const {
    // Multiplied before dividing, since the integer quotient alone would be 0 below full volume;
    // half of full gives 64 of the mixer's 128.
    return volumes[static_cast<std::size_t>(group)] * MIX_MAX_VOLUME / AudioDevice::FullVolume;
}

MixerSession::Voice MixerSession::Play(Mix_Chunk* chunk, bool loop, SoundGroup group) {
    const int channel = chunk != nullptr ? FreeChannel() : -1;
    if (channel < 0) {
        return {};
    }
    // Panning stays at its default: centred.
    Mix_Volume(channel, MixerVolume(group));
    if (Mix_PlayChannel(channel, chunk, loop ? -1 : 0) < 0) {
        return {};
    }
    // Serials start at 1, so the 0 of a channel never used matches no voice that was started.
    owners[static_cast<std::size_t>(channel)] = ++serial;
    groups[static_cast<std::size_t>(channel)] = group;
    return {channel, serial};
}

void MixerSession::SetVolume(SoundGroup group, int percent) {
    volumes[static_cast<std::size_t>(group)] = percent;
    for (std::size_t channel = 0; channel < groups.size(); ++channel) {
        if (groups[channel] == group) {
            Mix_Volume(static_cast<int>(channel), MixerVolume(group));
        }
    }
}

bool MixerSession::Sounding(const Voice& voice) const {
    return voice.Channel >= 0 && owners[static_cast<std::size_t>(voice.Channel)] == voice.Serial &&
           Mix_Playing(voice.Channel) != 0;
}

void MixerSession::Halt(const Voice& voice) {
    if (Sounding(voice)) {
        Mix_HaltChannel(voice.Channel);
    }
}

}  // namespace SorrelDesktop::Platform::Sdl
