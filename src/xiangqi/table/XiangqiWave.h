#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace SorrelDesktop {

// A chess sound file the table cannot use; the message is the short reason
// the table logs.
class XiangqiWaveError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// One chess sound cue decoded from an uncompressed 8- or 16-bit PCM WAV file.
class XiangqiWave {
  public:
    static constexpr std::int64_t MinBytes = 44;
    static constexpr std::int64_t MaxBytes = 4000000;

    std::int32_t Channels = 0;
    std::int32_t Rate = 0;
    // Interleaved in file order, -1 to just under 1.
    std::vector<float> Samples;

    // Throws XiangqiWaveError for a file outside the accepted form and
    // FileError when the file cannot be opened or read.
    static XiangqiWave Read(const std::string& path);
};

}  // namespace SorrelDesktop
