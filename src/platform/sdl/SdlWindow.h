#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

#include "platform/Key.h"
#include "platform/Log.h"
#include "platform/Screen.h"
#include "platform/sdl/SdlGui.h"

namespace SorrelDesktop::Platform::Sdl {

// No window could be opened or drawn in: there is no display, or no
// renderer for it.
class NoWindow : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A resizable window with its renderer and the GUI pass drawn on it. As the
// screen its size is the renderer's in pixels, which on a high-density
// display is larger than the window's own.
class SdlWindow : public Screen {
  public:
    // Throws NoWindow with SDL's reason.
    SdlWindow(const std::string& title, int width, int height, Log& log);
    ~SdlWindow() override;
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;

    int Width() const override { return pixelWidth; }
    int Height() const override { return pixelHeight; }
    Orientation CurrentOrientation() const override { return orientation; }
    // Only noted: a window is placed by the front end, in the shape that
    // fits the display, and the player may resize it.
    void SetOrientation(Orientation value) override { orientation = value; }

    // The part of the window's display free of panels, in window units.
    SDL_Rect UsableBounds() const;
    // Where the window is and how large, in window units.
    SDL_Rect Placement() const;
    void Place(const SDL_Rect& place);

    // Takes the renderer's size anew, after the window changed size.
    void Resized();
    // The window's own size, in which pointer positions are given.
    int PointWidth() const;
    int PointHeight() const;
    SDL_Window* Handle() const { return window; }

    SdlGui& Gui() { return *gui; }
    void Present() { SDL_RenderPresent(renderer); }

  private:
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    std::unique_ptr<SdlGui> gui;
    int pixelWidth = 1;
    int pixelHeight = 1;
    Orientation orientation = Orientation::Automatic;
};

// The key state as SDL keeps it for the focused window.
class SdlKeyboard : public Keyboard {
  public:
    bool IsHeld(std::int32_t key) const override;
};

}  // namespace SorrelDesktop::Platform::Sdl
