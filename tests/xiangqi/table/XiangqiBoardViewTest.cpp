/*
 * Checks what XiangqiBoardView draws by reading back the calls noted by a recording GUI. A test
 * sets the controller's fields directly, such as the stage, the cursor or an open menu, draws one
 * frame through the fixture, and looks up labels by their text and discs by their centre. Most
 * expected positions are worked out by hand from the 1280 x 720 desktop layout, with its step of
 * 47.6 and its top-left point at (449.6, 107.8). Some checks index the call list itself, so the
 * drawing order is part of what they test. MakeDisc and Line are also tested on their own.
 */
#include "xiangqi/table/XiangqiBoardView.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/headless/RecordingGui.h"

namespace SorrelDesktop {
namespace {

using Platform::Headless::GuiDrawCall;
using Platform::Headless::RecordingGui;

class XiangqiBoardViewTest : public ::testing::Test {
  protected:
    // A game at level 0 with the player's side, the cursor on the player's king.
    void Play(bool humanRed) {
        // Stage 2 is the board itself; stages 0 and 1 are the two setup lists, which are skipped
        // here.
        table.Stage = 2;
        table.Game = std::make_shared<XiangqiGame>(humanRed);
        // Squares count nine to a rank from Red's side, so 4 is e0, the red king's point, and 85 =
        // 9 × 9 + 4 is e9, the black king's.
        table.Cursor = humanRed ? 4 : 85;
        table.Notice = table.Game->Status();
    }

    void Draw(const XiangqiLayout& layout, bool android = false) {
        // Without this the calls of an earlier frame would stay in the list, and both the lookups
        // and the fixed indices would find old drawing.
        gui.Calls.clear();
        XiangqiBoardView::Draw(gui, table, layout, {nullptr, android, disc});
    }

    std::vector<GuiDrawCall> Labels() const {
        std::vector<GuiDrawCall> labels;
        for (const GuiDrawCall& call : gui.Calls) {
            if (call.What == GuiDrawCall::Kind::Label) {
                labels.push_back(call);
            }
        }
        return labels;
    }
    // Returns the first label with exactly this text, as a copy that outlives the next Draw.
    // Characters that stand on several pieces are therefore found only once.
    std::optional<GuiDrawCall> Label(const std::string& text) const {
        for (const GuiDrawCall& call : Labels()) {
            if (call.Text == text) {
                return call;
            }
        }
        return std::nullopt;
    }
    // Discs drawn centred on (x, y), in drawing order.
    std::vector<GuiDrawCall> DiscsAt(float x, float y) const {
        std::vector<GuiDrawCall> discs;
        for (const GuiDrawCall& call : gui.Calls) {
            // The centre must match within 0.01 pixel. That is fine enough to keep discs on the
            // point apart from those a piece raises by 0.025 of a step, about 1.19 pixels.
            if (call.What == GuiDrawCall::Kind::Texture && call.Texture == disc &&
                std::abs(call.Rect.X + call.Rect.Width / 2 - x) < 0.01f &&
                std::abs(call.Rect.Y + call.Rect.Height / 2 - y) < 0.01f) {
                discs.push_back(call);
            }
        }
        return discs;
    }

    static void ExpectColor(const Platform::Color& c, float r, float g, float b, float a = 1) {
        EXPECT_FLOAT_EQ(c.r, r);
        EXPECT_FLOAT_EQ(c.g, g);
        EXPECT_FLOAT_EQ(c.b, b);
        EXPECT_FLOAT_EQ(c.a, a);
    }

    XiangqiController table{false};
    // Stays empty. Draw hands it to the view as the disc texture, and DiscsAt knows the discs by
    // that same empty pointer, which sets them apart from the white rectangles.
    std::shared_ptr<const Platform::GuiTexture> disc;
    RecordingGui gui;
    const XiangqiLayout desktop{1280, 720, false};
};

TEST_F(XiangqiBoardViewTest, TheDiscIsWhiteWithAOnePixelSoftEdge) {
    const auto made = XiangqiBoardView::MakeDisc();
    ASSERT_EQ(made->Width(), 128);
    ASSERT_EQ(made->Height(), 128);
    auto pixel = [&](int column, int row, int channel) {
        // Four bytes a pixel, row by row; channel 3 is the opacity.
        return made->Pixels()[static_cast<std::size_t>((row * 128 + column) * 4 + channel)];
    };
    // The centre lies at 63.5, between pixels, and opacity is 63.5 minus the distance, held
    // between 0 and 1. Pixel (63, 0) is 63.502 away and so just clear, while (63, 2) is 61.5 away
    // and fully opaque.
    EXPECT_EQ(pixel(63, 63, 3), 255);
    EXPECT_EQ(pixel(0, 0, 3), 0);
    EXPECT_EQ(pixel(63, 0, 3), 0);
    EXPECT_EQ(pixel(63, 2, 3), 255);
    // (19, 19) lies 62.93 from the centre: 57 % opaque.
    EXPECT_EQ(pixel(19, 19, 3), std::lround((63.5 - std::hypot(44.5, 44.5)) * 255));
    // The colour stays white even where the pixel is fully clear, so the shape lies in the opacity
    // alone and a tint colours the whole disc evenly.
    EXPECT_EQ(pixel(19, 19, 0), 255);
    EXPECT_EQ(pixel(0, 0, 1), 255);
}

TEST_F(XiangqiBoardViewTest, TextSizesFollowTheScreen) {
    EXPECT_EQ(XiangqiBoardView::BaseSize(desktop, false), 25);
    EXPECT_EQ(XiangqiBoardView::BaseSize(XiangqiLayout(300, 600, false), false), 16);
    // 440 / 22 is exactly 20. For the 300 wide window above, the same division gives only 13.6, so
    // its 16 is a lower limit.
    EXPECT_EQ(XiangqiBoardView::BaseSize(XiangqiLayout(440, 600, false), false), 20);
    const XiangqiLayout touch(1080, 2340, true);
    // min(1080 / 22, 117 × 0.45) = 49.09.
    EXPECT_EQ(XiangqiBoardView::BaseSize(touch, true), 49);

    Play(true);
    Draw(touch, true);
    const auto footer = Label(table.Footer());
    ASSERT_TRUE(footer.has_value());
    // min(49 × 0.65, 70.2 × 0.7) = 31.85.
    EXPECT_EQ(footer->Style.FontSize, 31);
    EXPECT_EQ(Label(table.Notice)->Style.FontSize, 46);
    Draw(desktop);
    EXPECT_EQ(Label(table.Footer())->Style.FontSize, 14);
    EXPECT_EQ(Label(table.Notice)->Style.FontSize, 22);
    // The notice fills the layout's notice band, from 595 and 90 high, with 15 pixels free at
    // either side: 1280 − 30 = 1250.
    const GuiDrawCall notice = *Label(table.Notice);
    EXPECT_FLOAT_EQ(notice.Rect.X, 15);
    EXPECT_FLOAT_EQ(notice.Rect.Y, 595);
    EXPECT_FLOAT_EQ(notice.Rect.Width, 1250);
    EXPECT_FLOAT_EQ(notice.Rect.Height, 90);
    EXPECT_EQ(notice.Style.Alignment, Platform::TextAnchor::MiddleCenter);
    EXPECT_TRUE(notice.Style.WordWrap);
}

TEST_F(XiangqiBoardViewTest, TheSetupListsTheLevelsAndThenWhoMovesFirst) {
    // The stage is still 0, the list of levels. Selection counts from 0, so 2 is the third level.
    table.Selection = 2;
    Draw(desktop);
    ASSERT_TRUE(Label("离线象棋 · 选择难度").has_value());
    EXPECT_EQ(Label("离线象棋 · 选择难度")->Style.FontSize, 25);
    // top = 12 + 55 + min(12, 7.2); rows of (595 − 74.2) ÷ 5 capped at 65.
    const auto hard = Label("困难");
    ASSERT_TRUE(hard.has_value());
    // The options take the middle four fifths of the width: 128 is a tenth of 1280. Two rows of 65
    // lie above this one, and the label fills 0.82 of its row, which leaves a gap before the next.
    EXPECT_FLOAT_EQ(hard->Rect.X, 128);
    EXPECT_FLOAT_EQ(hard->Rect.Y, 74.2f + 130);
    EXPECT_FLOAT_EQ(hard->Rect.Width, 1024);
    EXPECT_FLOAT_EQ(hard->Rect.Height, 65 * 0.82f);
    ExpectColor(hard->Style.TextColor, 1, 0.94f, 0.77f);
    ExpectColor(Label("入门")->Style.TextColor, 1, 1, 1);
    // The highlighted option's gold edge, then its face two pixels in.
    for (std::size_t i = 0; i + 1 < gui.Calls.size(); ++i) {
        // The edge is recognised by its top, which it shares with the label, and the face must be
        // the very next call. The loop bound keeps that next index inside the list.
        if (gui.Calls[i].What == GuiDrawCall::Kind::Texture &&
            std::abs(gui.Calls[i].Rect.Y - hard->Rect.Y) < 0.01f) {
            ExpectColor(gui.Calls[i].Tint, 0.68f, 0.52f, 0.27f);
            ExpectColor(gui.Calls[i + 1].Tint, 0.26f, 0.36f, 0.31f);
            EXPECT_FLOAT_EQ(gui.Calls[i + 1].Rect.Y, hard->Rect.Y + 2);
            break;
        }
    }

    table.Stage = 1;
    table.Selection = 1;
    Draw(desktop);
    EXPECT_TRUE(Label("离线象棋 · 选择先手").has_value());
    EXPECT_TRUE(Label("你先走").has_value());
    // Two options share the space: rows of (595 − 74.2) ÷ 2, still capped.
    EXPECT_FLOAT_EQ(Label("电脑先走")->Rect.Y, 74.2f + 65);
}

TEST_F(XiangqiBoardViewTest, LongMenusScrollToKeepTheHighlightedItemShown) {
    Play(true);
    table.MenuOpen = true;
    const std::vector<std::string> items = table.MenuItems();
    ASSERT_EQ(items.size(), 8u);
    table.MenuIndex = 7;
    Draw(desktop);
    EXPECT_TRUE(Label("离线象棋 · " + table.MenuTitle()).has_value());
    for (std::size_t i = 0; i < items.size(); ++i) {
        // Six items show at a time. With the last of eight highlighted the window is 2 to 7, so
        // item 2 takes the first row and item 7 the sixth.
        EXPECT_EQ(Label(items[i]).has_value(), i >= 2) << i;
    }
    EXPECT_FLOAT_EQ(Label(items[2])->Rect.Y, 74.2f);
    EXPECT_FLOAT_EQ(Label(items[7])->Rect.Y, 74.2f + 5 * 65);

    // Item 3 was already in view in the frame before, yet the window goes back to 0 to 5: it
    // follows from the index alone, not from the earlier position.
    table.MenuIndex = 3;
    Draw(desktop);
    for (std::size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(Label(items[i]).has_value(), i <= 5) << i;
    }
    // An open menu takes the place of the board, so the river text must be gone.
    EXPECT_FALSE(Label("楚  河").has_value());
}

TEST_F(XiangqiBoardViewTest, TheBoardHasItsFrameGridRiverAndPieces) {
    Play(true);
    Draw(desktop);
    EXPECT_TRUE(Label("离线象棋 · 入门 · " + table.Game->Status()).has_value());
    // Step 47.6, the top-left point at (449.6, 107.8).
    const GuiDrawCall& frame = gui.Calls[1];
    EXPECT_NEAR(frame.Rect.X, 449.6f - 23.8f, 0.01f);
    EXPECT_NEAR(frame.Rect.Y, 107.8f - 23.8f, 0.01f);
    EXPECT_NEAR(frame.Rect.Width, 428.4f, 0.01f);
    EXPECT_NEAR(frame.Rect.Height, 476, 0.01f);
    ExpectColor(frame.Tint, 0.43f, 0.29f, 0.16f);
    const GuiDrawCall& wood = gui.Calls[2];
    // The wood is set in by 0.06 of a step, 2.856 pixels, which is the visible width of the frame.
    EXPECT_NEAR(wood.Rect.X, frame.Rect.X + 2.856f, 0.01f);
    ExpectColor(wood.Tint, 0.92f, 0.81f, 0.61f);
    ExpectColor(gui.Calls[3].Tint, 0.64f, 0.43f, 0.22f, 0.055f);
    EXPECT_FLOAT_EQ(gui.Calls[3].Rect.Height, 1);

    const auto river = Label("楚  河");
    ASSERT_TRUE(river.has_value());
    EXPECT_EQ(river->Style.FontSize, 17);
    // The river is the gap between screen rows 4 and 5, so its text starts at row 4.
    EXPECT_NEAR(river->Rect.Y, 107.8f + 4 * 47.6f, 0.01f);
    EXPECT_TRUE(Label("汉  界").has_value());

    // Red at the bottom: the king's point, row 9 column 4, holds the cursor
    // (two discs) and the piece (shadow, body, face, ring, inner face).
    const float kx = 449.6f + 4 * 47.6f;
    const float ky = 107.8f + 9 * 47.6f;
    const auto discs = DiscsAt(kx, ky);
    ASSERT_EQ(discs.size(), 3u);
    // The cursor's ring is thick: it shows from 0.43 of a step out to half a step.
    EXPECT_NEAR(discs[0].Rect.Width, 47.6f, 0.01f);
    EXPECT_NEAR(discs[1].Rect.Width, 2 * 0.43f * 47.6f, 0.01f);
    ExpectColor(discs[0].Tint, 0.05f, 0.47f, 0.43f);
    ExpectColor(discs[1].Tint, 0.87f, 0.88f, 0.69f);
    ExpectColor(discs[2].Tint, 0.59f, 0.4f, 0.23f);
    // The upper three discs of the piece sit 0.025 of a step higher and are missed by the search
    // on the point itself, which finds the two cursor discs and one disc of the piece. The middle
    // one of the raised three has the same red as the character.
    const auto raised = DiscsAt(kx, ky - 0.025f * 47.6f);
    ASSERT_EQ(raised.size(), 3u);
    ExpectColor(raised[1].Tint, 0.65f, 0.12f, 0.1f);
    const auto king = Label("帅");
    ASSERT_TRUE(king.has_value());
    EXPECT_EQ(king->Style.FontSize, 24);
    EXPECT_NEAR(king->Rect.Width, 0.8f * 47.6f, 0.01f);
    ExpectColor(king->Style.TextColor, 0.65f, 0.12f, 0.1f);
}

TEST_F(XiangqiBoardViewTest, APlayerWithBlackSeesBlackAtTheBottom) {
    Play(false);
    Draw(desktop);
    const float bottom = 107.8f + 9 * 47.6f;
    int black = 0;
    for (const GuiDrawCall& label : Labels()) {
        // Characters are centred on the raised face, so the bottom row of text lies 1.19 pixels
        // above the row of points. Black's back rank has nine pieces at the start, and all must be
        // in Black's colour.
        if (std::abs(label.Rect.Y + label.Rect.Height / 2 - (bottom - 0.025f * 47.6f)) < 0.01f) {
            ExpectColor(label.Style.TextColor, 0.14f, 0.22f, 0.22f);
            ++black;
        }
    }
    EXPECT_EQ(black, 9);
    // The cursor on the player's king, the bottom centre point.
    EXPECT_EQ(DiscsAt(449.6f + 4 * 47.6f, bottom).size(), 3u);
    const auto general = Label("将");
    ASSERT_TRUE(general.has_value());
    EXPECT_NEAR(general->Rect.X + general->Rect.Width / 2, 449.6f + 4 * 47.6f, 0.01f);
}

TEST_F(XiangqiBoardViewTest, TheHeldPieceIsGoldAndAnEmptyCursorPointHasADot) {
    Play(true);
    // With the cursor moved away to square 40, only the piece's own disc is left on the held
    // point, and that disc turns gold.
    table.Held = 1;
    table.Cursor = 40;
    Draw(desktop);
    // Square 1 (b0) is row 9, column 1 from Red's side.
    const auto held = DiscsAt(449.6f + 47.6f, 107.8f + 9 * 47.6f);
    ASSERT_EQ(held.size(), 1u);
    ExpectColor(held[0].Tint, 0.91f, 0.59f, 0.13f);
    // Square 40 (e4) is empty: row 5, column 4.
    const auto empty = DiscsAt(449.6f + 4 * 47.6f, 107.8f + 5 * 47.6f);
    ASSERT_EQ(empty.size(), 3u);
    // The third disc is the dot, 0.32 of a step or about 15 pixels across, in the colour of the
    // cursor's ring.
    EXPECT_NEAR(empty[2].Rect.Width, 2 * 0.16f * 47.6f, 0.01f);
    ExpectColor(empty[2].Tint, 0.05f, 0.47f, 0.43f);
}

TEST_F(XiangqiBoardViewTest, AFinishedGameShowsItsResultAndTheEndMenu) {
    Play(true);
    table.Game->Resign();
    Draw(desktop);
    const std::string status = table.Game->Status();
    EXPECT_NE(status.find("你已认输"), std::string::npos) << status;
    EXPECT_TRUE(Label("离线象棋 · 入门 · " + status).has_value());
    // The end of the game alone does not hide the board; only the open menu does, as the last
    // check shows.
    EXPECT_TRUE(Label("帅").has_value());

    table.MenuOpen = true;
    table.MenuIndex = 1;
    Draw(desktop);
    EXPECT_TRUE(Label("离线象棋 · " + table.MenuTitle()).has_value());
    // The expected items are built from EndMenu by the controller's own filter, so a finished game
    // must offer this list in place of the one for a game in progress.
    const auto items = XiangqiController::AtTheDesktop(XiangqiController::EndMenu);
    EXPECT_EQ(items.back(), "退出象棋");
    for (std::size_t i = 0; i < items.size(); ++i) {
        const auto item = Label(items[i]);
        ASSERT_TRUE(item.has_value()) << i;
        EXPECT_FLOAT_EQ(item->Style.TextColor.g, i == 1 ? 0.94f : 1.0f);
    }
    EXPECT_FALSE(Label("帅").has_value());
}

TEST_F(XiangqiBoardViewTest, TheLastMoveAndAKingInCheckAreMarkedInStrongColours) {
    // Filled squares of 0.96 step behind the points, by their colour.
    const auto marks = [this](float r, float g, float b) {
        std::vector<std::pair<float, float>> centres;
        for (const GuiDrawCall& call : gui.Calls) {
            // The tints are compared exactly, not within a tolerance, so a colour changed even
            // slightly in the view gives an empty list here.
            if (call.What == GuiDrawCall::Kind::Texture &&
                call.Texture == Platform::GuiTexture::White() && call.Tint.r == r &&
                call.Tint.g == g && call.Tint.b == b) {
                EXPECT_NEAR(call.Rect.Width, 0.96f * desktop.StepX(), 1e-3f);
                centres.emplace_back(call.Rect.X + call.Rect.Width / 2,
                                     call.Rect.Y + call.Rect.Height / 2);
            }
        }
        return centres;
    };
    const auto centre = [this](int column, int row) {
        return std::pair<float, float>{desktop.X() + static_cast<float>(column) * desktop.StepX(),
                                       desktop.Y() + static_cast<float>(row) * desktop.StepY()};
    };
    Play(true);
    Draw(desktop);
    EXPECT_TRUE(marks(0.1f, 0.45f, 1).empty());
    bool capture = false;
    bool check = false;
    // Two moves are played so that the test can tell the last from the earlier one: two marks are
    // expected, not four.
    ASSERT_TRUE(table.Game->Play("h2e2", capture, check));
    ASSERT_TRUE(table.Game->Play("h7e7", capture, check));
    Draw(desktop);
    // Black's cannon left h7 for e7, both on the third screen row from the top.
    const auto moved = marks(0.1f, 0.45f, 1);
    ASSERT_EQ(moved.size(), 2u);
    // Rank 7 is screen row 9 − 7 = 2 from Red's side. The mark on e7, column 4, is expected ahead
    // of the one on h7, column 7.
    EXPECT_NEAR(moved[0].first, centre(4, 2).first, 1e-3f);
    EXPECT_NEAR(moved[1].first, centre(7, 2).first, 1e-3f);
    EXPECT_NEAR(moved[0].second, centre(4, 2).second, 1e-3f);
    EXPECT_TRUE(marks(0.95f, 0.08f, 0.08f).empty());

    // The chariot on d5 checks the red king on d0.
    table.Game = std::make_shared<XiangqiGame>(true, "4k4/9/9/9/3r5/9/9/9/1N7/3K5 w");
    Draw(desktop);
    const auto checked = marks(0.95f, 0.08f, 0.08f);
    // Only the king's square is marked, not the chariot that gives check. d0 is column 3, row 9 on
    // Red's screen.
    ASSERT_EQ(checked.size(), 1u);
    EXPECT_NEAR(checked[0].first, centre(3, 9).first, 1e-3f);
    EXPECT_NEAR(checked[0].second, centre(3, 9).second, 1e-3f);
}

TEST_F(XiangqiBoardViewTest, LinesTurnTheTransformAboutTheirStartAndPutItBack) {
    gui.SetMatrix(Platform::GuiMatrix::Scale(2, 2));
    // The pair (0, 30) is the reach from the start, not an end point: the line runs 30 straight
    // down. It is drawn as a flat rectangle 30 long and turned a quarter about (10, 20).
    XiangqiBoardView::Line(gui, 10, 20, 0, 30, {0.38f, 0.25f, 0.13f, 1});
    ASSERT_EQ(gui.Calls.size(), 1u);
    const GuiDrawCall& line = gui.Calls[0];
    EXPECT_FLOAT_EQ(line.Rect.X, 10);
    EXPECT_FLOAT_EQ(line.Rect.Y, 20);
    EXPECT_FLOAT_EQ(line.Rect.Width, 30);
    EXPECT_FLOAT_EQ(line.Rect.Height, 2);
    // The far end of the line, (40, 20) before the turn, lands on (10, 50).
    EXPECT_NEAR(line.Matrix.MapX(40, 20), 20, 1e-4f);
    EXPECT_NEAR(line.Matrix.MapY(40, 20), 100, 1e-4f);
    // A is still the scale of 2 and B is 0, so no turn is left over for whatever is drawn next.
    EXPECT_FLOAT_EQ(gui.Matrix().A, 2);
    EXPECT_FLOAT_EQ(gui.Matrix().B, 0);
}

}  // namespace
}  // namespace SorrelDesktop
