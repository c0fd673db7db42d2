/*
 * Stores each box and text it is given, with all the arguments, so a test can look up what was
 * drawn instead of reading pixels. Both lists keep drawing order and nothing here empties them, so
 * two drawing passes on one canvas add up. Lookups by area allow a small tolerance, and the
 * finders return copies that stay valid when more is drawn.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "doudizhu/table/ITableCanvas.h"
#include "doudizhu/table/TableArea.h"

namespace SorrelDesktop::Testing {

struct DrawnBox {
    TableArea area;
    std::uint32_t color;
    float radius;
};

struct DrawnText {
    TableArea area;
    std::string value;
    int size;
    std::uint32_t color;
    bool centered;
    bool wrap;
    bool bold;
};

// A canvas that keeps what it is asked to draw.
class RecordingCanvas : public ITableCanvas {
  public:
    void Box(TableArea area, std::uint32_t color, float radius) override {
        boxes.push_back({area, color, radius});
    }
    void Text(TableArea area, const std::string& value, int size, std::uint32_t color,
              bool centered, bool wrap, bool bold) override {
        texts.push_back({area, value, size, color, centered, wrap, bold});
    }

    // The first text with this value.
    std::optional<DrawnText> FindText(const std::string& value) const {
        for (const DrawnText& text : texts) {
            if (text.value == value) {
                return text;
            }
        }
        return std::nullopt;
    }
    // The first box covering exactly this area.
    std::optional<DrawnBox> FindBox(const TableArea& area) const {
        for (const DrawnBox& box : boxes) {
            if (Same(box.area, area)) {
                return box;
            }
        }
        return std::nullopt;
    }
    // Tells an area drawn once from one drawn over again, which FindBox can't, as it stops at the
    // first match.
    int CountBoxes(const TableArea& area) const {
        int count = 0;
        for (const DrawnBox& box : boxes) {
            count += Same(box.area, area) ? 1 : 0;
        }
        return count;
    }

    static bool Same(const TableArea& a, const TableArea& b) {
        // Layout figures are computed floats, so each edge may differ by just under 0.01: 134.4
        // matches 134.405 but not 134.42.
        auto near = [](float x, float y) { return x - y < 0.01f && y - x < 0.01f; };
        return near(a.X(), b.X()) && near(a.Y(), b.Y()) && near(a.Width(), b.Width()) &&
               near(a.Height(), b.Height());
    }

    std::vector<DrawnBox> boxes;
    std::vector<DrawnText> texts;
};

}  // namespace SorrelDesktop::Testing
