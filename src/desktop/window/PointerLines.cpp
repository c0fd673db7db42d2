/*
 * Builds the command text that carries mouse positions to the tables, both coordinates scaled by
 * Fraction to the window's size.
 */
#include "desktop/window/PointerLines.h"

#include <algorithm>

namespace SorrelDesktop::Desktop {

long long PointerLines::Fraction(int position, int side) {
    const long long whole = std::max(1, side);
    // Widened before multiplying, since an int would overflow for positions beyond 214748. At -1
    // in a side of 800 the result is -(10799 / 800) = -13, where plain division would give -12.
    const long long scaled = static_cast<long long>(position) * 10000;
    // Rounded down also left of and above the window, where SDL reports
    // negative positions during a drag.
    return scaled >= 0 ? scaled / whole : -((-scaled + whole - 1) / whole);
}

std::string PointerLines::Card(const std::string& kind, bool touch, const WindowPoint& point) {
    return "pointer:" + kind + ":" + (touch ? "touch" : "mouse") + ":" +
           std::to_string(Fraction(point.X, point.Width)) + ":" +
           std::to_string(Fraction(point.Y, point.Height));
}

std::string PointerLines::CardBrowseEnd() {
    return "pointer:browse-end";
}

std::string PointerLines::Chess(const WindowPoint& point) {
    return "point:" + std::to_string(Fraction(point.X, point.Width)) + ":" +
           std::to_string(Fraction(point.Y, point.Height));
}

}  // namespace SorrelDesktop::Desktop
