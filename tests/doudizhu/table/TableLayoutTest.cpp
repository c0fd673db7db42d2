/*
 * Pins the table's geometry for typical and extreme screen sizes. A layout takes pixels and works
 * in its own units: 600 wide in portrait and 1000 in landscape, with the height following the
 * screen's aspect ratio down to a minimum. Cards, buttons and hit areas derive from those units,
 * so one changed constant shows up in several expectations.
 */
#include <gtest/gtest.h>

#include "doudizhu/table/TableLayout.h"

namespace SorrelDesktop {
namespace {

// Figures with two decimals are the rounded ones a designer reads off.
constexpr float Near = 0.006f;

void ExpectArea(const TableArea& a, float x, float y, float width, float height) {
    EXPECT_NEAR(a.X(), x, Near);
    EXPECT_NEAR(a.Y(), y, Near);
    EXPECT_NEAR(a.Width(), width, Near);
    EXPECT_NEAR(a.Height(), height, Near);
}

TEST(TableLayoutTest, TallPhoneCapsTheRowStep) {
    const TableLayout l(1080, 2400);
    EXPECT_TRUE(l.Portrait());
    EXPECT_FLOAT_EQ(l.Width(), 600);
    // 600 * 2400 / 1080 = 1333.33.
    EXPECT_NEAR(l.Height(), 1333.33f, Near);
    EXPECT_FLOAT_EQ(l.Margin(), 24);
    EXPECT_FLOAT_EQ(l.ContentWidth(), 552);
    EXPECT_EQ(l.Columns(), 4);
    EXPECT_FLOAT_EQ(l.HandTop(), 352);
    // The cap: the shorter 720 x 1280 screen below gets 149.67, and without a limit a taller one
    // would spread its rows further. The card is 18 units lower than the step, here 146.
    EXPECT_FLOAT_EQ(l.RowStep(), 164);
    EXPECT_FLOAT_EQ(l.CardWidth(), 128);
    EXPECT_FLOAT_EQ(l.CardHeight(), 146);
    EXPECT_NEAR(l.VisualHandTop(), 1000, Near);
    EXPECT_NEAR(l.VisualStep(), 98.44f, Near);
    EXPECT_NEAR(l.NoticeTop(), 1225.33f, Near);
    EXPECT_EQ(l.VisualColumns(), 5);
}

TEST(TableLayoutTest, PortraitPhoneAreas) {
    const TableLayout l(720, 1280);
    EXPECT_NEAR(l.Height(), 1066.67f, Near);
    EXPECT_NEAR(l.RowStep(), 149.67f, Near);
    EXPECT_NEAR(l.CardHeight(), 131.67f, Near);
    EXPECT_NEAR(l.VisualHandTop(), 800, Near);
    EXPECT_NEAR(l.VisualStep(), 76.22f, Near);

    ExpectArea(l.Mode(), 372, 12.8f, 204, 54);
    // Four buttons share the content width: 552 / 4 = 138 per step, less a gap of 8, gives 130.
    // The fourth starts at 24 + 3 * 138 = 438.
    ExpectArea(l.Action(0), 24, 728, 130, 54);
    ExpectArea(l.Action(3), 438, 728, 130, 54);
    ExpectArea(l.Choice(0), 24, 210, 266, 52);
    // Two choices per row in portrait, so index 3 is the second one in the second row.
    ExpectArea(l.Choice(3), 300, 272, 266, 52);
    ExpectArea(l.Start(), 24, 218, 552, 64);
    ExpectArea(l.HelpPage(0), 24, 990.67f, 266, 54);
    ExpectArea(l.HelpPage(1), 300, 990.67f, 266, 54);
    ExpectArea(l.HelpExit(), 24, 20, 150, 56);
    ExpectArea(l.LobbyChoice(2), 24, 330, 552, 49);
    ExpectArea(l.VisualCard(0, false), 24, 826, 102.4f, 68.22f);
    // Five cards per row put slot 6 in column 1 of row 1: x is 24 + 552 / 5 = 134.4, and y is 826
    // + 76.22, less 6 for being raised.
    ExpectArea(l.VisualCard(6, true), 134.4f, 896.22f, 102.4f, 68.22f);
}

TEST(TableLayoutTest, PortraitGridWrapsAfterFourCards) {
    const TableLayout l(720, 1280);
    EXPECT_FLOAT_EQ(l.CardX(0), 24);
    EXPECT_FLOAT_EQ(l.CardX(3), 438);
    EXPECT_FLOAT_EQ(l.CardX(4), 24);
    EXPECT_FLOAT_EQ(l.CardY(3, false), 352);
    EXPECT_FLOAT_EQ(l.CardY(4, false), l.HandTop() + l.RowStep());
    // A lifted card moves up 12 units in this grid, from 352 to 340.
    EXPECT_FLOAT_EQ(l.CardY(1, true), 340);
}

TEST(TableLayoutTest, WideScreenKeepsTheMinimumHeight) {
    const TableLayout l(1920, 1080);
    EXPECT_FALSE(l.Portrait());
    EXPECT_FLOAT_EQ(l.Width(), 1000);
    EXPECT_FLOAT_EQ(l.Height(), 670);  // not the 562.5 of the aspect ratio
    EXPECT_FLOAT_EQ(l.Margin(), 44);
    EXPECT_FLOAT_EQ(l.ContentWidth(), 912);
    EXPECT_EQ(l.Columns(), 8);
    EXPECT_FLOAT_EQ(l.HandTop(), 320);
    EXPECT_FLOAT_EQ(l.RowStep(), 116);
    EXPECT_FLOAT_EQ(l.CardWidth(), 104);
    EXPECT_FLOAT_EQ(l.CardHeight(), 98);
    EXPECT_FLOAT_EQ(l.VisualHandTop(), 492);
    EXPECT_FLOAT_EQ(l.VisualStep(), 70);
    EXPECT_EQ(l.VisualColumns(), 8);
    EXPECT_FLOAT_EQ(l.NoticeTop(), 562);

    ExpectArea(l.Mode(), 620, 8.04f, 340, 45.56f);
    ExpectArea(l.Action(0), 44, 420, 220, 54);
    // Landscape fits four choices per row, so index 5 is again the second one in the second row.
    ExpectArea(l.Choice(5), 272, 272, 218, 52);
    ExpectArea(l.VisualCard(9, false), 158, 588, 106, 62);
    EXPECT_FLOAT_EQ(l.CardX(8), 44);
    EXPECT_FLOAT_EQ(l.CardY(8, false), 436);
}

TEST(TableLayoutTest, SquareScreenIsLandscape) {
    const TableLayout l(1000, 1000);
    // Portrait needs a height greater than the width; equal sides don't count.
    EXPECT_FALSE(l.Portrait());
    EXPECT_FLOAT_EQ(l.Width(), 1000);
    EXPECT_FLOAT_EQ(l.Height(), 1000);
    EXPECT_FLOAT_EQ(l.VisualHandTop(), 750);
    EXPECT_FLOAT_EQ(l.VisualStep(), 106);
}

// A window can briefly report no size, and the aspect ratio divides by the width. With a width of
// one, 0 x 2 gives 600 * 2 / 1 = 1200. At 0 x 0 the height stays zero, so the screen is landscape
// and gets the minimum of 670.
TEST(TableLayoutTest, ZeroWidthCountsAsOnePixel) {
    const TableLayout tall(0, 2);
    EXPECT_TRUE(tall.Portrait());
    EXPECT_FLOAT_EQ(tall.Height(), 1200);
    const TableLayout empty(0, 0);
    EXPECT_FALSE(empty.Portrait());
    EXPECT_FLOAT_EQ(empty.Height(), 670);
}

// With the right and bottom edges left out, a point on the border of two touching areas belongs to
// just one of them.
TEST(TableAreaTest, OwnsItsLeftAndTopEdgesOnly) {
    const TableArea a(10, 20, 30, 40);
    EXPECT_TRUE(a.Contains(10, 20));
    EXPECT_TRUE(a.Contains(39.99f, 59.99f));
    EXPECT_FALSE(a.Contains(40, 30));
    EXPECT_FALSE(a.Contains(20, 60));
    EXPECT_FALSE(a.Contains(9.99f, 30));
    // The point 8 lies between 5 and 10, but a negative width must not be read as an area reaching
    // to the left.
    EXPECT_FALSE(TableArea(10, 20, -5, 40).Contains(8, 30));
}

}  // namespace
}  // namespace SorrelDesktop
