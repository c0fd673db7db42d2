/*
 * Reads a zip in two stages. Open finds the end record, follows it to the central directory and
 * turns that into a map from name to entry. Read then looks a name up, opens the file again,
 * follows the entry to its local header and returns the data behind it if the checksum fits. Only
 * the path and the map are kept between calls, not an open file, and a failed check gives none.
 */
#include "platform/shared/ZipReader.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <utility>

#include "base/Files.h"

namespace SorrelDesktop::Platform::Shared {

namespace {

constexpr std::uint32_t EndSignature = 0x06054b50;
constexpr std::uint32_t CentralSignature = 0x02014b50;
constexpr std::uint32_t LocalSignature = 0x04034b50;
constexpr std::size_t EndSize = 22;
constexpr std::size_t CentralSize = 46;
constexpr std::size_t LocalSize = 30;
constexpr std::size_t MaxComment = 0xffff;
constexpr std::uint16_t Stored = 0;
constexpr std::uint16_t Encrypted = 1;

using Bytes = std::vector<std::uint8_t>;

// Little-endian, as zip stores its numbers. There is no range check here, so callers first make
// sure that the record is wholly in the buffer.
std::uint16_t U16(const Bytes& bytes, std::size_t at) {
    return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

std::uint32_t U32(const Bytes& bytes, std::size_t at) {
    return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
           static_cast<std::uint32_t>(bytes[at + 2]) << 16 |
           static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

// For each byte value, the result of eight shift steps with the reflected CRC-32 polynomial,
// worked out at compile time. Crc32 can then take a byte at a time instead of a bit at a time.
constexpr std::array<std::uint32_t, 256> CrcTable = [] {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t value = i;
        for (int bit = 0; bit < 8; ++bit) {
            value = (value & 1) != 0 ? 0xedb88320u ^ (value >> 1) : value >> 1;
        }
        table[i] = value;
    }
    return table;
}();

// Starts from all ones and inverts at the end, as zip's CRC-32 does; empty input therefore gives
// 0.
std::uint32_t Crc32(const Bytes& bytes) {
    std::uint32_t crc = 0xffffffffu;
    for (const std::uint8_t byte : bytes) {
        crc = CrcTable[(crc ^ byte) & 0xffu] ^ (crc >> 8);
    }
    return crc ^ 0xffffffffu;
}

// `count` bytes at `offset`, or none when the file is shorter.
std::optional<Bytes> ReadAt(const FileDescriptor& file, std::uint64_t offset, std::size_t count) {
    Bytes bytes(count);
    std::size_t done = 0;
    while (done < count) {
        // A read may return fewer bytes than asked for, so the loop goes on from `done`. The
        // offset is passed with each call, so no file position has to be kept.
        const ssize_t got = ::pread(file.Get(), bytes.data() + done, count - done,
                                    static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // Zero means the file ended before `count` bytes were read, which counts as a failure just
        // like an error.
        if (got <= 0) {
            return std::nullopt;
        }
        done += static_cast<std::size_t>(got);
    }
    return bytes;
}

// The archive opened as a regular file, with its size; none for anything else.
std::optional<std::pair<FileDescriptor, std::uint64_t>> OpenArchive(
    const std::filesystem::path& path) {
    try {
        FileDescriptor file = Files::OpenRegular(path);
        struct stat info {};
        // The size is asked of the open descriptor, not the path, so it belongs to the very file
        // that is read, even if the path is replaced meanwhile.
        if (::fstat(file.Get(), &info) != 0) {
            return std::nullopt;
        }
        return std::make_pair(std::move(file), static_cast<std::uint64_t>(info.st_size));
    } catch (const FileError&) {
        return std::nullopt;
    }
}

}  // namespace

std::optional<ZipReader> ZipReader::Open(const std::filesystem::path& path) {
    const auto opened = OpenArchive(path);
    // The minimum size also keeps `tailSize - EndSize` below from wrapping.
    if (!opened || opened->second < EndSize) {
        return std::nullopt;
    }
    const FileDescriptor& file = opened->first;
    const std::uint64_t size = opened->second;

    // The end record sits at the very end, before a comment of up to 64 KiB.
    const std::size_t tailSize =
        static_cast<std::size_t>(std::min<std::uint64_t>(size, EndSize + MaxComment));
    const std::uint64_t tailStart = size - tailSize;
    const auto tail = ReadAt(file, tailStart, tailSize);
    if (!tail) {
        return std::nullopt;
    }
    std::optional<std::size_t> end;
    // Searches backwards from the last place an end record fits. The index is lowered in the test,
    // so offset 0 is still tried: a file of just 22 bytes starts at 1 and checks 0.
    for (std::size_t at = tailSize - EndSize + 1; at-- > 0;) {
        // The stated comment length must reach exactly to the end of the file, so signature bytes
        // that happen to stand within the comment are not normally taken for the record.
        if (U32(*tail, at) == EndSignature && at + EndSize + U16(*tail, at + 20) == tailSize) {
            end = at;
            break;
        }
    }
    if (!end) {
        return std::nullopt;
    }
    const std::uint16_t disk = U16(*tail, *end + 4);
    const std::uint16_t directoryDisk = U16(*tail, *end + 6);
    const std::uint16_t diskEntries = U16(*tail, *end + 8);
    const std::uint16_t totalEntries = U16(*tail, *end + 10);
    const std::uint32_t directorySize = U32(*tail, *end + 12);
    const std::uint32_t directoryOffset = U32(*tail, *end + 16);
    const std::uint64_t endOffset = tailStart + *end;
    // The all-ones values are zip64's sign that the real number is kept elsewhere. The directory
    // must end before the end record, which also bounds the buffer read next by the file's size.
    // The sum is made in 64 bits so that it cannot wrap.
    if (disk != 0 || directoryDisk != 0 || diskEntries != totalEntries || totalEntries == 0xffff ||
        directoryOffset == 0xffffffffu ||
        static_cast<std::uint64_t>(directoryOffset) + directorySize > endOffset) {
        return std::nullopt;
    }

    const auto directory = ReadAt(file, directoryOffset, directorySize);
    if (!directory) {
        return std::nullopt;
    }
    std::map<std::string, Entry> entries;
    std::size_t at = 0;
    for (std::uint16_t i = 0; i < totalEntries; ++i) {
        // `at` never passes the directory's end, since each record is checked in full before it is
        // stepped over, so the subtraction cannot wrap.
        if (directory->size() - at < CentralSize || U32(*directory, at) != CentralSignature) {
            return std::nullopt;
        }
        const std::size_t nameLength = U16(*directory, at + 28);
        const std::size_t extraLength = U16(*directory, at + 30);
        const std::size_t commentLength = U16(*directory, at + 32);
        // The three variable parts follow the fixed 46 bytes: a name of 8 with no extra field or
        // comment makes a record of 54.
        const std::size_t recordSize = CentralSize + nameLength + extraLength + commentLength;
        if (directory->size() - at < recordSize) {
            return std::nullopt;
        }
        const Entry entry{U16(*directory, at + 8),  U16(*directory, at + 10),
                          U32(*directory, at + 16), U32(*directory, at + 20),
                          U32(*directory, at + 24), U32(*directory, at + 42)};
        const auto nameStart = directory->begin() + static_cast<std::ptrdiff_t>(at + CentralSize);
        std::string name(nameStart, nameStart + static_cast<std::ptrdiff_t>(nameLength));
        // Names ending in a slash are folders. An entry whose local header would not lie before
        // the directory is left out without failing the whole archive. Of entries with the same
        // name, `emplace` keeps the first.
        if (entry.LocalOffset < directoryOffset && !name.empty() && name.back() != '/') {
            entries.emplace(std::move(name), entry);
        }
        at += recordSize;
    }
    return ZipReader(path, std::move(entries));
}

std::vector<std::string> ZipReader::Names() const {
    std::vector<std::string> names;
    names.reserve(entries.size());
    for (const auto& [name, entry] : entries) {
        names.push_back(name);
    }
    return names;
}

std::optional<std::vector<std::uint8_t>> ZipReader::Read(const std::string& name) const {
    const auto found = entries.find(name);
    if (found == entries.end()) {
        return std::nullopt;
    }
    const Entry& entry = found->second;
    // Stored data is returned as it lies in the file, so an entry whose two sizes differ cannot be
    // valid.
    if (entry.Method != Stored || (entry.Flags & Encrypted) != 0 ||
        entry.CompressedSize != entry.Size) {
        return std::nullopt;
    }
    // The file may have changed since it was opened: check against it as it is.
    const auto opened = OpenArchive(path);
    if (!opened) {
        return std::nullopt;
    }
    const FileDescriptor& file = opened->first;
    const std::uint64_t size = opened->second;
    const auto header = ReadAt(file, entry.LocalOffset, LocalSize);
    if (!header || U32(*header, 0) != LocalSignature) {
        return std::nullopt;
    }
    // The name and extra lengths come from the local header, because its extra field may differ in
    // length from the directory's. With the header at 100, a name of 8 and an extra field of 4,
    // the data starts at 100 + 30 + 8 + 4 = 142.
    const std::uint64_t dataStart = static_cast<std::uint64_t>(entry.LocalOffset) + LocalSize +
                                    U16(*header, 26) + U16(*header, 28);
    // Checked before ReadAt allocates its buffer, so a damaged size cannot ask for more memory
    // than the file has bytes.
    if (dataStart + entry.Size > size) {
        return std::nullopt;
    }
    auto data = ReadAt(file, dataStart, entry.Size);
    if (!data || Crc32(*data) != entry.Crc) {
        return std::nullopt;
    }
    return data;
}

}  // namespace SorrelDesktop::Platform::Shared
