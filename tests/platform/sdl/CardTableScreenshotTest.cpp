/*
 * Renders the card table to PNG files and checks the colours of chosen pixels. The fixture boots a
 * headless platform at a given size, brings the table to the wanted screen by commands or by
 * setting its state directly, and takes a shot. Sample points are given in layout units and
 * converted to pixels, so the TableLayout built in a test must have the same size as the one
 * booted. Most checks want an exact colour; text is searched for over an area.
 */
#include <gtest/gtest.h>

#include <string>

#include "SoftwareCanvas.h"
#include "doudizhu/table/DoudizhuTable.h"
#include "doudizhu/table/TableLayout.h"
#include "doudizhu/table/TableView.h"
#include "platform/sdl/ScenePass.h"
#include "support/CardText.h"
#include "support/HeadlessFixture.h"

namespace SorrelDesktop {
namespace {

using Testing::Image;
using Testing::Rgb;

// Splits a 0xRRGGBB value into its channels: 0x365749 becomes 54, 87, 73.
Rgb Of(std::uint32_t rgb) {
    return {static_cast<int>((rgb >> 16) & 0xFF), static_cast<int>((rgb >> 8) & 0xFF),
            static_cast<int>(rgb & 0xFF)};
}

// The card table on the headless platform, photographed on the software
// renderer.
class CardTableScreenshotTest : public Testing::HeadlessFixture {
  protected:
    void Boot(int width, int height) {
        auto options = Options();
        options.width = width;
        options.height = height;
        // A fixed seed keeps the table's random choices the same from run to run.
        options.tableSeed = 7;
        auto& platform = Make(options);
        DoudizhuTable::Boot(platform.Scene);
        // Runs frames after booting so that the table has been updated before a test sends
        // commands or takes a shot.
        platform.Loop.Frames(2);
    }
    // The object name must match the one the table is created under. The result of SendCommand is
    // dropped, so a wrong name would show up only in later checks.
    void Send(const std::string& command) { owned->Scene.SendCommand("SorrelDoudizhu", command); }

    // Verified and running, in the lobby's mode choice.
    TableController& Run(int width, int height) {
        Boot(width, height);
        // Authorisation is sent before resume, and two more frames pass before the controller is
        // handed out. The reference belongs to the scene and is valid only as long as the
        // platform.
        Send("host-authorized");
        Send("resume");
        owned->Loop.Frames(2);
        return *owned->Scene.Find<DoudizhuTable>()->Controller();
    }

    // A round in play, seat 0 the landlord to lead, with two 3s lifted.
    static void Play(TableController& table) {
        // An empty lobby stage takes the table out of the lobby, so the round is drawn instead of
        // the menu.
        table.LobbyStage.clear();
        DoudizhuGame& game = table.Game;
        // The game is started first and then overwritten; the other way round, start could replace
        // the prepared hand and phase.
        game.start();
        game.phase = DoudizhuGame::PLAY;
        game.turn = 0;
        game.landlord = 0;
        game.hands[0] = Testing::Cards("333+5+77+JJ+QK+A+22+xX");
        // Clears any earlier selection, then lifts two of the three 3s; the third stays down.
        game.selected = {};
        game.selected[0] = 2;
        game.cursor = 2;
        table.Notice = "轮到你出牌";
    }

    Image Shot(const std::string& name) {
        // The image goes through a real file and is read back, so the check covers the written
        // PNG. Names need to differ only within one test's directory.
        const auto path = directory.Path() / (name + ".png");
        Platform::Sdl::WriteScreenshot(owned->Scene, path);
        return Image::ReadPng(path);
    }

    // The pixel at a point given in layout units.
    static Rgb At(const Image& image, const TableLayout& layout, float x, float y) {
        // Scales each axis separately and truncates to the pixel that contains the point. At 1920
        // pixels across 1000 units, x = 50 lands on pixel 96.
        return image.At(static_cast<int>(x * static_cast<float>(image.width) / layout.Width()),
                        static_cast<int>(y * static_cast<float>(image.height) / layout.Height()));
    }
};

TEST_F(CardTableScreenshotTest, TheVerificationScreenShowsOnTheFelt) {
    Boot(720, 1280);
    const Image image = Shot("verify");
    // A wrong size ends the test here, since every sample below would land in the wrong place.
    ASSERT_EQ(image.width, 720);
    ASSERT_EQ(image.height, 1280);
    const TableLayout layout(720, 1280);
    EXPECT_EQ(At(image, layout, 300, 800), Of(TableView::Felt));
    EXPECT_EQ(At(image, layout, 3, 3), Of(TableView::Background));
    // The message panel, and its gold title written in it.
    EXPECT_EQ(At(image, layout, 300, 300), Of(TableView::Panel));
    bool gold = false;
    // Where the strokes fall depends on the font, so the area is scanned until one exactly gold
    // pixel turns up.
    for (int x = 44; x < 300 && !gold; ++x) {
        for (int y = 140; y < 180 && !gold; ++y) {
            gold = At(image, layout, static_cast<float>(x), static_cast<float>(y)) ==
                   Of(TableView::Gold);
        }
    }
    EXPECT_TRUE(gold);
}

TEST_F(CardTableScreenshotTest, TheLobbyMarksTheCurrentRowInGold) {
    Run(720, 1280);
    const Image image = Shot("lobby");
    const TableLayout layout(720, 1280);
    // The first of the two mode rows is the current one.
    EXPECT_EQ(At(image, layout, 500, 244), Of(0x365749));
    // Close to the row's left edge, where the current row carries a gold mark; the point at 500 on
    // the same height shows the row's own fill.
    EXPECT_EQ(At(image, layout, 33, 244), Of(TableView::Gold));
    EXPECT_EQ(At(image, layout, 500, 299), Of(TableView::Panel));
    EXPECT_EQ(At(image, layout, 300, 150), Of(0x12372F));
}

TEST_F(CardTableScreenshotTest, ThePortraitCardViewShowsTheGoldStartButton) {
    TableController& table = Run(720, 1280);
    // Leaves the lobby before switching the view, so that the shot shows the start button and not
    // the mode list.
    table.LobbyStage.clear();
    table.Command("visual", 0);
    ASSERT_TRUE(table.VisualMode);
    const Image image = Shot("start");
    const TableLayout layout(720, 1280);
    const TableArea start = layout.Start();
    // Sampled a little way in from the corner, past the button's border.
    EXPECT_EQ(At(image, layout, start.X() + 20, start.Y() + 12), Of(TableView::Gold));
    // The mode button in the corner is an ordinary enabled button.
    const TableArea mode = layout.Mode();
    EXPECT_EQ(At(image, layout, mode.X() + 6, mode.Y() + 6), Of(TableView::Panel));
    EXPECT_EQ(At(image, layout, 300, layout.VisualHandTop() + 60), Of(0x103129));
}

TEST_F(CardTableScreenshotTest, TheLandscapeCardViewShowsCardsAndLiftedCards) {
    TableController& table = Run(1920, 1080);
    Play(table);
    // Set directly on the controller, without sending the visual command.
    table.VisualMode = true;
    const Image image = Shot("landscape");
    ASSERT_EQ(image.width, 1920);
    const TableLayout layout(1920, 1080);
    // Slot 0 holds the lifted 3s, raised; slot 1 the 5 on paper with the
    // focus border, as the cursor is on it.
    const TableArea lifted = layout.VisualCard(0, true);
    // The lifted fill differs from plain paper, so this checks the highlight as well as the raised
    // position, which the second argument of VisualCard selects.
    EXPECT_EQ(
        At(image, layout, lifted.X() + lifted.Width() - 8, lifted.Y() + lifted.Height() * 0.45f),
        Of(0xFFF0CB));
    const TableArea plain = layout.VisualCard(2, false);
    EXPECT_EQ(At(image, layout, plain.X() + plain.Width() - 8, plain.Y() + plain.Height() * 0.45f),
              Of(TableView::Paper));
    const TableArea play = layout.Action(0);
    EXPECT_EQ(At(image, layout, play.X() + 8, play.Y() + 8), Of(TableView::Gold));
}

TEST_F(CardTableScreenshotTest, TheSelectedBidIsAGoldButtonWithTheFocusBorder) {
    TableController& table = Run(720, 1280);
    Play(table);
    // These must follow Play, which sets the playing phase and makes seat 0 the landlord. Bidding
    // needs no landlord yet, hence -1, and no bid made so far.
    table.Game.phase = DoudizhuGame::BID;
    table.Game.landlord = -1;
    table.Game.highBid = 0;
    // The same index is used for Choice below, so the gold button is the selected one and choice 0
    // serves as the contrast.
    table.BidIndex = 1;
    table.VisualMode = true;
    const Image image = Shot("bid");
    const TableLayout layout(720, 1280);
    const TableArea chosen = layout.Choice(1);
    EXPECT_EQ(At(image, layout, chosen.X() + 4, chosen.Y() + 4), Of(TableView::Gold));
    // The border is one unit, 1.2 pixels here.
    EXPECT_EQ(At(image, layout, chosen.X() + 0.5f, chosen.Y() + chosen.Height() * 0.5f),
              Of(TableView::Focus));
    const TableArea other = layout.Choice(0);
    EXPECT_EQ(At(image, layout, other.X() + 4, other.Y() + 4), Of(TableView::Panel));
}

TEST_F(CardTableScreenshotTest, TheHelpScreenShowsItsPageInThePanel) {
    TableController& table = Run(1920, 1080);
    table.Command("help", 0);
    // Confirms the command took effect, so that a wrong pixel later points to the drawing.
    ASSERT_TRUE(table.Help);
    const Image image = Shot("help");
    const TableLayout layout(1920, 1080);
    EXPECT_EQ(At(image, layout, 50, 104), Of(0x12372F));
    // Some of the page's white text is written in it.
    int written = 0;
    // Samples every second unit, 85 rows of 415 points, and counts those near white. The margin of
    // 30 admits the softened edges of letters, and requiring more than 50 hits rules out a few
    // stray pixels. The conversion is written out for a layout of 1000 by 670 units.
    for (int y = 130; y < 300; y += 2) {
        for (int x = 70; x < 900; x += 2) {
            written += image.Near(static_cast<int>(static_cast<float>(x) * 1.92f),
                                  static_cast<int>(static_cast<float>(y) * 1080.0f / 670.0f),
                                  Of(TableView::White), 30)
                           ? 1
                           : 0;
        }
    }
    EXPECT_GT(written, 50);
}

TEST_F(CardTableScreenshotTest, ThePortraitVoiceScreenShowsTheHandGrid) {
    TableController& table = Run(1080, 1920);
    // VisualMode is left alone here, so the shot shows the voice screen instead of the card view.
    Play(table);
    const Image image = Shot("voice");
    const TableLayout layout(1080, 1920);
    // Row and column both come from the layout for index 5, and the point lies near the card's
    // right edge, just above mid-height.
    const float y = layout.CardY(5, false) + layout.CardHeight() * 0.45f;
    EXPECT_EQ(At(image, layout, layout.CardX(5) + layout.CardWidth() - 8, y), Of(TableView::Paper));
    EXPECT_EQ(At(image, layout, 300, 225), Of(0x12372F));
}

}  // namespace
}  // namespace SorrelDesktop
