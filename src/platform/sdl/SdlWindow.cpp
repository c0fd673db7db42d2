#include "platform/sdl/SdlWindow.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace SorrelDesktop::Platform::Sdl {

namespace {

// The share of the display's usable height a reshaped window takes.
constexpr float kDisplayShare = 0.9f;

// Without a display SDL falls back to drivers that show nothing; they are
// only for whoever asks for them by name.
bool Invisible(const char* driver) {
    const std::string chosen = driver != nullptr ? driver : "";
    if (chosen != "offscreen" && chosen != "dummy") {
        return false;
    }
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    return asked == nullptr || chosen != asked;
}

}  // namespace

SdlWindow::SdlWindow(const std::string& title, int width, int height, Log& log) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        throw NoWindow(std::string("no display for the window: ") + SDL_GetError());
    }
    if (Invisible(SDL_GetCurrentVideoDriver())) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        throw NoWindow("no display for the window");
    }
    window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                              height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (window == nullptr) {
        const std::string reason = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        throw NoWindow("cannot open the window: " + reason);
    }
    renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (renderer == nullptr) {
        // Without a graphics driver the software renderer still draws.
        renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    }
    if (renderer == nullptr) {
        const std::string reason = SDL_GetError();
        SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        throw NoWindow("cannot draw in the window: " + reason);
    }
    gui = std::make_unique<SdlGui>(renderer, log);
    Resized();
}

SdlWindow::~SdlWindow() {
    gui.reset();
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void SdlWindow::Resized() {
    int width = 0;
    int height = 0;
    if (SDL_GetRendererOutputSize(renderer, &width, &height) != 0) {
        SDL_GetWindowSize(window, &width, &height);
    }
    pixelWidth = std::max(1, width);
    pixelHeight = std::max(1, height);
}

int SdlWindow::PointWidth() const {
    int width = 0;
    SDL_GetWindowSize(window, &width, nullptr);
    return std::max(1, width);
}

int SdlWindow::PointHeight() const {
    int height = 0;
    SDL_GetWindowSize(window, nullptr, &height);
    return std::max(1, height);
}

void SdlWindow::SetOrientation(Orientation value) {
    orientation = value;
    const bool portrait =
        value == Orientation::Portrait || value == Orientation::PortraitUpsideDown;
    const bool landscape =
        value == Orientation::LandscapeLeft || value == Orientation::LandscapeRight;
    int width = PointWidth();
    int height = PointHeight();
    if ((!portrait || width < height) && (!landscape || width >= height)) {
        return;
    }
    SDL_Rect usable{0, 0, width, height};
    const int display = SDL_GetWindowDisplayIndex(window);
    if (display >= 0) {
        SDL_GetDisplayUsableBounds(display, &usable);
    }
    const auto share = [](int side) {
        return static_cast<int>(static_cast<float>(side) * kDisplayShare);
    };
    if (portrait) {
        // A phone's 9 by 16.
        height = share(usable.h);
        width = std::min(share(usable.w), height * 9 / 16);
    } else {
        width = share(usable.w);
        height = std::min(share(usable.h), width * 9 / 16);
    }
    SDL_SetWindowSize(window, width, height);
    SDL_SetWindowPosition(window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    Resized();
}

bool SdlKeyboard::IsHeld(std::int32_t key) const {
    const SDL_Scancode scancode = SDL_GetScancodeFromKey(key);
    int count = 0;
    const Uint8* state = SDL_GetKeyboardState(&count);
    return scancode > SDL_SCANCODE_UNKNOWN && scancode < count && state[scancode] != 0;
}

}  // namespace SorrelDesktop::Platform::Sdl
