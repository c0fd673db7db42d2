/*
 * Builds WAV and zip files in memory, byte by byte, and writes them to disk as test input. The Put
 * functions append little-endian fields to a growing byte vector. Fmt and Pcm16 make chunk
 * contents, Chunk frames them, and Riff joins the finished chunks in the order given. Zip wraps
 * named byte blocks in an archive, with checksums from Crc32. Contents are not checked for
 * consistency, so a test can pass odd values or patch the returned bytes to get a malformed file.
 */
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace SorrelDesktop::Testing {

using Bytes = std::vector<std::uint8_t>;

// Appends the low byte first and drops everything above bit 15, so 0x1234 becomes 34 12.
inline void Put16(Bytes& out, std::uint32_t value) {
    out.push_back(static_cast<std::uint8_t>(value & 0xff));
    out.push_back(static_cast<std::uint8_t>(value >> 8 & 0xff));
}

// The low half goes first, which keeps the whole number little-endian: 0x04034b50 is written as 50
// 4b 03 04.
inline void Put32(Bytes& out, std::uint32_t value) {
    Put16(out, value & 0xffff);
    Put16(out, value >> 16);
}

inline void PutText(Bytes& out, const std::string& text) {
    out.insert(out.end(), text.begin(), text.end());
}

// A RIFF chunk with its id, size and pad byte.
inline Bytes Chunk(const std::string& id, const Bytes& body) {
    Bytes out;
    PutText(out, id);
    // The size counts the body alone, so a 3-byte body is recorded as 3 although the pad byte
    // makes the chunk 12 bytes long.
    Put32(out, static_cast<std::uint32_t>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    if (body.size() % 2 != 0) {
        out.push_back(0);
    }
    return out;
}

inline Bytes Fmt(int tag, int channels, int rate, int bits) {
    Bytes body;
    Put16(body, static_cast<std::uint32_t>(tag));
    Put16(body, static_cast<std::uint32_t>(channels));
    Put32(body, static_cast<std::uint32_t>(rate));
    // Bytes per second, then bytes per frame, both derived from the other arguments: 22050 Hz, 2
    // channels and 16 bits give 88200 and 4.
    Put32(body, static_cast<std::uint32_t>(rate * channels * bits / 8));
    Put16(body, static_cast<std::uint32_t>(channels * bits / 8));
    Put16(body, static_cast<std::uint32_t>(bits));
    return Chunk("fmt ", body);
}

inline Bytes Pcm16(const std::vector<std::int16_t>& samples) {
    Bytes body;
    for (const std::int16_t sample : samples) {
        // The cast keeps the two's complement bits, so -16384 becomes 0xc000 and is written as 00
        // c0.
        Put16(body, static_cast<std::uint16_t>(sample));
    }
    return body;
}

inline Bytes Riff(const std::vector<Bytes>& chunks) {
    Bytes content;
    PutText(content, "WAVE");
    for (const auto& chunk : chunks) {
        content.insert(content.end(), chunk.begin(), chunk.end());
    }
    Bytes out;
    PutText(out, "RIFF");
    // The size covers "WAVE" and the chunks but not the 8 bytes of "RIFF" and the size itself.
    Put32(out, static_cast<std::uint32_t>(content.size()));
    out.insert(out.end(), content.begin(), content.end());
    return out;
}

// A 16-bit mono WAV of `frames` zero samples.
inline Bytes SilentWave(int rate, int frames) {
    return Riff(
        {Fmt(1, 1, rate, 16),
         Chunk("data", Pcm16(std::vector<std::int16_t>(static_cast<std::size_t>(frames))))});
}

// The bitwise, reflected CRC-32 that zip uses: it starts from all ones and is inverted at the end,
// so empty input gives 0.
inline std::uint32_t Crc32(const Bytes& bytes) {
    std::uint32_t crc = 0xffffffffu;
    for (const std::uint8_t byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 1) != 0 ? 0xedb88320u ^ (crc >> 1) : crc >> 1;
        }
    }
    return ~crc;
}

struct ZipEntry {
    std::string Name;
    Bytes Data;
    std::uint16_t Method = 0;
    std::uint16_t Flags = 0;
};

// A zip of the entries as given, stored as `zip -0` writes them.
inline Bytes Zip(const std::vector<ZipEntry>& entries, const std::string& comment = "") {
    Bytes out;
    Bytes directory;
    for (const auto& entry : entries) {
        // Taken before the local header is appended, because the directory record must point at
        // the start of that header.
        const auto offset = static_cast<std::uint32_t>(out.size());
        const std::uint32_t crc = Crc32(entry.Data);
        const auto size = static_cast<std::uint32_t>(entry.Data.size());
        const auto nameLength = static_cast<std::uint32_t>(entry.Name.size());
        Put32(out, 0x04034b50);
        Put16(out, 10);
        Put16(out, entry.Flags);
        Put16(out, entry.Method);
        Put32(out, 0);
        Put32(out, crc);
        // Compressed and uncompressed size are equal because the data goes in unchanged, whatever
        // Method claims.
        Put32(out, size);
        Put32(out, size);
        Put16(out, nameLength);
        Put16(out, 0);
        PutText(out, entry.Name);
        out.insert(out.end(), entry.Data.begin(), entry.Data.end());

        Put32(directory, 0x02014b50);
        Put16(directory, 0x031e);
        Put16(directory, 10);
        Put16(directory, entry.Flags);
        Put16(directory, entry.Method);
        Put32(directory, 0);
        Put32(directory, crc);
        Put32(directory, size);
        Put32(directory, size);
        Put16(directory, nameLength);
        Put16(directory, 0);
        Put16(directory, 0);
        Put16(directory, 0);
        Put16(directory, 0);
        Put32(directory, 0);
        Put32(directory, offset);
        PutText(directory, entry.Name);
    }
    // The directory can only be placed once all entries are written; the end record then stores
    // where it starts and how long it is.
    const auto directoryOffset = static_cast<std::uint32_t>(out.size());
    out.insert(out.end(), directory.begin(), directory.end());
    Put32(out, 0x06054b50);
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, static_cast<std::uint32_t>(entries.size()));
    Put16(out, static_cast<std::uint32_t>(entries.size()));
    Put32(out, static_cast<std::uint32_t>(directory.size()));
    Put32(out, directoryOffset);
    Put16(out, static_cast<std::uint32_t>(comment.size()));
    PutText(out, comment);
    return out;
}

// Replaces an existing file and returns its path, so that a call can be nested in the expression
// that opens the file.
inline std::filesystem::path WriteFile(const std::filesystem::path& file, const Bytes& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return file;
}

}  // namespace SorrelDesktop::Testing
