/*
 * Checks the board geometry that drawing and pointing share: the step between points, the bands
 * for header, notice and footer, and Hit, which turns a screen position into a column and row. The
 * expected numbers are worked by hand for one desktop and one phone size. The last two tests walk
 * the edges of the frame, where rounding decides whether a position still names a point.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "xiangqi/table/XiangqiLayout.h"

namespace SorrelDesktop {
namespace {

TEST(XiangqiLayout, DesktopBoardIsCentredUnderTheHeader) {
    const XiangqiLayout layout(1280, 720, false);
    EXPECT_FLOAT_EQ(layout.StepX(), 47.6f);
    EXPECT_FLOAT_EQ(layout.StepY(), 47.6f);
    // Eight steps lie between the outer columns: (1280 − 8 × 47.6) / 2 = 449.6.
    EXPECT_FLOAT_EQ(layout.X(), 449.6f);
    EXPECT_FLOAT_EQ(layout.Y(), 107.8f);
    EXPECT_FLOAT_EQ(layout.HeaderY(), 12);
    EXPECT_FLOAT_EQ(layout.HeaderHeight(), 55);
    EXPECT_FLOAT_EQ(layout.NoticeY(), 595);
    EXPECT_FLOAT_EQ(layout.NoticeHeight(), 90);
    EXPECT_FLOAT_EQ(layout.FooterY(), 688);
    EXPECT_FLOAT_EQ(layout.FooterHeight(), 28);
}

TEST(XiangqiLayout, TouchBoardSpansTheWidthBelowAnEmptyQuarter) {
    const XiangqiLayout layout(1080, 2340, true);
    // Nine columns share the full width, 1080 / 9 = 120, and the first point lies half a step in,
    // at 60.
    EXPECT_FLOAT_EQ(layout.StepX(), 120);
    EXPECT_FLOAT_EQ(layout.StepY(), 140.4f);
    EXPECT_FLOAT_EQ(layout.X(), 60);
    EXPECT_FLOAT_EQ(layout.Y(), 772.2f);
    // From top to bottom the screen is split into 25 % empty, 5 % header, 60 % board, 7 % notice
    // and 3 % footer. The board thus runs from 0.3 × 2340 = 702 to 0.9 × 2340 = 2106.
    EXPECT_FLOAT_EQ(layout.Y() - 0.5f * layout.StepY(), 702);
    EXPECT_FLOAT_EQ(layout.Y() + 9.5f * layout.StepY(), 2106);
    EXPECT_FLOAT_EQ(layout.HeaderY(), 585);
    EXPECT_FLOAT_EQ(layout.HeaderHeight(), 117);
    EXPECT_FLOAT_EQ(layout.NoticeY(), 2106);
    EXPECT_FLOAT_EQ(layout.NoticeHeight(), 163.8f);
    EXPECT_FLOAT_EQ(layout.FooterY(), 2269.8f);
    EXPECT_FLOAT_EQ(layout.FooterHeight(), 70.2f);
}

TEST(XiangqiLayout, ATinyWindowStillHasAPositiveStepAndSize) {
    // Sizes of zero or less are raised to 1, and so is the step, so neither can become zero or
    // negative.
    const XiangqiLayout layout(0, -5, false);
    EXPECT_FLOAT_EQ(layout.Width(), 1);
    EXPECT_FLOAT_EQ(layout.Height(), 1);
    EXPECT_FLOAT_EQ(layout.StepX(), 1);
    EXPECT_FLOAT_EQ(layout.StepY(), 1);
}

TEST(XiangqiLayout, HitFindsTheCellAroundEachPointWithTheFrameEdgesInside) {
    const XiangqiLayout layout(1280, 720, false);
    struct Case {
        float x;
        float y;
        bool hit;
        int column;
        int row;
    };
    const float left = layout.X() - 0.5f * layout.StepX();
    const float top = layout.Y() - 0.5f * layout.StepY();
    const float right = layout.X() + 8.5f * layout.StepX();
    const float bottom = layout.Y() + 9.5f * layout.StepY();
    // Half a step is 23.8, so 23.9 left of the first point is just outside and gives column -1.
    // The position (640, 360) lies 5.3 steps down and belongs to row 5. Huge positions must end at
    // the limits of int, since converting such a float directly is undefined.
    const Case cases[] = {
        {449.6f, 107.8f, true, 0, 0},
        {449.6f - 23.9f, 107.8f, false, -1, 0},
        {left + 0.01f, top + 0.01f, true, 0, 0},
        {right - 0.01f, bottom - 0.01f, true, 8, 9},
        {right + 0.01f, 300, false, 9, 4},
        {640, bottom + 0.01f, false, 4, 10},
        {640, 360, true, 4, 5},
        {1e30f, -1e30f, false, 2147483647, -2147483647 - 1},
    };
    for (const Case& c : cases) {
        // Hit has to write both numbers even on a miss; a value left alone would show up as 99.
        int column = 99;
        int row = 99;
        EXPECT_EQ(layout.Hit(c.x, c.y, column, row), c.hit) << c.x << "," << c.y;
        EXPECT_EQ(column, c.column) << c.x << "," << c.y;
        EXPECT_EQ(row, c.row) << c.x << "," << c.y;
    }
}

TEST(XiangqiLayout, EveryPixelOfTheFrameNamesAnOuterPoint) {
    struct Screen {
        float width;
        float height;
        bool android;
    };
    // 1080 x 2340 is the phone on which the top edge named no point.
    for (const Screen& screen : {Screen{1080, 2340, true}, Screen{1280, 720, false},
                                 Screen{720, 1280, true}, Screen{968, 1284, false}}) {
        const XiangqiLayout layout(screen.width, screen.height, screen.android);
        const float left = layout.X() - 0.5f * layout.StepX();
        const float top = layout.Y() - 0.5f * layout.StepY();
        const float right = layout.X() + 8.5f * layout.StepX();
        const float bottom = layout.Y() + 9.5f * layout.StepY();
        int missed = 0;
        int column = 0;
        int row = 0;
        for (float x = std::ceil(left); x < right; ++x) {
            // The exact edge can fall between two pixels, so both it and the first whole pixel row
            // inside are tried.
            for (const float y : {top, std::ceil(top)}) {
                // Adds one for a position that names no point or one outside the top row.
                missed += !layout.Hit(x, y, column, row) || row != 0;
            }
        }
        for (float y = std::ceil(top); y < bottom; ++y) {
            missed += !layout.Hit(left, y, column, row) || column != 0;
        }
        EXPECT_EQ(missed, 0) << screen.width << "x" << screen.height;
        // The corner belongs to both edges at once and must name the first point.
        EXPECT_TRUE(layout.Hit(left, top, column, row));
        EXPECT_EQ(column, 0);
        EXPECT_EQ(row, 0);
    }
}

}  // namespace
}  // namespace SorrelDesktop
