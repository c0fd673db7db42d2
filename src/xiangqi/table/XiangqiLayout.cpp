#include "xiangqi/table/XiangqiLayout.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace SorrelDesktop {

namespace {

// The cell index of an offset in steps; pixels far off the board stay far
// off without overflowing an int.
int Cell(float offset, float step) {
    const double cell = std::floor(offset / step + 0.5f);
    constexpr double low = std::numeric_limits<int>::min();
    constexpr double high = std::numeric_limits<int>::max();
    return static_cast<int>(std::clamp(std::isnan(cell) ? low : cell, low, high));
}

}  // namespace

XiangqiLayout::XiangqiLayout(float screenWidth, float screenHeight, bool android)
    : width(std::max(1.0f, screenWidth)), height(std::max(1.0f, screenHeight)) {
    const float w = width;
    const float h = height;
    if (android) {
        // The board spans the full width and the band from 0.3 h to 0.9 h.
        stepY = 0.06f * h;
        stepX = w / 9.0f;
        x = stepX * 0.5f;
        y = 0.3f * h + 0.5f * stepY;
        headerY = 0.25f * h;
        headerHeight = 0.05f * h;
        noticeY = 0.9f * h;
        noticeHeight = 0.07f * h;
        footerY = 0.97f * h;
        footerHeight = 0.03f * h;
        return;
    }
    const float step = std::max(1.0f, std::min((w - 32.0f) / 9.0f, (h - 244.0f) / 10.0f));
    stepX = step;
    stepY = step;
    x = (w - 8.0f * step) * 0.5f;
    y = step * 0.5f + 84.0f;
    headerY = 12.0f;
    headerHeight = 55.0f;
    noticeY = h - 125.0f;
    noticeHeight = 90.0f;
    footerY = h - 32.0f;
    footerHeight = 28.0f;
}

bool XiangqiLayout::Hit(float pixelX, float pixelY, int& column, int& row) const {
    column = Cell(pixelX - x, stepX);
    row = Cell(pixelY - y, stepY);
    const bool inside = x - 0.5f * stepX <= pixelX && pixelX < x + 8.5f * stepX &&
                        y - 0.5f * stepY <= pixelY && pixelY < y + 9.5f * stepY;
    if (inside) {
        // The frame's edges belong to the outer points, also where rounding
        // puts an edge a hair past the last cell.
        column = std::clamp(column, 0, 8);
        row = std::clamp(row, 0, 9);
    }
    return inside;
}

}  // namespace SorrelDesktop
