#pragma once

#include <string>

namespace SorrelDesktop::Desktop {

// Where the mouse is, in a window of the given size (all in the window's own
// units, the origin at the top left).
struct WindowPoint {
    int X = 0;
    int Y = 0;
    int Width = 1;
    int Height = 1;
};

// The command words of the mouse. Positions are given in ten-thousandths of
// the window, which the card table's layout and the chess table's screen
// both fill, so the lines do not depend on the pixel density.
class PointerLines {
  public:
    // The card table's "pointer:" line of a press ("down"), a drag ("move"),
    // a release ("up") or a hover ("browse"); `touch` for presses that SDL
    // made from a touch screen.
    static std::string Card(const std::string& kind, bool touch, const WindowPoint& point);
    // The card table forgets the hover when the mouse leaves the window.
    static std::string CardBrowseEnd();
    // The chess table's "point:" line.
    static std::string Chess(const WindowPoint& point);

    // A position as ten-thousandths of the side, rounded down.
    static long long Fraction(int position, int side);
};

}  // namespace SorrelDesktop::Desktop
