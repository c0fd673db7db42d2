#pragma once

namespace SorrelDesktop {

// Screen geometry of the chess table in pixels, origin at the top left: the
// header, notice and footer bands and the board's points. Screen column 0 to
// 8 runs left to right, screen row 0 to 9 top to bottom; the player's own
// side is always the bottom. Made anew for each pass and pointer word.
class XiangqiLayout {
  public:
    XiangqiLayout(float width, float height, bool android);

    float Width() const { return width; }
    float Height() const { return height; }
    // The centre of the top-left board point.
    float X() const { return x; }
    float Y() const { return y; }
    float StepX() const { return stepX; }
    float StepY() const { return stepY; }
    float HeaderY() const { return headerY; }
    float HeaderHeight() const { return headerHeight; }
    float NoticeY() const { return noticeY; }
    float NoticeHeight() const { return noticeHeight; }
    float FooterY() const { return footerY; }
    float FooterHeight() const { return footerHeight; }

    // The screen cell under a pixel. Each cell is one step square around its
    // point, the frame's edges belonging to the outer cells; `column` and
    // `row` are written even when the pixel is off the board.
    bool Hit(float pixelX, float pixelY, int& column, int& row) const;

  private:
    float width;
    float height;
    float x;
    float y;
    float stepX;
    float stepY;
    float headerY;
    float headerHeight;
    float noticeY;
    float noticeHeight;
    float footerY;
    float footerHeight;
};

}  // namespace SorrelDesktop
