#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace SorrelDesktop::Platform::Shared {

// Reads the stored (uncompressed) entries of a zip file. Every offset and size
// the file states is checked against the file itself, and entries are checked
// against their CRC, so a damaged archive reads as missing entries, never as
// a crash or as wrong bytes.
class ZipReader {
  public:
    // The central directory of the zip at `path`; none when the file cannot
    // be read or is not a zip (zip64 and split archives included).
    static std::optional<ZipReader> Open(const std::filesystem::path& path);

    bool Contains(const std::string& name) const { return entries.contains(name); }
    // The names of the entries, in name order.
    std::vector<std::string> Names() const;
    // The content of a stored, unencrypted entry whose checksum matches; none
    // for anything else.
    std::optional<std::vector<std::uint8_t>> Read(const std::string& name) const;

  private:
    struct Entry {
        std::uint16_t Flags;
        std::uint16_t Method;
        std::uint32_t Crc;
        std::uint32_t CompressedSize;
        std::uint32_t Size;
        std::uint32_t LocalOffset;
    };

    ZipReader(std::filesystem::path file, std::map<std::string, Entry> directory)
        : path(std::move(file)), entries(std::move(directory)) {}

    std::filesystem::path path;
    std::map<std::string, Entry> entries;
};

}  // namespace SorrelDesktop::Platform::Shared
