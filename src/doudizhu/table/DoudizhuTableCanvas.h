#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "doudizhu/table/DoudizhuTable.h"
#include "doudizhu/table/ITableCanvas.h"
#include "platform/Color.h"
#include "platform/Fonts.h"
#include "platform/Gui.h"

namespace SorrelDesktop {

// The card table's canvas on the GUI pass: boxes are the white texture
// tinted and rounded, texts are labels in one cached style per size and
// flags, with the colour set at each call.
class DoudizhuTable::VellumTableCanvas : public ITableCanvas {
  public:
    // An empty font draws in the GUI's default font.
    VellumTableCanvas(Platform::Gui& surface, std::shared_ptr<Platform::Font> textFont)
        : gui(surface), font(std::move(textFont)) {}

    static Platform::Color ColorOf(std::uint32_t rgb);
    static Platform::GuiRect RectOf(const TableArea& area);

    void Box(TableArea area, std::uint32_t color, float radius) override;
    void Text(TableArea area, const std::string& value, int size, std::uint32_t color,
              bool centered, bool wrap, bool bold) override;

    const Platform::Gui& Surface() const { return gui; }
    const std::shared_ptr<Platform::Font>& Font() const { return font; }

  private:
    Platform::Gui& gui;
    const std::shared_ptr<Platform::Font> font;
    std::map<std::int32_t, Platform::LabelStyle> styles;
};

}  // namespace SorrelDesktop
