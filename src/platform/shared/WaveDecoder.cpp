/*
 * Turns the bytes of a WAVE file into float samples. Decode walks the chunks once, noting the
 * format and where the sample data lies, and converts only after the walk, so the two chunks may
 * come in either order. A failed check gives none, not a partial sound.
 */
#include "platform/shared/WaveDecoder.h"

#include <cstring>
#include <string_view>

namespace SorrelDesktop::Platform::Shared {

namespace {

constexpr std::size_t HeaderSize = 12;
constexpr std::size_t ChunkHeaderSize = 8;
constexpr std::uint16_t Pcm = 1;
constexpr int MaxChannels = 8;
constexpr std::uint32_t MinRate = 1000;
constexpr std::uint32_t MaxRate = 192000;

// Little-endian, as RIFF stores its numbers. The readers here do no range checks; the caller must
// have made sure the bytes exist.
std::uint16_t U16(std::span<const std::uint8_t> bytes, std::size_t at) {
    return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

std::uint32_t U32(std::span<const std::uint8_t> bytes, std::size_t at) {
    return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
           static_cast<std::uint32_t>(bytes[at + 2]) << 16 |
           static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

bool Tag(std::span<const std::uint8_t> bytes, std::size_t at, std::string_view tag) {
    return std::memcmp(bytes.data() + at, tag.data(), 4) == 0;
}

}  // namespace

std::optional<WaveSound> WaveDecoder::Decode(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < HeaderSize || !Tag(bytes, 0, "RIFF") || !Tag(bytes, 8, "WAVE")) {
        return std::nullopt;
    }
    std::optional<std::span<const std::uint8_t>> data;
    int channels = 0;
    std::uint32_t rate = 0;
    int bits = 0;
    // `at` never exceeds the size here, because the break below leaves first; otherwise the
    // unsigned subtraction would wrap. Fewer than eight bytes left over at the end are ignored.
    for (std::size_t at = HeaderSize; bytes.size() - at >= ChunkHeaderSize;) {
        const std::size_t size = U32(bytes, at + 4);
        const std::size_t body = at + ChunkHeaderSize;
        if (size > bytes.size() - body) {
            return std::nullopt;
        }
        if (Tag(bytes, at, "fmt ")) {
            if (size < 16 || U16(bytes, body) != Pcm) {
                return std::nullopt;
            }
            channels = U16(bytes, body + 2);
            rate = U32(bytes, body + 4);
            bits = U16(bytes, body + 14);
            // Bytes per frame across all channels: 16-bit stereo must state 2 * 16 / 8 = 4.
            const int blockAlign = U16(bytes, body + 12);
            if (channels < 1 || channels > MaxChannels || rate < MinRate || rate > MaxRate ||
                (bits != 8 && bits != 16) || blockAlign != channels * bits / 8) {
                return std::nullopt;
            }
        } else if (Tag(bytes, at, "data")) {
            if (data) {
                return std::nullopt;
            }
            data = bytes.subspan(body, size);
        }
        // Chunks are padded to an even length, so a body of 5 bytes takes up 6. If the last pad
        // byte is absent, `at` lands one past the end and the walk stops with what it has.
        at = body + size + (size % 2);
        if (at > bytes.size()) {
            break;
        }
    }
    // Zero channels means no format chunk was seen. This is tested before the remainder, which
    // would otherwise divide by zero. The data must hold whole frames.
    if (!data || channels == 0 ||
        data->size() % static_cast<std::size_t>(channels * bits / 8) != 0) {
        return std::nullopt;
    }

    WaveSound sound;
    sound.Channels = channels;
    sound.Rate = static_cast<int>(rate);
    if (bits == 8) {
        sound.Samples.reserve(data->size());
        for (const std::uint8_t sample : *data) {
            // 8-bit samples are unsigned around 128: 0 becomes -1, 128 becomes 0 and 255 becomes
            // about 0.992.
            sound.Samples.push_back(static_cast<float>(sample - 128) / 128.0f);
        }
    } else {
        sound.Samples.reserve(data->size() / 2);
        for (std::size_t at = 0; at < data->size(); at += 2) {
            // The cast brings back the sign: 0x8000 becomes -32768 and so -1.
            const auto sample = static_cast<std::int16_t>(U16(*data, at));
            sound.Samples.push_back(static_cast<float>(sample) / 32768.0f);
        }
    }
    return sound;
}

}  // namespace SorrelDesktop::Platform::Shared
