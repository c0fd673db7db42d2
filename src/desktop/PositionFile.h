#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace SorrelDesktop::Desktop {

// The position text of `sorrel --position FILE`: the file's first line that
// is not blank, without surrounding white space. The chess rules judge it.
class PositionFile {
  public:
    // Far more than any position text needs.
    static constexpr std::size_t MaxBytes = 4096;

    // Throws std::runtime_error with a message for the user when the path is
    // not a readable regular file of at most MaxBytes.
    static std::string Read(const std::filesystem::path& path);
};

}  // namespace SorrelDesktop::Desktop
