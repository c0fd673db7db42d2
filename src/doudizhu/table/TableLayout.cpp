/*
 * Derives the figures of the table's geometry once, in the constructor, from the screen's size and
 * orientation; the methods then work out rectangles from them and an index. Nothing changes after
 * construction, so a new screen size needs a new object. Indices are not range checked.
 */
#include "doudizhu/table/TableLayout.h"

#include <algorithm>

namespace SorrelDesktop {

namespace {

float Units(int n) {
    return static_cast<float>(n);
}

}  // namespace

// Figures are single precision, evaluated left to right, so that the drawing
// and the hit tests agree to the last bit on every screen.
TableLayout::TableLayout(float screenWidth, float screenHeight)
    : portrait(screenWidth < screenHeight) {
    // Keeps the divisions below finite when the screen reports zero width.
    const float across = std::max(1.0f, screenWidth);
    if (portrait) {
        width = 600.0f;
        height = std::max(800.0f, 600.0f * screenHeight / across);
        margin = 24.0f;
        columns = 4;
        handTop = 352.0f;
    } else {
        width = 1000.0f;
        // The floor wins on wide screens: 1920 by 1080 gives 562.5, so the canvas is 670 high.
        height = std::max(670.0f, 1000.0f * screenHeight / across);
        margin = 44.0f;
        columns = 8;
        handTop = 320.0f;
    }
    contentWidth = width - 2.0f * margin;
    // Fifteen ranks in four columns need four rows, which share the space between the hand and the
    // notice box. At height 800 that is 332 / 4 = 83 units a row; from 1124 upwards the cap of 164
    // holds.
    rowStep = portrait ? std::min(164.0f, (height - 108.0f - 352.0f - 8.0f) * 0.25f) : 116.0f;
    cardWidth = contentWidth / Units(columns) - 10.0f;
    cardHeight = portrait ? rowStep - 18.0f : 98.0f;
}

float TableLayout::NoticeTop() const {
    return height - 108.0f;
}

float TableLayout::CardX(int slot) const {
    return margin + contentWidth / Units(columns) * Units(slot % columns);
}

float TableLayout::CardY(int slot, bool selected) const {
    // Slot 9 in landscape is in row 1: 320 + 116 = 436, or 424 when lifted.
    return handTop + rowStep * Units(slot / columns) - (selected ? 12.0f : 0.0f);
}

float TableLayout::VisualHandTop() const {
    return height - std::max(height * 0.25f, portrait ? 224.0f : 178.0f);
}

int TableLayout::VisualColumns() const {
    return portrait ? 5 : 8;
}

float TableLayout::VisualStep() const {
    // The divisor is the number of rows that fifteen ranks fill in VisualColumns, so the two must
    // change together.
    return (height - VisualHandTop() - 38.0f) / (portrait ? 3.0f : 2.0f);
}

TableArea TableLayout::VisualCard(int slot, bool raised) const {
    const int c = VisualColumns();
    const float step = VisualStep();
    return TableArea(margin + contentWidth * Units(slot % c) / Units(c),
                     VisualHandTop() + 26.0f + step * Units(slot / c) - (raised ? 6.0f : 0.0f),
                     contentWidth / Units(c) - 8.0f, step - 8.0f);
}

TableArea TableLayout::Mode() const {
    return TableArea(width * 0.62f, height * 0.012f, width * 0.34f,
                     std::min(54.0f, height * 0.068f));
}

TableArea TableLayout::Action(int index) const {
    return TableArea(margin + contentWidth * Units(index) * 0.25f, VisualHandTop() - 72.0f,
                     contentWidth * 0.25f - 8.0f, 54.0f);
}

TableArea TableLayout::Choice(int index) const {
    const int a = portrait ? 2 : 4;
    // Integer division picks the row: in portrait, index 3 goes to column 1, row 1, at y 272.
    return TableArea(margin + contentWidth * Units(index % a) / Units(a),
                     Units(index / a * 62 + 210), contentWidth / Units(a) - 10.0f, 52.0f);
}

TableArea TableLayout::Start() const {
    return TableArea(margin, 218.0f, contentWidth, 64.0f);
}

TableArea TableLayout::HelpPage(int index) const {
    return TableArea(margin + contentWidth * Units(index) * 0.5f, height - 76.0f,
                     contentWidth * 0.5f - 10.0f, 54.0f);
}

TableArea TableLayout::HelpExit() const {
    return TableArea(margin, 20.0f, 150.0f, 56.0f);
}

TableArea TableLayout::LobbyChoice(int row) const {
    return TableArea(margin, Units(row * 55 + 220), contentWidth, 49.0f);
}

}  // namespace SorrelDesktop
