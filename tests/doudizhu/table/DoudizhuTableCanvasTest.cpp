/*
 * Checks what the table draws by reading back the calls that a RecordingGui collects. The first
 * tests call the canvas directly, for colours, boxes and text styles. The later ones boot a whole
 * table, point the platform's Gui service at the recorder, steer the table with host commands and
 * then run a GUI pass, after which labels are looked up by their exact text.
 */
#include "doudizhu/table/DoudizhuTableCanvas.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "doudizhu/table/TableView.h"
#include "platform/Services.h"
#include "platform/headless/RecordingGui.h"
#include "support/HeadlessFixture.h"

namespace SorrelDesktop {
namespace {

using Platform::Headless::GuiDrawCall;
using Platform::Headless::RecordingGui;

// Lets the text test check that the very font object given to the canvas reaches the style,
// without loading one.
class NamedFont : public Platform::Font {
  public:
    const std::string& Name() const override { return name; }
    int Size() const override { return 0; }

  private:
    std::string name = "DoudizhuFont";
};

class DoudizhuTableCanvasTest : public Testing::HeadlessFixture {
  protected:
    // The default size is a portrait screen. The recorder is put in place after booting and before
    // the first Pass, which is when drawing is expected.
    DoudizhuTable& Boot(int width = 720, int height = 1280) {
        auto options = Options();
        options.width = width;
        options.height = height;
        options.tableSeed = 7;
        auto& platform = Make(options);
        DoudizhuTable::Boot(platform.Scene);
        platform.Services.Gui = &gui;
        return *platform.Scene.Find<DoudizhuTable>();
    }

    void Send(const std::string& command) { owned->Scene.SendCommand("SorrelDoudizhu", command); }

    // One GUI pass, recorded afresh.
    void Pass() {
        gui.Calls.clear();
        owned->Scene.Gui();
    }

    // Finds the first label with exactly this text. The result is a copy, so it stays usable after
    // another Pass has cleared the recorded calls.
    std::optional<GuiDrawCall> Label(const std::string& text) const {
        for (const GuiDrawCall& call : gui.Calls) {
            if (call.What == GuiDrawCall::Kind::Label && call.Text == text) {
                return call;
            }
        }
        return std::nullopt;
    }

    RecordingGui gui;
};

TEST_F(DoudizhuTableCanvasTest, ColoursAndRectanglesConvertExactly) {
    // Table colours are 0xRRGGBB numbers: a channel is its byte divided by 255, and alpha is full.
    const Platform::Color gold = DoudizhuTable::VellumTableCanvas::ColorOf(TableView::Gold);
    EXPECT_FLOAT_EQ(gold.r, 0xE9 / 255.0f);
    EXPECT_FLOAT_EQ(gold.g, 0xC7 / 255.0f);
    EXPECT_FLOAT_EQ(gold.b, 0x7F / 255.0f);
    EXPECT_FLOAT_EQ(gold.a, 1.0f);
    const Platform::GuiRect rect = DoudizhuTable::VellumTableCanvas::RectOf(TableArea(1, 2, 3, 4));
    EXPECT_FLOAT_EQ(rect.X, 1);
    EXPECT_FLOAT_EQ(rect.Y, 2);
    EXPECT_FLOAT_EQ(rect.Width, 3);
    EXPECT_FLOAT_EQ(rect.Height, 4);
}

TEST_F(DoudizhuTableCanvasTest, BoxesAreTintedWhiteTexturesWithLimitedCorners) {
    DoudizhuTable::VellumTableCanvas canvas(gui, nullptr);
    // The radius is held to half the shorter side: 8 asked on a 10 by 4 box gives 2, while 12 on a
    // 100 by 50 box is below 25 and stays. The two boxes after these have no width or a negative
    // height and must record nothing.
    canvas.Box(TableArea(0, 0, 10, 4), 0x102D2C, 8);
    canvas.Box(TableArea(0, 0, 100, 50), 0x102D2C, 12);
    canvas.Box(TableArea(0, 0, 0, 50), 0x102D2C, 12);
    canvas.Box(TableArea(0, 0, 50, -2), 0x102D2C, 12);
    ASSERT_EQ(gui.Calls.size(), 2u);
    EXPECT_EQ(gui.Calls[0].Texture, Platform::GuiTexture::White());
    EXPECT_FLOAT_EQ(gui.Calls[0].Radius, 2);
    EXPECT_FLOAT_EQ(gui.Calls[1].Radius, 12);
    EXPECT_FLOAT_EQ(gui.Calls[1].Tint.g, 0x2D / 255.0f);
}

TEST_F(DoudizhuTableCanvasTest, TextStylesFollowTheFlagsAndTakeTheColourOfEachCall) {
    const auto font = std::make_shared<NamedFont>();
    DoudizhuTable::VellumTableCanvas canvas(gui, font);
    // Six texts give four labels, since the empty string and the area without width are skipped.
    // The second and third calls differ in their middle flag, which moves the text from the middle
    // left to the upper left. The fourth repeats the flags and size of the first in another
    // colour, so a style kept from the first call would show its old gold.
    canvas.Text(TableArea(0, 0, 100, 30), "中", 20, TableView::Gold, true, true, true);
    canvas.Text(TableArea(0, 0, 100, 30), "上", 20, TableView::White, false, true, false);
    canvas.Text(TableArea(0, 0, 100, 30), "左", 17, TableView::Muted, false, false, false);
    canvas.Text(TableArea(0, 0, 100, 30), "中", 20, TableView::White, true, true, true);
    canvas.Text(TableArea(0, 0, 100, 30), "", 20, TableView::White, true, true, true);
    canvas.Text(TableArea(0, 0, 0, 30), "空", 20, TableView::White, true, true, true);
    ASSERT_EQ(gui.Calls.size(), 4u);

    const Platform::LabelStyle& centred = gui.Calls[0].Style;
    EXPECT_EQ(centred.Alignment, Platform::TextAnchor::MiddleCenter);
    EXPECT_EQ(centred.Style, Platform::FontStyle::Bold);
    EXPECT_TRUE(centred.WordWrap);
    EXPECT_TRUE(centred.Clip);
    EXPECT_FLOAT_EQ(centred.Padding, 0);
    EXPECT_EQ(centred.FontSize, 20);
    EXPECT_EQ(centred.TextFont, font);
    EXPECT_FLOAT_EQ(centred.TextColor.r, 0xE9 / 255.0f);
    EXPECT_EQ(gui.Calls[1].Style.Alignment, Platform::TextAnchor::UpperLeft);
    EXPECT_EQ(gui.Calls[1].Style.Style, Platform::FontStyle::Normal);
    EXPECT_EQ(gui.Calls[2].Style.Alignment, Platform::TextAnchor::MiddleLeft);
    EXPECT_FALSE(gui.Calls[2].Style.WordWrap);
    EXPECT_EQ(gui.Calls[2].Style.FontSize, 17);
    // The same style again, with this call's colour.
    EXPECT_FLOAT_EQ(gui.Calls[3].Style.TextColor.r, 0xF4 / 255.0f);
}

TEST_F(DoudizhuTableCanvasTest, UntilTheHostVerifiesTheTableShowsTheVerificationNotice) {
    Boot();
    Send("help");
    // A matrix with both a turn and a shift is in force before the pass, so the last two checks
    // can tell whether the table puts back what it found.
    const Platform::GuiMatrix tilted = Platform::GuiMatrix::RotationAbout(30, 5, 5);
    gui.SetMatrix(tilted);
    Pass();
    const auto title = Label("正在核验连接");
    ASSERT_TRUE(title.has_value());
    EXPECT_TRUE(Label("网络核验暂未完成，牌桌已保留，正在重试。").has_value());
    // The help command came before any authorization, so it must not have opened the instructions.
    EXPECT_FALSE(Label("操作说明").has_value());
    // Layout units fill the 720 × 1280 screen: 600 × 1066.67 scaled by 1.2.
    EXPECT_FLOAT_EQ(title->Matrix.A, 1.2f);
    // 1280 divided by 1066.67 is rounded on the way, so this factor gets a tolerance.
    EXPECT_NEAR(title->Matrix.D, 1.2f, 1e-5f);
    // Without shear or shift although the matrix was tilted on entry: the table sets its own
    // matrix instead of multiplying onto the caller's.
    EXPECT_FLOAT_EQ(title->Matrix.B, 0);
    EXPECT_FLOAT_EQ(title->Matrix.Tx, 0);
    EXPECT_FLOAT_EQ(gui.Matrix().A, tilted.A);
    EXPECT_FLOAT_EQ(gui.Matrix().Tx, tilted.Tx);
}

TEST_F(DoudizhuTableCanvasTest, AVerifiedTableDrawsItsScreenInTheLoadedFont) {
    DoudizhuTable& table = Boot(1920, 1080);
    Send("host-authorized");
    Send("resume");
    // The font is not there right after booting; it arrives while frames run.
    owned->Loop.Frames(3);
    ASSERT_NE(table.Font(), nullptr);
    Pass();
    const auto title = Label("青梧 · 斗地主");
    ASSERT_TRUE(title.has_value());
    EXPECT_EQ(title->Style.TextFont, table.Font());
    // The axes scale separately: a landscape layout of 1000 by 670 units is stretched by 1920 /
    // 1000 across and by 1080 / 670 down.
    EXPECT_FLOAT_EQ(title->Matrix.A, 1.92f);
    EXPECT_FLOAT_EQ(title->Matrix.D, 1080.0f / 670.0f);
    // The missing audio archive is the notice on the lobby screen's table.
    ASSERT_FALSE(table.AudioError().empty());
    EXPECT_TRUE(Label("人机对战").has_value());
}

TEST_F(DoudizhuTableCanvasTest, APassWithoutDrawingDrawsNothing) {
    Boot();
    // The table has to get through a GUI pass with no Gui service at all.
    owned->Services.Gui = nullptr;
    Pass();
    EXPECT_TRUE(gui.Calls.empty());
}

}  // namespace
}  // namespace SorrelDesktop
