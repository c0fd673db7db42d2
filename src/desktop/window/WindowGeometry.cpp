/*
 * Works out the window's rectangle for a first opening, a restored place and a zoom step, within
 * the usable area of the display. Restore takes what Load has read and falls back to First when it
 * is missing or no longer fits. Load and Store share their keys through Key, which keeps separate
 * places for chess and the card table. The window itself is not touched: callers pass rectangles
 * in and apply the result.
 */
#include "desktop/window/WindowGeometry.h"

#include <algorithm>
#include <cmath>

namespace SorrelDesktop::Desktop {

namespace {

// What a first window leaves of the display for the panels and the desktop.
constexpr double kDisplayShare = 0.9;
// Each zoom step, of the window's size.
constexpr double kZoomStep = 1.1;
// The chess layout: a board step for each of nine files plus the margins,
// ten ranks plus the header, notice and footer bands.
constexpr int kChessSideMargins = 32;
constexpr int kChessBands = 244;
// Room for the chess table's footer line.
constexpr int kChessTextWidth = 640;

int Share(int side) {
    return static_cast<int>(std::floor(side * kDisplayShare));
}

WindowRect Centred(int width, int height, const WindowRect& usable) {
    // The inner max keeps the upper bound at 1 or more, as std::clamp is undefined when its bounds
    // are reversed.
    width = std::clamp(width, 1, std::max(1, usable.Width));
    height = std::clamp(height, 1, std::max(1, usable.Height));
    return {usable.X + (usable.Width - width) / 2, usable.Y + (usable.Height - height) / 2, width,
            height};
}

std::string Key(bool chess, const char* part) {
    return std::string(chess ? "sorrel.window.xiangqi." : "sorrel.window.doudizhu.") + part;
}

}  // namespace

WindowRect WindowGeometry::First(const WindowRect& usable, bool chess) {
    const int width = Share(usable.Width);
    const int height = Share(usable.Height);
    if (!chess) {
        return Centred(width, height, usable);
    }
    // The tighter direction sets the step. For a share of 1728 by 936 it is min(1696 / 9, 692 /
    // 10) = min(188, 69) = 69, which makes the window 9 * 69 + 32 = 653 wide and 10 * 69 + 244 =
    // 934 high.
    const int step =
        std::max(1, std::min((width - kChessSideMargins) / 9, (height - kChessBands) / 10));
    const int boardWidth = 9 * step + kChessSideMargins;
    return Centred(std::min(width, std::max(boardWidth, kChessTextWidth)),
                   std::min(height, 10 * step + kChessBands), usable);
}

WindowRect WindowGeometry::Restore(const std::optional<WindowRect>& stored,
                                   const WindowRect& usable, bool chess) {
    if (!stored) {
        return First(usable, chess);
    }
    const WindowRect& place = *stored;
    // The whole window must lie in the usable area. One unit over an edge, say after a change of
    // display, drops the stored place.
    const bool fits = place.Width >= SmallestWidth && place.Height >= SmallestHeight &&
                      place.X >= usable.X && place.Y >= usable.Y &&
                      place.X + place.Width <= usable.X + usable.Width &&
                      place.Y + place.Height <= usable.Y + usable.Height;
    return fits ? place : First(usable, chess);
}

WindowRect WindowGeometry::Zoom(const WindowRect& now, int step, const WindowRect& usable) {
    // Only the sign of step counts. In and out undo each other up to rounding: 1000 becomes 1100,
    // then 1000 again.
    const double factor = step > 0 ? kZoomStep : 1.0 / kZoomStep;
    const int width = std::clamp(static_cast<int>(std::lround(now.Width * factor)),
                                 std::min(SmallestWidth, usable.Width), usable.Width);
    const int height = std::clamp(static_cast<int>(std::lround(now.Height * factor)),
                                  std::min(SmallestHeight, usable.Height), usable.Height);
    // About the centre, moved back onto the display where it would leave it.
    const int x =
        std::clamp(now.X + (now.Width - width) / 2, usable.X, usable.X + usable.Width - width);
    const int y =
        std::clamp(now.Y + (now.Height - height) / 2, usable.Y, usable.Y + usable.Height - height);
    return {x, y, width, height};
}

std::optional<WindowRect> WindowGeometry::Load(const Platform::Settings& settings, bool chess) {
    const WindowRect place{settings.GetInt(Key(chess, "x"), 0), settings.GetInt(Key(chess, "y"), 0),
                           settings.GetInt(Key(chess, "width"), 0),
                           settings.GetInt(Key(chess, "height"), 0)};
    // Keys that were never stored read as 0, so an empty size means no place. X and Y are not
    // tested, as 0 is a proper position.
    if (place.Width <= 0 || place.Height <= 0) {
        return std::nullopt;
    }
    return place;
}

// Changes the settings object only; the caller saves it.
void WindowGeometry::Store(Platform::Settings& settings, bool chess, const WindowRect& place) {
    settings.SetInt(Key(chess, "x"), place.X);
    settings.SetInt(Key(chess, "y"), place.Y);
    settings.SetInt(Key(chess, "width"), place.Width);
    settings.SetInt(Key(chess, "height"), place.Height);
}

}  // namespace SorrelDesktop::Desktop
