#pragma once

#include <SDL.h>

#include "platform/Log.h"

namespace SorrelDesktop::Desktop {

// The program's icon, the picture of the installed one, drawn for the
// window's title bar and task switcher.
class WindowIcon {
  public:
    // Draws it `side` pixels square on the software renderer; none when SDL
    // cannot. The caller frees the surface.
    static SDL_Surface* Draw(int side, Platform::Log& log);
    static void Apply(SDL_Window* window, Platform::Log& log);
};

}  // namespace SorrelDesktop::Desktop
