#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

namespace SorrelDesktop::Platform::Sdl {

// Writes 8-bit RGBA pixels, rows from the top, as a PNG file. Throws
// FileError when the file cannot be written, std::invalid_argument when the
// pixels do not make a width × height image.
void WritePng(const std::filesystem::path& path, int width, int height,
              std::span<const std::uint8_t> rgba);

}  // namespace SorrelDesktop::Platform::Sdl
