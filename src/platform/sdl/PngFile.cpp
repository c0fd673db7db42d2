/*
 * Checks that the pixels fill the image exactly and writes them through libpng's simplified API,
 * turning a failure into a FileError.
 */
#include "platform/sdl/PngFile.h"

#include <png.h>

#include <cstring>
#include <stdexcept>
#include <string>

#include "base/Files.h"

namespace SorrelDesktop::Platform::Sdl {

void WritePng(const std::filesystem::path& path, int width, int height,
              std::span<const std::uint8_t> rgba) {
    if (width <= 0 || height <= 0 ||
        rgba.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4) {
        throw std::invalid_argument("a PNG needs width × height × 4 bytes of pixels");
    }
    png_image image;
    // libpng expects the fields not set below to be zero.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGBA;
    // A row stride of 0 means rows of width × 4 bytes without gaps.
    if (png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), 0, nullptr) == 0) {
        const std::string reason = image.message;
        png_image_free(&image);
        throw FileError("cannot write " + path.string() + ": " + reason);
    }
}

}  // namespace SorrelDesktop::Platform::Sdl
