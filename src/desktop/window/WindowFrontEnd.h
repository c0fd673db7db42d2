#pragma once

#include <SDL.h>

#include <ostream>

#include "desktop/window/PointerLines.h"
#include "desktop/window/WindowGeometry.h"
#include "desktop/window/WindowPlatform.h"

namespace SorrelDesktop::Desktop {

// The window front end: keys go to the host's voice menu while it is open
// and otherwise through the table's key map and held-key filter; the mouse
// becomes the card table's "pointer:" lines or the chess table's "point:"
// lines; resizing, focus and minimising reach the table as the platform's
// notices, and a window restored from the task bar lets the table run again
// as the host; each frame is drawn once the table has had its update.
// The window opens where the player left it, else as large as fits; Ctrl
// with plus, minus and 0 zooms it, and its place is kept for the next run.
class WindowFrontEnd {
  public:
    // Gives the window its icon and its place.
    WindowFrontEnd(WindowPlatform& window, std::ostream& output);

    // Starts the table and runs until it is left or the window is closed;
    // the table is destroyed before it returns.
    void Run();

    // The host's frame work and the table's start-up, which Run begins with.
    void Start();
    // Handles one event; false when it closes the window.
    bool Handle(const SDL_Event& event);
    // One frame: the scene's update, then its GUI pass on the window.
    void Frame();
    // Keeps the window's place in the settings file.
    void Remember();

  private:
    void Key(const SDL_KeyboardEvent& key);
    // Ctrl with plus, minus or 0: true when the key zoomed.
    bool ZoomKey(const Platform::KeyPress& press);
    WindowRect Usable() const;
    void Window(const SDL_WindowEvent& window);
    void Pointer(const char* kind, bool touch, int x, int y);
    bool CardTable() const;
    void Send(const std::string& command);

    WindowPlatform& platform;
    std::ostream& out;
    bool chess = false;
    bool pressing = false;
    bool minimised = false;
};

}  // namespace SorrelDesktop::Desktop
