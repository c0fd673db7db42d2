#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/Color.h"
#include "platform/Fonts.h"
#include "platform/Gui.h"
#include "xiangqi/controller/XiangqiController.h"
#include "xiangqi/table/XiangqiLayout.h"

namespace SorrelDesktop {

// Draws the chess table in one GUI pass with three primitives (a filled
// rectangle, a thin line and a soft-edged disc): the header, the options of
// a menu or of setup or else the board with its pieces, cursor, last move and
// a king in check, the notice and the footer. It only reads the controller.
class XiangqiBoardView {
  public:
    // What the pass needs besides the controller.
    struct Setting {
        std::shared_ptr<Platform::Font> Font;
        bool Android;
        // The table's disc texture, made here on first use.
        std::shared_ptr<const Platform::GuiTexture>& Disc;
    };

    // 128 × 128 white pixels whose opacity falls from 1 to 0 over the pixel
    // at distance 63.5 from the centre.
    static std::shared_ptr<const Platform::GuiTexture> MakeDisc();

    static int BaseSize(const XiangqiLayout& layout, bool android);
    // The options on screen: the open menu's items, else the levels in stage
    // 0 and who moves first in stage 1; and the highlighted one.
    static std::vector<std::string> Options(const XiangqiController& table);
    static int Highlighted(const XiangqiController& table);
    // The first option shown: at most six are, the highlighted one among them.
    static int OptionStart(int highlighted);
    static Platform::GuiRect OptionRect(const XiangqiLayout& layout, int index, int start,
                                        int count, bool android);

    static void Fill(Platform::Gui& gui, const Platform::GuiRect& rect, Platform::Color color);
    // A line two pixels thick from (x, y) along (dx, dy).
    static void Line(Platform::Gui& gui, float x, float y, float dx, float dy,
                     Platform::Color color);
    static void Disc(Platform::Gui& gui, const std::shared_ptr<const Platform::GuiTexture>& disc,
                     float x, float y, float radius, Platform::Color color);
    static Platform::LabelStyle TextStyle(const std::shared_ptr<Platform::Font>& font, int size,
                                          Platform::Color color, Platform::TextAnchor alignment);

    static void Draw(Platform::Gui& gui, const XiangqiController& table,
                     const XiangqiLayout& layout, const Setting& setting);

    // The points the last move left and reached, marked on the board.
    static std::vector<int> LastMove(const XiangqiGame& game);
    // The square of the king of the side to move when it is in check, else −1.
    static int CheckedKing(const XiangqiGame& game);

  private:
    static void Text(Platform::Gui& gui, const Setting& setting, const Platform::GuiRect& rect,
                     const std::string& text, int size, Platform::Color color);
    static void OptionList(Platform::Gui& gui, const XiangqiController& table,
                           const XiangqiLayout& layout, const Setting& setting, int base);
    static void Board(Platform::Gui& gui, const XiangqiController& table, const XiangqiGame& game,
                      const XiangqiLayout& layout, const Setting& setting);
    static void Piece(Platform::Gui& gui, const Setting& setting, char piece, bool held, float x,
                      float y, float s);
};

}  // namespace SorrelDesktop
