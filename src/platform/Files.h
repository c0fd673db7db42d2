#pragma once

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
    static std::string Read(const std::filesystem::path& path);
    // Replaces the file as a whole: readers see the old content or the new,
    // never a part, and a failed write leaves the old file in place.
    static void WriteAtomic(const std::filesystem::path& path, std::string_view content);

    static bool Matches(std::string_view name, std::string_view pattern);

  private:
    std::filesystem::path dataDirectory;
};

}  // namespace SorrelDesktop::Platform
