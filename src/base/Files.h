#pragma once

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace SorrelDesktop {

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

// The file operations of every layer. Each is safe to call from a
// background task.
namespace Files {

bool Exists(const std::filesystem::path& path);

// Names of the regular files in `directory` matching `pattern`, where "*"
// stands for any run of characters and "?" for one; sorted. A missing
// directory lists nothing.
std::vector<std::string> List(const std::filesystem::path& directory, std::string_view pattern);
bool Matches(std::string_view name, std::string_view pattern);

// Opens an existing regular file for reading. Anything else there (a FIFO,
// a device, a directory) is refused with a FileError at once: it is never
// waited on, whoever planted it.
FileDescriptor OpenRegular(const std::filesystem::path& path);
// The whole of a regular file (OpenRegular).
std::string Read(const std::filesystem::path& path);
// At most the first `limit` + 1 bytes of a regular file (OpenRegular):
// enough for the caller to tell a file longer than `limit` without reading
// it all.
std::string ReadCapped(const std::filesystem::path& path, std::size_t limit);

struct Replacement {
    // Where the content is written first. Empty: a name of its own beside
    // the file. A fixed name is cleared first: whatever was planted there,
    // a file or a link, is removed and never written through.
    std::filesystem::path temporary;
    // The new file's permissions, before the umask.
    mode_t mode = 0600;
    // Makes the folders the file lies in when they are missing.
    bool makeFolders = true;
};

// Replaces the file as a whole: the content
// goes to a temporary file created exclusively without following links,
// flushed, renamed over the file, and the rename flushed with its folder.
// Readers see the old content or the new, never a part, and a failed write
// leaves the old file in place and no temporary file.
void WriteAtomic(const std::filesystem::path& path, std::string_view content,
                 const Replacement& how = {});

}  // namespace Files

}  // namespace SorrelDesktop
