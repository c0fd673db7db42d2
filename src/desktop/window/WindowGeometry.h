#pragma once

#include <optional>
#include <string>

#include "platform/Settings.h"

namespace SorrelDesktop::Desktop {

// A window's place on the desktop, in the desktop's units.
struct WindowRect {
    int X = 0;
    int Y = 0;
    int Width = 0;
    int Height = 0;

    bool operator==(const WindowRect&) const = default;
};

// Where a table's window opens and how large: as large as fits the usable
// part of the display (a low-vision player reads the table at this size),
// in the table's shape, or where the player last left it.
class WindowGeometry {
  public:
    // The smallest window the zoom keeps.
    static constexpr int SmallestWidth = 320;
    static constexpr int SmallestHeight = 320;

    // The card table fits any shape and takes the display's; the chess board
    // takes the height it needs for its ten rows and a width for its text.
    static WindowRect First(const WindowRect& usable, bool chess);
    // The stored place when it still fits the display, else the first one.
    static WindowRect Restore(const std::optional<WindowRect>& stored, const WindowRect& usable,
                              bool chess);
    // A zoom step larger (+1) or smaller (-1), about the window's centre and
    // within the display.
    static WindowRect Zoom(const WindowRect& now, int step, const WindowRect& usable);

    // Each table's window is kept under its own keys of the settings file.
    static std::optional<WindowRect> Load(const Platform::Settings& settings, bool chess);
    static void Store(Platform::Settings& settings, bool chess, const WindowRect& place);
};

}  // namespace SorrelDesktop::Desktop
