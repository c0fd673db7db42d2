#include <gtest/gtest.h>

#include <string>

#include "SoftwareCanvas.h"
#include "platform/sdl/ScenePass.h"
#include "support/HeadlessFixture.h"
#include "xiangqi/table/XiangqiLayout.h"
#include "xiangqi/table/XiangqiTable.h"

namespace SorrelDesktop {
namespace {

using Testing::Image;
using Testing::Rgb;

Rgb Of(float r, float g, float b) {
    return {static_cast<int>(std::lround(r * 255)), static_cast<int>(std::lround(g * 255)),
            static_cast<int>(std::lround(b * 255))};
}

// The chess table on the headless platform, photographed on the software
// renderer at 1280 × 720.
class ChessTableScreenshotTest : public Testing::HeadlessFixture {
  protected:
    void SetUp() override {
        auto options = Options();
        options.host.flags = {{XiangqiTable::LaunchExtra, true}};
        auto& platform = Make(options);
        XiangqiTable::Boot(platform.Scene);
        platform.Loop.Frames(2);
        Send("resume");
        platform.Loop.Frames(2);
    }
    void Send(const std::string& command) { owned->Scene.SendCommand("SorrelXiangqi", command); }

    Image Shot() {
        const auto path = directory.Path() / "chess.png";
        Platform::Sdl::WriteScreenshot(owned->Scene, path);
        return Image::ReadPng(path);
    }

    static int Px(float value) { return static_cast<int>(value); }

    const XiangqiLayout layout{1280, 720, false};
};

TEST_F(ChessTableScreenshotTest, TheSetupHighlightsTheChosenLevel) {
    const Image image = Shot();
    // The first level's row: gold edge, lit face.
    const float top = 12 + 55 + 7.2f;
    EXPECT_TRUE(image.Near(129, Px(top + 1), Of(0.68f, 0.52f, 0.27f), 3))
        << image.At(129, Px(top + 1));
    EXPECT_TRUE(image.Near(140, Px(top + 10), Of(0.26f, 0.36f, 0.31f), 3));
    // The next row is plain.
    EXPECT_TRUE(image.Near(140, Px(top + 65 + 10), Of(0.11f, 0.2f, 0.2f), 3));
    // Behind it all, the camera's clear colour.
    EXPECT_TRUE(image.Near(40, 300, Of(0.08f, 0.12f, 0.12f), 3)) << image.At(40, 300);
}

TEST_F(ChessTableScreenshotTest, TheBoardShowsWoodPiecesAndTheCursorDisc) {
    Send("confirm");
    Send("confirm");
    owned->Loop.Frames(2);
    const Image image = Shot();
    const float x = layout.X();
    const float y = layout.Y();
    const float s = layout.StepX();
    // Between the lines of the first rank: the wood.
    EXPECT_TRUE(image.Near(Px(x + 0.5f * s), Px(y + 0.5f * s), Of(0.92f, 0.81f, 0.61f), 8))
        << image.At(Px(x + 0.5f * s), Px(y + 0.5f * s));
    // The frame's dark edge.
    EXPECT_TRUE(image.Near(Px(x - 0.5f * s + 1), Px(y + 2 * s), Of(0.43f, 0.29f, 0.16f), 3));
    // The cursor stands on the player's king at the bottom centre; its ring
    // shows between the piece and the disc's edge.
    const float kx = x + 4 * s;
    const float ky = y + 9 * s;
    EXPECT_TRUE(image.Near(Px(kx + 0.465f * s), Px(ky), Of(0.05f, 0.47f, 0.43f), 12))
        << image.At(Px(kx + 0.465f * s), Px(ky));
    // The king's word is written in red on its light face.
    int red = 0;
    int face = 0;
    const int half = Px(0.3f * s);
    const int cy = Px(ky - 0.025f * s);
    for (int py = cy - half; py <= cy + half; ++py) {
        for (int px = Px(kx) - half; px <= Px(kx) + half; ++px) {
            red += image.Near(px, py, Of(0.65f, 0.12f, 0.1f), 40) ? 1 : 0;
            face += image.Near(px, py, Of(0.98f, 0.91f, 0.74f), 8) ? 1 : 0;
        }
    }
    EXPECT_GT(red, 20);
    EXPECT_GT(face, 100);
}

}  // namespace
}  // namespace SorrelDesktop
