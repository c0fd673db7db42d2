#pragma once

#include <cstddef>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace SorrelDesktop::Platform {

// An input-output failure, with the path and the system's reason.
class FileError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// An open file descriptor, closed when it goes.
class FileDescriptor {
  public:
    FileDescriptor() = default;
    explicit FileDescriptor(int descriptor) : fd(descriptor) {}
    ~FileDescriptor();
    FileDescriptor(FileDescriptor&& other) noexcept;
    FileDescriptor& operator=(FileDescriptor&& other) noexcept;
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int Get() const { return fd; }
    bool IsOpen() const { return fd >= 0; }
    // Closes now; false (errno set) when the system reports that written
    // data may not have reached the file.
    bool Close();

  private:
    int fd = -1;
};

// The application's private persistent data and the file operations the
// tables use on it. Every operation is safe to call from a background task.
class Files {
  public:
    explicit Files(std::filesystem::path directory);

    const std::filesystem::path& DataDirectory() const { return dataDirectory; }

    static bool Exists(const std::filesystem::path& path);
    // Names of the regular files in `directory` matching `pattern`, where "*"
    // stands for any run of characters and "?" for one; sorted. A missing
    // directory lists nothing.
    static std::vector<std::string> List(const std::filesystem::path& directory,
                                         std::string_view pattern);
    // Opens an existing regular file for reading. Anything else there (a
    // FIFO, a device, a directory) is refused with a FileError at once: it is
    // never waited on, whoever planted it.
    static FileDescriptor OpenRegular(const std::filesystem::path& path);
    // The whole of a regular file (OpenRegular).
    static std::string Read(const std::filesystem::path& path);
    // At most the first `limit` + 1 bytes of a regular file (OpenRegular):
    // enough for the caller to tell a file longer than `limit` without
    // reading it all.
    static std::string ReadCapped(const std::filesystem::path& path, std::size_t limit);
    // Replaces the file as a whole: readers see the old content or the new,
    // never a part, and a failed write leaves the old file in place.
    static void WriteAtomic(const std::filesystem::path& path, std::string_view content);

    static bool Matches(std::string_view name, std::string_view pattern);

  private:
    std::filesystem::path dataDirectory;
};

}  // namespace SorrelDesktop::Platform
