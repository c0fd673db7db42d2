/*
 * Checks and stores a clip's samples, and releases them on request.
 */
#include "platform/headless/HeadlessAudioClip.h"

#include <stdexcept>
#include <utility>

namespace SorrelDesktop::Platform::Headless {

HeadlessAudioClip::HeadlessAudioClip(std::string clipName, int channelCount, int frameRate,
                                     std::vector<float> interleaved)
    : name(std::move(clipName)),
      channels(channelCount),
      rate(frameRate),
      frames(0),
      samples(std::move(interleaved)) {
    if (channels < 1 || rate < 1) {
        throw std::invalid_argument("audio clip needs a channel and a positive rate");
    }
    // The channel count was checked first, so this never divides by zero. With two channels, 5
    // samples are refused and 6 make 3 frames.
    if (samples.size() % static_cast<std::size_t>(channels) != 0) {
        throw std::invalid_argument("audio clip samples do not make whole frames");
    }
    frames = static_cast<std::int64_t>(samples.size() / static_cast<std::size_t>(channels));
}

// The frame count stays, but LoadData reports false from now on and channels stop counting the
// clip as sounding, even a looping one.
void HeadlessAudioClip::UnloadData() {
    samples.clear();
    samples.shrink_to_fit();
    data = ClipData::Unloaded;
}

}  // namespace SorrelDesktop::Platform::Headless
