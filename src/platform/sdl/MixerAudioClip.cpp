/*
 * Converts interleaved float samples to the device's format when the clip is made and wraps the
 * result in a mixer chunk. The constructor checks the input, converts in place and only then
 * creates the chunk, which points into the converted buffer. UnloadData undoes this for good, as
 * the clip does not keep the source samples.
 */
#include "platform/sdl/MixerAudioClip.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <cstring>
#include <limits>
#include <stdexcept>
#include <utility>

namespace SorrelDesktop::Platform::Sdl {

namespace {

constexpr int kMostChannels = 8;

}  // namespace

MixerAudioClip::MixerAudioClip(std::shared_ptr<MixerSession> device, std::string clipName,
                               int channelCount, int frameRate,
                               const std::vector<float>& interleaved)
    : session(std::move(device)),
      name(std::move(clipName)),
      channels(channelCount),
      rate(frameRate) {
    if (channels < 1 || channels > kMostChannels || rate < 1) {
        throw std::invalid_argument("audio clip needs 1 to 8 channels and a positive rate");
    }
    if (interleaved.size() % static_cast<std::size_t>(channels) != 0) {
        throw std::invalid_argument("audio clip samples do not make whole frames");
    }
    frames = static_cast<std::int64_t>(interleaved.size() / static_cast<std::size_t>(channels));
    const std::size_t bytes = interleaved.size() * sizeof(float);
    // SDL takes the length as an int; the limit of 268435455 bytes is 67108863 floats, about 760
    // seconds of stereo at 44100 Hz.
    if (bytes > static_cast<std::size_t>(std::numeric_limits<int>::max() / 8)) {
        throw std::invalid_argument("audio clip too long");
    }

    const MixerSession::Format& target = session->DeviceFormat();
    SDL_AudioCVT conversion;
    // The result is 1 when a conversion is needed, 0 when the formats already agree and negative
    // on error.
    const int needed =
        SDL_BuildAudioCVT(&conversion, AUDIO_F32SYS, static_cast<Uint8>(channels), rate,
                          target.Sample, static_cast<Uint8>(target.Channels), target.Rate);
    if (needed < 0) {
        throw std::invalid_argument(std::string("audio clip format: ") + SDL_GetError());
    }
    conversion.len = static_cast<int>(bytes);
    // SDL converts within the same buffer, which must hold len × len_mult bytes for the
    // intermediate steps.
    converted.resize(bytes * static_cast<std::size_t>(conversion.len_mult));
    if (bytes > 0) {
        std::memcpy(converted.data(), interleaved.data(), bytes);
    }
    if (needed == 1 && bytes > 0) {
        conversion.buf = converted.data();
        if (SDL_ConvertAudio(&conversion) != 0) {
            throw std::invalid_argument(std::string("audio clip conversion: ") + SDL_GetError());
        }
        converted.resize(static_cast<std::size_t>(conversion.len_cvt));
    } else {
        converted.resize(bytes);
    }
    // The mixer does not copy these bytes, so converted must not be resized or freed while the
    // chunk exists.
    chunk = Mix_QuickLoad_RAW(converted.data(), static_cast<Uint32>(converted.size()));
    if (chunk == nullptr) {
        throw std::invalid_argument(std::string("audio clip: ") + Mix_GetError());
    }
}

// Runs before the session member is released, so the device is still open when the chunk is freed.
MixerAudioClip::~MixerAudioClip() {
    UnloadData();
}

void MixerAudioClip::UnloadData() {
    if (chunk == nullptr) {
        return;
    }
    // Halts every mixer channel still playing the chunk before freeing it.
    Mix_FreeChunk(chunk);
    chunk = nullptr;
    converted.clear();
    converted.shrink_to_fit();
}

}  // namespace SorrelDesktop::Platform::Sdl
