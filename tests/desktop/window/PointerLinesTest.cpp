/*
 * Checks the text lines made from pointer positions, with coordinates as ten-thousandths of the
 * window's size.
 */
#include "desktop/window/PointerLines.h"

#include <gtest/gtest.h>

namespace SorrelDesktop::Desktop {
namespace {

TEST(PointerLinesTest, PositionsAreTenThousandthsOfTheWindow) {
    EXPECT_EQ(PointerLines::Card("down", false, {300, 400, 600, 800}),
              "pointer:down:mouse:5000:5000");
    // 799 of 800 is 9987.5 ten-thousandths, and the fraction is dropped.
    EXPECT_EQ(PointerLines::Card("up", true, {0, 799, 600, 800}), "pointer:up:touch:0:9987");
    EXPECT_EQ(PointerLines::Card("browse", false, {599, 1, 600, 800}),
              "pointer:browse:mouse:9983:12");
    EXPECT_EQ(PointerLines::Chess({640, 360, 1280, 720}), "point:5000:5000");
    EXPECT_EQ(PointerLines::CardBrowseEnd(), "pointer:browse-end");
}

TEST(PointerLinesTest, DragsOutsideTheWindowKeepTheirSide) {
    // SDL reports positions past the edges while the button is held.
    EXPECT_EQ(PointerLines::Card("move", false, {-3, 900, 600, 800}),
              "pointer:move:mouse:-50:11250");
    // Rounding goes down, not towards zero: -16.67 becomes -17. A size of 0 counts as 1, giving 5
    // * 10000.
    EXPECT_EQ(PointerLines::Fraction(-1, 600), -17);
    EXPECT_EQ(PointerLines::Fraction(5, 0), 50000);
}

}  // namespace
}  // namespace SorrelDesktop::Desktop
