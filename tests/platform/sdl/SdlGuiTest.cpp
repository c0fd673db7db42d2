/*
 * Draws boxes, textures and labels on an off-screen canvas and checks the pixels read back. Each
 * test makes a SoftwareCanvas, which starts black, sets a matrix if it needs one, draws through
 * Gui() and calls Read. Shapes are sampled at single points, often just inside and just outside an
 * edge, so that both a missing and an oversized shape fail. Text is measured by the box of its lit
 * pixels instead, with some slack, as the exact pixels depend on the font.
 */
#include "platform/sdl/SdlGui.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "SoftwareCanvas.h"
#include "platform/sdl/SdlFonts.h"

namespace SorrelDesktop {
namespace {

using Platform::Color;
using Platform::GuiMatrix;
using Platform::GuiRect;
using Platform::GuiTexture;
using Testing::Image;
using Testing::Rgb;
using Testing::SoftwareCanvas;

const Rgb kBlack{0, 0, 0};
const Rgb kRed{255, 0, 0};
const Color kRedTint{1, 0, 0, 1};

// The lit pixels' bounding box: left, top, right, bottom (exclusive).
struct Bounds {
    // The box starts inside out, so the first lit pixel sets all four sides. That pixel makes
    // `right` at least 1, which is why Empty needs to look at nothing else.
    int left = 1 << 30;
    int top = 1 << 30;
    int right = -1;
    int bottom = -1;
    bool Empty() const { return right < 0; }
};

Bounds Lit(const Image& image) {
    Bounds bounds;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            // The tolerance of 40 keeps the faintest edge pixels of smoothed glyphs from widening
            // the box.
            if (image.Differs(x, y, kBlack, 40)) {
                bounds.left = std::min(bounds.left, x);
                bounds.top = std::min(bounds.top, y);
                bounds.right = std::max(bounds.right, x + 1);
                bounds.bottom = std::max(bounds.bottom, y + 1);
            }
        }
    }
    return bounds;
}

std::shared_ptr<const GuiTexture> Disc() {
    std::vector<std::uint8_t> pixels(128 * 128 * 4, 255);
    for (int y = 0; y < 128; ++y) {
        for (int x = 0; x < 128; ++x) {
            // The centre of pixels 0 to 127 is 63.5. Alpha falls from full to nothing over the
            // last pixel of the radius: d = 63 gives 0.5, stored as 128. The colour stays white
            // throughout, so the tint alone decides what is seen.
            const double d = std::hypot(x - 63.5, y - 63.5);
            pixels[static_cast<std::size_t>((y * 128 + x) * 4 + 3)] =
                static_cast<std::uint8_t>(std::lround(std::clamp(63.5 - d, 0.0, 1.0) * 255));
        }
    }
    return std::make_shared<const GuiTexture>(128, 128, std::move(pixels));
}

Platform::LabelStyle Chinese(int size) {
    Platform::LabelStyle style;
    style.TextFont = std::make_shared<Platform::NamedFont>("DoudizhuFont", 0);
    style.FontSize = size;
    // Without padding, the expected text positions follow from the label's rectangle alone.
    style.Padding = 0;
    return style;
}

TEST(SdlGuiTest, BoxesFillTheirRectangleInTheTint) {
    SoftwareCanvas canvas(80, 60);
    canvas.Gui().DrawTexture(GuiRect{10, 10, 40, 20}, GuiTexture::White(), kRedTint, 0);
    const Image image = canvas.Read();
    EXPECT_TRUE(image.Near(30, 20, kRed)) << image.At(30, 20);
    EXPECT_TRUE(image.Near(10, 10, kRed)) << image.At(10, 10);
    // The box covers x from 10 to 49 and y from 10 to 29; 10 + 40 = 50 is the first column
    // outside.
    EXPECT_TRUE(image.Near(49, 29, kRed)) << image.At(49, 29);
    EXPECT_TRUE(image.Near(9, 20, kBlack)) << image.At(9, 20);
    EXPECT_TRUE(image.Near(50, 20, kBlack)) << image.At(50, 20);
    EXPECT_TRUE(image.Near(30, 30, kBlack)) << image.At(30, 30);
}

TEST(SdlGuiTest, RoundedCornersLeaveTheCornersOut) {
    SoftwareCanvas canvas(60, 60);
    // The radius is limited to half the side: a circle.
    canvas.Gui().DrawTexture(GuiRect{10, 10, 40, 40}, GuiTexture::White(), kRedTint, 100);
    const Image image = canvas.Read();
    EXPECT_TRUE(image.Near(30, 30, kRed));
    EXPECT_TRUE(image.Near(30, 11, kRed)) << image.At(30, 11);
    // The radius of 100 becomes 20 about (30, 30). This pixel is some 24.7 away, outside the
    // circle but inside the square.
    EXPECT_TRUE(image.Near(12, 12, kBlack)) << image.At(12, 12);
    EXPECT_TRUE(image.Near(47, 47, kBlack)) << image.At(47, 47);
}

TEST(SdlGuiTest, TheTransformScalesAndRotatesWhatIsDrawn) {
    SoftwareCanvas canvas(100, 100);
    canvas.Gui().SetMatrix(GuiMatrix::Scale(2, 2));
    canvas.Gui().DrawTexture(GuiRect{10, 10, 10, 10}, GuiTexture::White(), kRedTint, 0);
    Image image = canvas.Read();
    EXPECT_TRUE(image.Near(25, 25, kRed));
    EXPECT_TRUE(image.Near(38, 38, kRed));
    // The box doubles to 20 to 40, so a point in its unscaled place must stay black.
    EXPECT_TRUE(image.Near(15, 15, kBlack));

    SoftwareCanvas turned(100, 100);
    // A quarter turn about (50, 50) points the bar downwards.
    turned.Gui().SetMatrix(GuiMatrix::RotationAbout(90, 50, 50));
    turned.Gui().DrawTexture(GuiRect{50, 50, 30, 4}, GuiTexture::White(), kRedTint, 0);
    image = turned.Read();
    // The bar spans x 50 to 80 and y 50 to 54; turned, it spans x 46 to 50 and y 50 to 80. The
    // second point lies where the unturned bar would be.
    EXPECT_TRUE(image.Near(48, 65, kRed)) << image.At(48, 65);
    EXPECT_TRUE(image.Near(65, 52, kBlack)) << image.At(65, 52);
}

TEST(SdlGuiTest, TexturesAreStretchedTintedAndBlended) {
    SoftwareCanvas canvas(64, 64);
    canvas.Gui().DrawTexture(GuiRect{0, 0, 64, 64}, Disc(), Color{0, 1, 0, 1}, 0);
    const Image image = canvas.Read();
    EXPECT_TRUE(image.Near(32, 32, Rgb{0, 255, 0}));
    EXPECT_TRUE(image.Near(32, 2, Rgb{0, 255, 0})) << image.At(32, 2);
    // The corners of the texture are transparent and must let the black background through.
    EXPECT_TRUE(image.Near(3, 3, kBlack)) << image.At(3, 3);
    EXPECT_TRUE(image.Near(61, 61, kBlack)) << image.At(61, 61);
}

TEST(SdlGuiTest, EveryDrawShowsUnderAFractionalScale) {
    // Rounding puts texture coordinates a hair past 1 here, which SDL refuses.
    SoftwareCanvas canvas(400, 100);
    canvas.Gui().SetMatrix(GuiMatrix::Scale(1.2f, 1.37f));
    const auto disc = Disc();
    for (int i = 0; i < 8; ++i) {
        // Each step of 40.3 lands on a different fraction of a pixel, so the eight draws round
        // differently. A refused draw leaves its place black.
        canvas.Gui().DrawTexture(GuiRect{3.7f + 40.3f * static_cast<float>(i), 7.1f, 28.9f, 28.9f},
                                 disc, Color{0, 1, 0, 1}, 0);
    }
    const Image image = canvas.Read();
    for (int i = 0; i < 8; ++i) {
        // The middle of each disc in canvas pixels: for i = 0, (3.7 + 14.45) × 1.2 = 21.78, so 21.
        // Downwards it is (7.1 + 14.45) × 1.37 = 29.5, hence the 29.
        const auto x = static_cast<int>((3.7f + 40.3f * static_cast<float>(i) + 14.45f) * 1.2f);
        EXPECT_TRUE(image.Near(x, 29, Rgb{0, 255, 0})) << i << " " << image.At(x, 29);
    }
}

TEST(SdlGuiTest, LabelsAreCentredInTheirRectangle) {
    SoftwareCanvas canvas(300, 100);
    Platform::LabelStyle style = Chinese(40);
    style.Alignment = Platform::TextAnchor::MiddleCenter;
    canvas.Gui().Label(GuiRect{50, 20, 200, 60}, "斗地主", style);
    const Bounds lit = Lit(canvas.Read());
    ASSERT_FALSE(lit.Empty());
    // Three 40-pixel characters, centred on x = 150 and y = 50.
    EXPECT_NEAR((lit.left + lit.right) / 2.0, 150, 4);
    // Wider slack than across, because ink does not sit evenly within the height of a line.
    EXPECT_NEAR((lit.top + lit.bottom) / 2.0, 50, 8);
    EXPECT_GT(lit.right - lit.left, 100);
    // Drawing the label must not have made the GUI log anything.
    EXPECT_EQ(canvas.LogText(), "");
}

TEST(SdlGuiTest, LabelsKeepToTheirRectangleWhenClipped) {
    const std::string text = "斗地主斗地主斗地主斗地主";
    for (const bool clip : {true, false}) {
        SoftwareCanvas canvas(400, 80);
        Platform::LabelStyle style = Chinese(24);
        // Twelve 24-pixel characters need about 288 pixels on one line, far more than the 50 of
        // the rectangle. Clipped, they must end by 10 + 50 = 60; unclipped, they run past 200.
        style.WordWrap = false;
        style.Alignment = Platform::TextAnchor::MiddleLeft;
        style.Clip = clip;
        canvas.Gui().Label(GuiRect{10, 10, 50, 40}, text, style);
        const Bounds lit = Lit(canvas.Read());
        ASSERT_FALSE(lit.Empty());
        EXPECT_GE(lit.left, 10);
        if (clip) {
            EXPECT_LE(lit.right, 60);
        } else {
            EXPECT_GT(lit.right, 200);
        }
    }
}

TEST(SdlGuiTest, WrappedLabelsRunOnToFurtherLines) {
    SoftwareCanvas canvas(200, 200);
    Platform::LabelStyle style = Chinese(20);
    style.WordWrap = true;
    // A width of 70 holds three 20-pixel characters (60) but not four (80).
    canvas.Gui().Label(GuiRect{0, 0, 70, 200}, "斗地主斗地主斗地主", style);
    const Bounds lit = Lit(canvas.Read());
    ASSERT_FALSE(lit.Empty());
    EXPECT_LE(lit.right, 70);
    // Three characters a line, three lines.
    EXPECT_GT(lit.bottom - lit.top, 50);
    // The block starts at the top of the rectangle and is not centred in its height.
    EXPECT_LT(lit.top, 15);
}

TEST(SdlGuiTest, TheTransformScalesLabelsToo) {
    SoftwareCanvas small(400, 100);
    SoftwareCanvas large(400, 100);
    Platform::LabelStyle style = Chinese(20);
    style.Alignment = Platform::TextAnchor::UpperLeft;
    small.Gui().Label(GuiRect{0, 0, 200, 50}, "斗地主", style);
    large.Gui().SetMatrix(GuiMatrix::Scale(2, 2));
    large.Gui().Label(GuiRect{0, 0, 200, 50}, "斗地主", style);
    const Bounds a = Lit(small.Read());
    const Bounds b = Lit(large.Read());
    ASSERT_FALSE(a.Empty());
    ASSERT_FALSE(b.Empty());
    // Twice the scale gives twice the width; the slack covers glyph edges that do not fall on
    // whole pixels.
    EXPECT_NEAR(b.right - b.left, 2 * (a.right - a.left), 4);
}

}  // namespace
}  // namespace SorrelDesktop
