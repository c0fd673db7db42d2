#pragma once

namespace SorrelDesktop {

// A rectangle of the card table in layout units; y grows downwards. Sizes may
// be negative, in which case nothing lies inside.
class TableArea {
  public:
    constexpr TableArea(float left, float top, float across, float down)
        : x(left), y(top), width(across), height(down) {}

    constexpr float X() const { return x; }
    constexpr float Y() const { return y; }
    constexpr float Width() const { return width; }
    constexpr float Height() const { return height; }

    // The left and top edges belong to the area, the right and bottom edges do
    // not, so areas side by side never both claim a point.
    constexpr bool Contains(float px, float py) const {
        return x <= px && px < x + width && y <= py && py < y + height;
    }

  private:
    float x;
    float y;
    float width;
    float height;
};

}  // namespace SorrelDesktop
