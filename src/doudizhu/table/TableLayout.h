#pragma once

#include "doudizhu/table/TableArea.h"

namespace SorrelDesktop {

// Geometry of the card table on a canvas of fixed width (600 units in
// portrait, 1000 in landscape) whose height follows the screen's aspect ratio.
// Drawing and pointer hit tests share these rectangles. Slot indices count the
// cards actually shown, not ranks.
class TableLayout {
  public:
    TableLayout(float screenWidth, float screenHeight);

    bool Portrait() const { return portrait; }
    float Width() const { return width; }
    float Height() const { return height; }
    float Margin() const { return margin; }
    float ContentWidth() const { return contentWidth; }
    float HandTop() const { return handTop; }
    float RowStep() const { return rowStep; }
    float CardWidth() const { return cardWidth; }
    float CardHeight() const { return cardHeight; }
    int Columns() const { return columns; }

    // The voice-gesture hand grid and its notice box.
    float NoticeTop() const;
    float CardX(int slot) const;
    float CardY(int slot, bool selected) const;

    // The card-view hand.
    float VisualHandTop() const;
    int VisualColumns() const;
    float VisualStep() const;
    TableArea VisualCard(int slot, bool raised) const;

    // Buttons and rows.
    TableArea Mode() const;
    TableArea Action(int index) const;
    TableArea Choice(int index) const;
    TableArea Start() const;
    TableArea HelpPage(int index) const;
    TableArea HelpExit() const;
    TableArea LobbyChoice(int row) const;

  private:
    bool portrait;
    float width;
    float height;
    float margin;
    float contentWidth;
    float handTop;
    float rowStep;
    float cardWidth;
    float cardHeight;
    int columns;
};

}  // namespace SorrelDesktop
