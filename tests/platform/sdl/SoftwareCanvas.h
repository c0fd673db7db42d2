/*
 * Lets tests draw with the real SDL GUI into memory and examine the result. SoftwareCanvas joins a
 * surface, a software renderer and an SdlGui, and Read copies what was drawn into an Image;
 * ReadPng makes an Image from a file instead. Both fill it with RGBA rows without padding, so the
 * same pixel checks work on either.
 */
#pragma once

#include <SDL.h>
#include <png.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "platform/sdl/SdlGui.h"
#include "platform/shared/StreamLog.h"

namespace SorrelDesktop::Testing {

struct Rgb {
    int r;
    int g;
    int b;
};

// An RGBA image read back from a renderer or a PNG file.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;

    Rgb At(int x, int y) const {
        // Four bytes per pixel, row after row: in an image 80 wide, (30, 20) starts at (20 × 80 +
        // 30) × 4 = 6520. The caller keeps x and y within the image.
        const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                               static_cast<std::size_t>(x)) *
                              4;
        return {pixels[i], pixels[i + 1], pixels[i + 2]};
    }
    // Whether the pixel differs from `colour` by more than `tolerance` in a channel.
    bool Differs(int x, int y, Rgb colour, int tolerance = 24) const {
        const Rgb p = At(x, y);
        // A difference equal to the tolerance still counts as near.
        return std::abs(p.r - colour.r) > tolerance || std::abs(p.g - colour.g) > tolerance ||
               std::abs(p.b - colour.b) > tolerance;
    }
    bool Near(int x, int y, Rgb colour, int tolerance = 6) const {
        return !Differs(x, y, colour, tolerance);
    }

    static Image ReadPng(const std::filesystem::path& path) {
        png_image image;
        // libpng's simplified interface wants the struct zeroed and its version set before reading
        // begins.
        std::memset(&image, 0, sizeof image);
        image.version = PNG_IMAGE_VERSION;
        if (png_image_begin_read_from_file(&image, path.c_str()) == 0) {
            throw std::runtime_error("not a PNG: " + path.string());
        }
        // Chosen between the two read calls: libpng converts the file's pixels to this format, and
        // PNG_IMAGE_SIZE below depends on it.
        image.format = PNG_FORMAT_RGBA;
        Image result;
        result.width = static_cast<int>(image.width);
        result.height = static_cast<int>(image.height);
        result.pixels.resize(PNG_IMAGE_SIZE(image));
        if (png_image_finish_read(&image, nullptr, result.pixels.data(), 0, nullptr) == 0) {
            png_image_free(&image);
            throw std::runtime_error("bad PNG: " + path.string());
        }
        return result;
    }
};

inline bool operator==(const Rgb& a, const Rgb& b) {
    return a.r == b.r && a.g == b.g && a.b == b.b;
}

// Lets a failed expectation print the colour that was found.
inline std::ostream& operator<<(std::ostream& out, const Rgb& c) {
    return out << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

// A GUI on SDL's software renderer over a surface: no display needed.
class SoftwareCanvas {
  public:
    SoftwareCanvas(int width, int height)
        : surface(SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32)),
          renderer(SDL_CreateSoftwareRenderer(surface)),
          log(logText),
          gui(std::make_unique<Platform::Sdl::SdlGui>(renderer, log)) {
        gui->BeginPass(Platform::Color{0, 0, 0, 1});
    }
    ~SoftwareCanvas() {
        // Users go before what they use: the GUI draws with the renderer, and the renderer into
        // the surface.
        gui.reset();
        SDL_DestroyRenderer(renderer);
        SDL_FreeSurface(surface);
    }
    SoftwareCanvas(const SoftwareCanvas&) = delete;
    SoftwareCanvas& operator=(const SoftwareCanvas&) = delete;

    Platform::Sdl::SdlGui& Gui() { return *gui; }

    Image Read() {
        Image image;
        image.width = surface->w;
        image.height = surface->h;
        image.pixels.resize(static_cast<std::size_t>(image.width * image.height * 4));
        // Reading through the renderer makes SDL carry out any draws it has queued. The row length
        // matches the index sum in At.
        SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_RGBA32, image.pixels.data(),
                             image.width * 4);
        return image;
    }

    std::string LogText() const { return logText.str(); }

  private:
    // The order of these members matters: they are initialised from top to bottom, the renderer
    // needs the surface, the log its stream, and the GUI both renderer and log.
    SDL_Surface* surface;
    SDL_Renderer* renderer;
    std::ostringstream logText;
    Platform::Shared::StreamLog log;
    std::unique_ptr<Platform::Sdl::SdlGui> gui;
};

}  // namespace SorrelDesktop::Testing
