#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace SorrelDesktop::Platform::Shared {

struct WaveSound {
    int Channels = 0;
    int Rate = 0;
    // Interleaved, in -1..1.
    std::vector<float> Samples;
};

// Decodes 8- and 16-bit PCM RIFF WAVE data, the form the audio archive's
// clips take.
class WaveDecoder {
  public:
    // None for anything that is not such a file or is cut short.
    static std::optional<WaveSound> Decode(std::span<const std::uint8_t> bytes);
};

}  // namespace SorrelDesktop::Platform::Shared
