/*
 * Opens an SDL window with a renderer and a GUI on it, reports sizes in pixels and in window
 * units, and answers whether a key is held. The constructor takes the video subsystem, window,
 * renderer and GUI in that order, and the destructor gives them back in reverse. The pixel size is
 * a copy that Resized refreshes, so it goes stale if the window changes size without that call;
 * the size in window units is asked from SDL each time.
 */
#include "platform/sdl/SdlWindow.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace SorrelDesktop::Platform::Sdl {

namespace {

// Without a display SDL falls back to drivers that show nothing; they are
// only for whoever asks for them by name.
bool Invisible(const char* driver) {
    // A null driver name becomes the empty string, since a std::string must not be built from
    // null.
    const std::string chosen = driver != nullptr ? driver : "";
    if (chosen != "offscreen" && chosen != "dummy") {
        return false;
    }
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    // With SDL_VIDEODRIVER=dummy the dummy driver is accepted; with the variable unset or naming
    // another driver it counts as invisible.
    return asked == nullptr || chosen != asked;
}

}  // namespace

SdlWindow::SdlWindow(const std::string& title, int width, int height, Log& log) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        throw NoWindow(std::string("no display for the window: ") + SDL_GetError());
    }
    if (Invisible(SDL_GetCurrentVideoDriver())) {
        // The destructor does not run when a constructor throws, so each failure path releases
        // what was taken so far.
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        throw NoWindow("no display for the window");
    }
    window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                              height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (window == nullptr) {
        // The message is copied before the cleanup, whose SDL calls may replace it.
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
    // The GUI draws through the renderer, which must outlive it, so it goes first.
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
    // At least 1, so that a size of zero never reaches callers.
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

SDL_Rect SdlWindow::UsableBounds() const {
    // This window-sized rectangle at the origin is the answer when SDL cannot name the display.
    SDL_Rect usable{0, 0, PointWidth(), PointHeight()};
    const int display = SDL_GetWindowDisplayIndex(window);
    if (display >= 0 && SDL_GetDisplayUsableBounds(display, &usable) != 0) {
        SDL_GetDisplayBounds(display, &usable);
    }
    return usable;
}

SDL_Rect SdlWindow::Placement() const {
    SDL_Rect place{0, 0, PointWidth(), PointHeight()};
    SDL_GetWindowPosition(window, &place.x, &place.y);
    return place;
}

void SdlWindow::Place(const SDL_Rect& place) {
    SDL_SetWindowSize(window, std::max(1, place.w), std::max(1, place.h));
    SDL_SetWindowPosition(window, place.x, place.y);
    Resized();
}

bool SdlKeyboard::IsHeld(std::int32_t key) const {
    const SDL_Scancode scancode = SDL_GetScancodeFromKey(key);
    int count = 0;
    const Uint8* state = SDL_GetKeyboardState(&count);
    // The scancode indexes SDL's array, so a key without one, or one beyond the array's length,
    // reads as not held.
    return scancode > SDL_SCANCODE_UNKNOWN && scancode < count && state[scancode] != 0;
}

}  // namespace SorrelDesktop::Platform::Sdl
