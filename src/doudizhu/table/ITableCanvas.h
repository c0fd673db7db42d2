#pragma once

#include <cstdint>
#include <string>

#include "doudizhu/table/TableArea.h"

namespace SorrelDesktop {

// The two drawing operations the card table's screens are made of, in layout
// units. Colours are opaque 0xRRGGBB values.
class ITableCanvas {
  public:
    virtual ~ITableCanvas() = default;

    // Fills the area, its corners rounded by `radius`.
    virtual void Box(TableArea area, std::uint32_t color, float radius) = 0;
    // Writes `value` inside the area at font size `size`, clipped to it.
    virtual void Text(TableArea area, const std::string& value, int size, std::uint32_t color,
                      bool centered, bool wrap, bool bold) = 0;
};

}  // namespace SorrelDesktop
