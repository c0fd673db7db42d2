#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace SorrelDesktop::Testing {

inline std::string Le16(std::uint32_t value) {
    return {static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF)};
}

inline std::string Le32(std::uint32_t value) {
    return Le16(value & 0xFFFF) + Le16(value >> 16);
}

struct Chunk {
    std::string id;
    std::string data;
    // The size written in the header when it is to differ from the data's.
    std::optional<std::uint32_t> declared;
};

// A "fmt " chunk body: tag, channels, rate, byte rate, block align, bits, and
// `extra` further bytes.
inline std::string FmtBody(std::uint32_t tag, std::uint32_t channels, std::uint32_t rate,
                           std::uint32_t align, std::uint32_t bits, std::size_t extra = 0) {
    return Le16(tag) + Le16(channels) + Le32(rate) + Le32(rate * align) + Le16(align) + Le16(bits) +
           std::string(extra, '\0');
}

inline Chunk Fmt(std::uint32_t channels, std::uint32_t rate, std::uint32_t bits) {
    return {"fmt ", FmtBody(1, channels, rate, channels * bits / 8, bits), std::nullopt};
}

// A RIFF WAVE file of the chunks, each padded to an even length; `riffDelta`
// is added to the RIFF size and `form` replaces "WAVE".
inline std::string Riff(const std::vector<Chunk>& chunks, std::int64_t riffDelta = 0,
                        const std::string& form = "WAVE") {
    std::string body = form;
    for (const Chunk& chunk : chunks) {
        body += chunk.id + Le32(chunk.declared ? *chunk.declared
                                               : static_cast<std::uint32_t>(chunk.data.size()));
        body += chunk.data;
        if (chunk.data.size() % 2 == 1) {
            body += '\0';
        }
    }
    return "RIFF" +
           Le32(static_cast<std::uint32_t>(static_cast<std::int64_t>(body.size()) + riffDelta)) +
           body;
}

// 16-bit little-endian sample data.
inline std::string Pcm16(const std::vector<std::int16_t>& samples) {
    std::string data;
    for (const std::int16_t sample : samples) {
        data += Le16(static_cast<std::uint16_t>(sample));
    }
    return data;
}

// A mono 16-bit file of silence lasting `frames` frames at `rate`.
inline std::string Silence(std::uint32_t rate, std::uint32_t frames) {
    return Riff({Fmt(1, rate, 16), {"data", std::string(frames * 2, '\0'), std::nullopt}});
}

inline void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace SorrelDesktop::Testing
