/*
 * Reads a RIFF/WAVE file into float samples, accepting only uncompressed PCM in mono or stereo, 8
 * or 16 bits, at 8000 to 48000 Hz. It checks the header, walks the chunks noting the format and
 * where the data lies, and converts only afterwards, so the two chunks may come in either order.
 * Anything unfit throws XiangqiWaveError.
 */
#include "xiangqi/table/XiangqiWave.h"

#include <cstddef>
#include <string_view>

#include "base/Files.h"

namespace SorrelDesktop {

namespace {

const char* const kBadForm = "象棋音效格式无效";
const char* const kBadLength = "象棋音效长度无效";
const char* const kTruncated = "象棋音效不完整";
const char* const kNotPcm = "象棋音效不是PCM";
const char* const kBadParameters = "象棋音效参数无效";
const char* const kTwoDataChunks = "象棋音效重复内容";
const char* const kBadContent = "象棋音效内容无效";

// Little-endian: bytes 0x44 0xAC give 0xAC44, or 44100. Going through unsigned char keeps bytes
// from 0x80 up from turning negative. The caller must make sure that both bytes exist.
std::uint32_t U16(const std::string& bytes, std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8;
}

std::uint32_t U32(const std::string& bytes, std::size_t at) {
    return U16(bytes, at) | U16(bytes, at + 2) << 16;
}

std::string_view Tag(const std::string& bytes, std::size_t at) {
    return std::string_view(bytes).substr(at, 4);
}

}  // namespace

XiangqiWave XiangqiWave::Read(const std::string& path) {
    const std::string bytes = Files::ReadCapped(path, static_cast<std::size_t>(MaxBytes));
    const auto length = static_cast<std::int64_t>(bytes.size());
    if (length < MinBytes || length > MaxBytes || Tag(bytes, 0) != "RIFF") {
        throw XiangqiWaveError(kBadForm);
    }
    // The stored size leaves out the first 8 bytes, so a file of 1044 bytes must say 1036; cut-off
    // files and trailing extras both fail.
    if (U32(bytes, 4) != static_cast<std::uint32_t>(length - 8) || Tag(bytes, 8) != "WAVE") {
        throw XiangqiWaveError(kBadLength);
    }

    std::uint32_t channels = 0;
    std::uint32_t rate = 0;
    std::uint32_t bits = 0;
    bool format = false;
    bool data = false;
    std::size_t dataStart = 0;
    std::size_t dataLength = 0;
    std::int64_t position = 12;
    while (length - position >= 8) {
        const auto chunk = static_cast<std::size_t>(position);
        const std::string_view id = Tag(bytes, chunk);
        const std::uint32_t size = U32(bytes, chunk + 4);
        const std::size_t start = chunk + 8;
        // Added in 64 bits, so a huge size cannot wrap round and pass.
        if (static_cast<std::int64_t>(start) + size > length) {
            throw XiangqiWaveError(kTruncated);
        }
        if (id == "fmt ") {
            // At least 16 bytes, since the fields read below reach to offset 15.
            if (size < 16 || U16(bytes, start) != 1) {
                throw XiangqiWaveError(kNotPcm);
            }
            channels = U16(bytes, start + 2);
            rate = U32(bytes, start + 4);
            const std::uint32_t blockAlign = U16(bytes, start + 12);
            bits = U16(bytes, start + 14);
            if ((channels != 1 && channels != 2) || rate < 8000 || rate > 48000 ||
                (bits != 8 && bits != 16) || blockAlign != channels * bits / 8) {
                throw XiangqiWaveError(kBadParameters);
            }
            format = true;
        } else if (id == "data") {
            if (data) {
                throw XiangqiWaveError(kTwoDataChunks);
            }
            data = true;
            dataStart = start;
            dataLength = size;
        }
        // Chunks are padded to an even length: one of 5 bytes takes 8 + 5 + 1 = 14. A missing last
        // pad byte just ends the loop.
        position = static_cast<std::int64_t>(start) + size + (size % 2);
    }

    // `format` must be tested before the remainder, whose divisor is zero without a format chunk.
    // The data must hold whole frames, 4 bytes each for 16-bit stereo.
    if (!data || !format || dataLength == 0 || dataLength % (channels * bits / 8) != 0) {
        throw XiangqiWaveError(kBadContent);
    }

    XiangqiWave wave;
    wave.Channels = static_cast<std::int32_t>(channels);
    wave.Rate = static_cast<std::int32_t>(rate);
    const std::size_t sampleBytes = bits / 8;
    wave.Samples.reserve(dataLength / sampleBytes);
    for (std::size_t at = dataStart; at < dataStart + dataLength; at += sampleBytes) {
        // 8-bit samples are unsigned around 128, so 0 gives -1 and 128 gives 0; 16-bit ones are
        // signed, and -32768 gives -1.
        if (bits == 8) {
            const int value = static_cast<unsigned char>(bytes[at]);
            wave.Samples.push_back(static_cast<float>(value - 128) / 128.0f);
        } else {
            const auto value = static_cast<std::int16_t>(U16(bytes, at));
            wave.Samples.push_back(static_cast<float>(value) / 32768.0f);
        }
    }
    return wave;
}

}  // namespace SorrelDesktop
