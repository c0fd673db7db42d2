/*
 * Checks the table's drawing by running TableView against a canvas that records boxes and texts
 * instead of painting them. The first tests call single building blocks such as PanelBox, Button
 * and Card; the later ones open a game, set its state by hand, draw a whole screen and look up
 * boxes by exact place and texts by content. Boxes are recorded in drawing order, so an index also
 * tells what lies under what. Whatever a test changes in the game or the table has to be set
 * before Draw, since the canvas holds the result of one drawing.
 */
#include "doudizhu/table/TableView.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "RecordingCanvas.h"
#include "support/CardText.h"

namespace SorrelDesktop {
namespace {

// The contrast ratio of two colours, as the accessibility guidelines reckon it.
double Contrast(std::uint32_t a, std::uint32_t b) {
    // Relative luminance: each channel is scaled to 0..1, made linear, and weighted, green most
    // and blue least. The weights add up to 1, so white gives 1 and black 0.
    auto luminance = [](std::uint32_t rgb) {
        auto channel = [](std::uint32_t value) {
            // The mask keeps the lowest byte, so callers shift the wanted channel down and need
            // not clear the higher ones.
            const double c = static_cast<double>(value & 0xFF) / 255.0;
            return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(rgb >> 16) + 0.7152 * channel(rgb >> 8) + 0.0722 * channel(rgb);
    };
    // The 0.05 added to both sides keeps the divisor above zero for black. Black on white gives
    // 1.05 / 0.05 = 21, the largest ratio possible.
    const double x = luminance(a) + 0.05;
    const double y = luminance(b) + 0.05;
    // The lighter colour goes on top whichever argument it was, so the ratio is at least 1 and the
    // argument order does not matter.
    return x > y ? x / y : y / x;
}

using Testing::Cards;
using Testing::DrawnText;
using Testing::RecordingCanvas;

// A local table in play with seat 0 holding `hand`, and a canvas to draw on.
class TableViewTest : public ::testing::Test {
  protected:
    void Open(bool android = false) {
        game = std::make_unique<DoudizhuGame>(7);
        // The controller works on this very game object. Tests change game after Open, and Draw,
        // which is handed just the table, shows the change.
        table = std::make_unique<TableController>(*game, android, false, nullptr);
        table->Command("resume", 0);
        game->start();
        // start() deals and leaves the game in its opening phase; the fields below then force a
        // fixed position, with seat 0 as landlord and on turn. The seven cards make four ranks: 3,
        // 5, K and the small joker. The other two seats keep what they were dealt.
        game->phase = DoudizhuGame::PLAY;
        game->turn = 0;
        game->landlord = 0;
        game->hands[0] = Cards("33+5+KKK+x");
        game->selected = {};
        game->cursor = 0;
    }

    void Draw(const TableLayout& layout, const std::string& error = "", bool suspended = false) {
        // Starts from an empty recording, so a lookup cannot find a box or text left by an earlier
        // drawing in the same test.
        canvas = RecordingCanvas();
        TableView::Draw(canvas, layout, *table, error, suspended);
    }

    DrawnText Text(const std::string& value) const {
        const auto found = canvas.FindText(value);
        EXPECT_TRUE(found.has_value()) << "no text " << value;
        return found.value_or(DrawnText{TableArea(0, 0, 0, 0), "", 0, 0, false, false, false});
    }

    static void ExpectArea(const TableArea& actual, float x, float y, float w, float h) {
        // Coordinates come from float arithmetic such as thirds and percentages, so they are
        // compared with a small tolerance rather than for equality.
        EXPECT_NEAR(actual.X(), x, 0.01f);
        EXPECT_NEAR(actual.Y(), y, 0.01f);
        EXPECT_NEAR(actual.Width(), w, 0.01f);
        EXPECT_NEAR(actual.Height(), h, 0.01f);
    }

    // The expected numbers below are in layout units, not in these sizes. The portrait layout is
    // 600 units wide with margins of 24, which leaves 552 for content; the landscape content is
    // 912 wide and starts at 44.
    const TableLayout portrait{720, 1280};
    const TableLayout landscape{1920, 1080};
    std::unique_ptr<DoudizhuGame> game;
    std::unique_ptr<TableController> table;
    RecordingCanvas canvas;
};

TEST_F(TableViewTest, BuildingBlocksKeepSizesAndRounding) {
    // Negative sizes become 0, so a subtraction that runs out of room gives an empty area rather
    // than an inverted one.
    ExpectArea(TableView::A(1, 2, -3, -4), 1, 2, 0, 0);
    // An inset takes its amount from all four sides: x and y grow by 5 while width and height
    // shrink by 10.
    ExpectArea(TableView::Inset(TableArea(10, 20, 30, 40), 5), 15, 25, 20, 30);

    TableView::PanelBox(canvas, TableArea(10, 20, 100, 50), 0x123456, 0x654321, 12);
    // A panel is three boxes from back to front: a shadow 3 units lower, the border at full size,
    // and the fill 1 unit inside it. The fill's radius is 1 less, so the rim stays even around the
    // corners. Many tests below rely on this order.
    ASSERT_EQ(canvas.boxes.size(), 3u);
    ExpectArea(canvas.boxes[0].area, 10, 23, 100, 50);
    EXPECT_EQ(canvas.boxes[0].color, TableView::Shadow);
    EXPECT_EQ(canvas.boxes[1].color, 0x654321u);
    EXPECT_FLOAT_EQ(canvas.boxes[1].radius, 12);
    ExpectArea(canvas.boxes[2].area, 11, 21, 98, 48);
    EXPECT_EQ(canvas.boxes[2].color, 0x123456u);
    EXPECT_FLOAT_EQ(canvas.boxes[2].radius, 11);

    canvas = RecordingCanvas();
    // A panel without width or height draws nothing at all, not even its shadow.
    TableView::PanelBox(canvas, TableArea(10, 20, 0, 50), 0x123456, 0x654321, 12);
    TableView::PanelBox(canvas, TableArea(10, 20, 50, -1), 0x123456, 0x654321, 12);
    EXPECT_TRUE(canvas.boxes.empty());
}

TEST_F(TableViewTest, RanksShowLettersOnTheTable) {
    EXPECT_EQ(TableView::Rank(0), "3");
    // Indexes 0 to 7 are the numbers 3 to 10, so the index is the number minus 3. The letters
    // follow, then 2 at index 12 above the ace, and the jokers last.
    EXPECT_EQ(TableView::Rank(7), "10");
    EXPECT_EQ(TableView::Rank(8), "J");
    EXPECT_EQ(TableView::Rank(9), "Q");
    EXPECT_EQ(TableView::Rank(10), "K");
    EXPECT_EQ(TableView::Rank(11), "A");
    EXPECT_EQ(TableView::Rank(12), "2");
    EXPECT_EQ(TableView::Rank(13), "小王");
    EXPECT_EQ(TableView::Rank(14), "大王");
}

TEST_F(TableViewTest, ButtonsShowTheirStateInFillBorderAndInk) {
    struct Case {
        bool selected, enabled, primary;
        std::uint32_t fill, border, ink;
        bool bold;
    };
    // The rows fix which state wins. Being disabled overrides fill and ink even for a primary or
    // selected button, but a selected one keeps its focus border and both keep their bold text. A
    // primary button that is enabled but not selected has a gold border as well as a gold fill.
    const Case cases[] = {
        {false, true, false, TableView::Panel, TableView::Border, TableView::White, false},
        {true, true, false, TableView::Gold, TableView::Focus, TableView::GoldInk, true},
        {false, true, true, TableView::Gold, TableView::Gold, TableView::GoldInk, true},
        {false, false, true, 0x28423D, TableView::Border, 0xAFC2B9, true},
        {true, false, false, 0x28423D, TableView::Focus, 0xAFC2B9, true},
    };
    for (const Case& c : cases) {
        canvas = RecordingCanvas();
        TableView::Button(canvas, TableArea(0, 0, 200, 54), "出牌", c.selected, c.enabled,
                          c.primary);
        ASSERT_EQ(canvas.boxes.size(), 3u);
        EXPECT_EQ(canvas.boxes[1].color, c.border);
        EXPECT_EQ(canvas.boxes[2].color, c.fill);
        EXPECT_FLOAT_EQ(canvas.boxes[1].radius, 10);
        ASSERT_EQ(canvas.texts.size(), 1u);
        const DrawnText& label = canvas.texts[0];
        EXPECT_EQ(label.color, c.ink);
        EXPECT_EQ(label.bold, c.bold);
        EXPECT_TRUE(label.centered);
        EXPECT_TRUE(label.wrap);
        // The label is inset by 7 on each side: 200 − 14 = 186 wide and 54 − 14 = 40 high.
        ExpectArea(label.area, 7, 7, 186, 40);
    }
}

TEST_F(TableViewTest, ButtonsUnder155UnitsUseTheSmallerText) {
    // The limit is exclusive: 154.9 still gets size 20, and exactly 155 gets 23.
    for (const auto& [width, size] : {std::pair{150.0f, 20}, {154.9f, 20}, {155.0f, 23}}) {
        canvas = RecordingCanvas();
        TableView::Button(canvas, TableArea(0, 0, width, 56), "退出", false, true, false);
        ASSERT_EQ(canvas.texts.size(), 1u);
        EXPECT_EQ(canvas.texts[0].size, size) << width;
    }
}

TEST_F(TableViewTest, NoticesNeedHeightAndTextAndShowErrorsInTheirColours) {
    // Either reason alone is enough to draw nothing: the first notice is just under the 24 units
    // it needs, the second has room but no text.
    TableView::Notice(canvas, TableArea(0, 0, 300, 23.9f), "提示", false);
    TableView::Notice(canvas, TableArea(0, 0, 300, 60), "", true);
    EXPECT_TRUE(canvas.boxes.empty());
    EXPECT_TRUE(canvas.texts.empty());

    TableView::Notice(canvas, TableArea(0, 0, 300, 24), "声音加载失败", true);
    ASSERT_EQ(canvas.boxes.size(), 3u);
    EXPECT_EQ(canvas.boxes[1].color, 0xD4A38Cu);
    EXPECT_EQ(canvas.boxes[2].color, 0x573B32u);
    const DrawnText text = Text("声音加载失败");
    EXPECT_EQ(text.color, 0xFFE1CFu);
    EXPECT_EQ(text.size, 19);
    EXPECT_TRUE(text.wrap);
    EXPECT_FALSE(text.centered);
    // The text is inset by 10 on each side, so at the smallest allowed height just 24 − 20 = 4
    // units are left for it.
    ExpectArea(text.area, 10, 10, 280, 4);
}

TEST_F(TableViewTest, HandCardsShowRankTallyAndLiftState) {
    const TableArea a(100, 200, 104, 90);
    // The numbers after the area are rank, cards held and cards lifted; the flags are the cursor
    // and whether this is a hand card, as opposed to a last-play tile. Rank 13 is the small joker.
    TableView::Card(canvas, a, 13, 1, 0, false, true);
    DrawnText joker = Text("小王");
    EXPECT_EQ(joker.color, 0x9B342Fu);
    // A joker's two-character name has a size of its own; by the height rule below it would have
    // been 38.
    EXPECT_EQ(joker.size, 32);
    EXPECT_TRUE(joker.bold);
    EXPECT_TRUE(joker.centered);
    ExpectArea(joker.area, 108, 203, 88, 51);
    EXPECT_EQ(Text("共 1 张").size, 16);
    ASSERT_TRUE(canvas.FindBox(TableArea(110, 200 + 90 * 0.61f, 84, 1)).has_value());
    EXPECT_EQ(canvas.FindBox(TableArea(100, 200, 104, 90))->color, 0xD9D6C4u);

    // Size follows the height between 20 and 46: 90 × 0.43 = 38.7.
    canvas = RecordingCanvas();
    TableView::Card(canvas, a, 4, 3, 2, false, true);
    // The fraction is cut off, not rounded: 38.7 becomes 38.
    EXPECT_EQ(Text("7").size, 38);
    EXPECT_EQ(Text("7").color, TableView::Ink);
    EXPECT_TRUE(canvas.FindText("已拿 2/3").has_value());
    // A lifted card stands out of the hand by a thick dark frame.
    const std::uint32_t liftedFrame = canvas.FindBox(TableArea(100, 200, 104, 90))->color;
    EXPECT_GE(Contrast(liftedFrame, 0xD9D6C4u), 4.0);
    // A state frame is 5 units thick, so the face starts 5 in and loses 10 in width and height.
    EXPECT_EQ(canvas.FindBox(TableArea(105, 205, 94, 80))->color, 0xFFF0CBu);

    // So does the cursor, and a lifted card under it shows both frames.
    canvas = RecordingCanvas();
    TableView::Card(canvas, TableArea(0, 0, 128, 200), 4, 1, 0, true, true);
    // 200 × 0.43 = 86 is held at the upper limit of 46.
    EXPECT_EQ(Text("7").size, 46);
    const std::uint32_t focusFrame = canvas.FindBox(TableArea(0, 0, 128, 200))->color;
    EXPECT_GE(Contrast(focusFrame, 0xD9D6C4u), 4.0);
    EXPECT_EQ(canvas.FindBox(TableArea(5, 5, 118, 190))->color, TableView::Paper);
    canvas = RecordingCanvas();
    TableView::Card(canvas, TableArea(0, 0, 128, 200), 4, 2, 1, true, true);
    // The cursor's frame is outermost, the lifted frame lies 5 inside it and the face 10 inside,
    // so neither state hides the other.
    EXPECT_EQ(canvas.FindBox(TableArea(0, 0, 128, 200))->color, focusFrame);
    EXPECT_EQ(canvas.FindBox(TableArea(5, 5, 118, 190))->color, liftedFrame);
    EXPECT_EQ(canvas.FindBox(TableArea(10, 10, 108, 180))->color, 0xFFF0CBu);
    // The text keeps its contrast on the lifted face.
    EXPECT_GE(Contrast(Text("7").color, 0xFFF0CBu), 7.0);

    canvas = RecordingCanvas();
    TableView::Card(canvas, TableArea(0, 0, 60, 30), 8, 1, 0, false, true);
    // 30 × 0.43 = 12.9 is raised to the lower limit of 20.
    EXPECT_EQ(Text("J").size, 20);
}

TEST_F(TableViewTest, LastPlayTilesRunRankAndCountTogether) {
    TableView::Card(canvas, TableArea(0, 0, 100, 42), 4, 3, 0, false, false);
    // Without the hand flag there is no tally line. The count joins the rank in one text, and a
    // single card leaves it out, as the second tile shows.
    const DrawnText three = Text("7 ×3");
    EXPECT_EQ(three.size, 22);
    ExpectArea(three.area, 5, 5, 90, 32);
    canvas = RecordingCanvas();
    TableView::Card(canvas, TableArea(0, 0, 100, 42), 4, 1, 0, false, false);
    EXPECT_TRUE(canvas.FindText("7").has_value());
    EXPECT_EQ(canvas.texts.size(), 1u);
}

TEST_F(TableViewTest, ThePortraitCardViewDrawsTheTurnBlockAndTheLastPlay) {
    Open();
    table->VisualMode = true;
    game->lastPlay = DoudizhuGame::Move(Cards("777"), DoudizhuGame::TRIPLE, 4, 1);
    game->lastPlayer = 1;
    table->Notice = "上家出了三个7";
    Draw(portrait);

    EXPECT_EQ(Text("青梧 · 斗地主").size, 32);
    ExpectArea(Text("青梧 · 斗地主").area, 24, 20, 600 * 0.55f - 24, 44);
    // VisualHandTop 800: d = 800 − 92 − 524 = 184, so the block is drawn at
    // y0 = 524 + (184 − 130) × 0.5 = 551.
    const auto bar = canvas.FindBox(TableArea(278, 551, 44, 3));
    ASSERT_TRUE(bar.has_value());
    EXPECT_EQ(bar->color, TableView::Gold);
    EXPECT_FLOAT_EQ(bar->radius, 1);
    const DrawnText title = Text("轮到你出牌");
    EXPECT_EQ(title.size, 32);
    ExpectArea(title.area, 44, 571, 512, 44);
    ExpectArea(Text(game->scoreSummary()).area, 54, 627, 492, 72);

    // The notice sits at 408 in portrait with min(96, 800 − 84 − 408) = 96.
    EXPECT_EQ(canvas.FindBox(TableArea(24, 408, 552, 96))->color, TableView::Border);
    ExpectArea(Text("上家出了三个7").area, 34, 418, 532, 76);

    EXPECT_EQ(Text("最近出牌 · " + game->name(1)).size, 20);
    const DrawnText tile = Text("7 ×3");
    // Five tiles share the 552 units: each takes a fifth less a gap of 8, and the text inset takes
    // 5 more from each side.
    ExpectArea(tile.area, 24 + 5, 254 + 5, 552.0f / 5 - 8 - 10, 42 - 10);

    EXPECT_TRUE(canvas.FindText("你的手牌  7 张     已拿起 0 张").has_value());
    // The hand: 3, 5, K, small joker in the first slots of the card view.
    ExpectArea(Text("小王").area, portrait.VisualCard(3, false).X() + 8,
               portrait.VisualCard(3, false).Y() + 3, portrait.VisualCard(3, false).Width() - 16,
               portrait.VisualCard(3, false).Height() * 0.6f - 3);
    EXPECT_TRUE(canvas.FindBox(portrait.VisualCard(0, false)).has_value());
    // The cursor is on the first card, so its outer box has the focus colour instead of the plain
    // card border.
    EXPECT_EQ(canvas.FindBox(portrait.VisualCard(0, false))->color, 0x1F6A72u);
}

TEST_F(TableViewTest, TheLandscapeCardViewHasNoRoomForTheTurnBlock) {
    Open();
    table->VisualMode = true;
    Draw(landscape);
    // VisualHandTop 492 leaves d = 492 − 92 − 476 < 180.
    EXPECT_FALSE(canvas.FindText("轮到你出牌").has_value());
    // The last-play panel reaches 6 units past the 912-unit content on both sides.
    EXPECT_TRUE(canvas.FindBox(TableArea(44 - 6, 212, 912 + 12, 136)).has_value());
    EXPECT_EQ(Text("等待首轮出牌").size, 20);
    ExpectArea(Text(game->briefTurn()).area, 59, 266, 882, 66);
}

TEST_F(TableViewTest, TheCardViewCountsTheCardsStillOutBesideTheLastPlay) {
    Open();
    table->VisualMode = true;
    game->hands[0] = Cards("455678 89JQQK2xX");
    game->discarded = Cards("33 1010 KK");
    Draw(portrait);
    // Each count is the full number of that rank less the player's own cards and those already
    // played. For K that is 4 − 1 − 2 = 1. Ranks run from high to low, and those with nothing left
    // are omitted: both jokers are in this hand, so neither is listed.
    const DrawnText counter = Text("记牌 2×3 A×4 K×1 Q×2 J×3 10×2 9×3 8×2 7×3 6×3 5×2 4×3 3×2");
    ExpectArea(counter.area, 24 + 552 * 0.4f, 215, 552 * 0.6f - 10, 36);
    EXPECT_EQ(counter.color, TableView::Gold);
    EXPECT_TRUE(counter.wrap);
    // The header keeps the left of the row.
    ExpectArea(Text("等待首轮出牌").area, 34, 219, 552 * 0.4f - 14, 28);

    game->hands[0] = Cards("3");
    for (std::size_t r = 0; r < game->discarded.size(); ++r) {
        // Every card outside the player's hand counts as played. For rank 0 that is 4 − 1 = 3, so
        // nothing is left out there and a sentence replaces the list.
        game->discarded[r] = (r >= 13 ? 1 : 4) - game->hands[0][r];
    }
    Draw(landscape);
    EXPECT_TRUE(canvas.FindText("记牌 其他玩家没有牌了").has_value());
}

TEST_F(TableViewTest, ActionButtonsNeedTheTurnAndAQuietCoinService) {
    Open();
    table->VisualMode = true;
    table->CoinBusy = true;
    Draw(portrait);
    auto fill = [this](int i) {
        // A button's fill is the box 1 unit inside its area. The lambda looks at the canvas when
        // called, so each call reads the latest drawing.
        return canvas.FindBox(TableView::Inset(portrait.Action(i), 1))->color;
    };
    // While the coin service is busy, playing and passing are disabled; clearing the selection and
    // the menu stay available.
    EXPECT_EQ(fill(0), 0x28423Du);
    EXPECT_EQ(fill(1), 0x28423Du);
    EXPECT_EQ(fill(2), TableView::Panel);
    EXPECT_EQ(fill(3), TableView::Panel);

    table->CoinBusy = false;
    Draw(portrait);
    EXPECT_EQ(fill(0), TableView::Gold);
    EXPECT_EQ(fill(1), TableView::Panel);
    EXPECT_EQ(Text("出牌").color, TableView::GoldInk);

    game->turn = 1;
    Draw(portrait);
    // The reason is now the turn, which also disables clearing the selection. The menu stays
    // enabled.
    EXPECT_EQ(fill(0), 0x28423Du);
    EXPECT_EQ(fill(2), 0x28423Du);
    EXPECT_EQ(fill(3), TableView::Panel);
}

TEST_F(TableViewTest, PlayerPanelsShowSeatsRolesAndTheActivePlayer) {
    Open();
    game->turn = 1;
    game->bottom = Cards("37x");
    Draw(portrait);
    // Left to right: the previous seat, the player, the next seat; p = 177.33.
    const float p = (552.0f - 20) / 3;
    const TableArea next(24 + 2 * (p + 10), 86, p, 88);
    EXPECT_EQ(canvas.FindBox(next)->color, TableView::Gold);
    EXPECT_EQ(canvas.FindBox(TableView::Inset(next, 1))->color, 0x2E5145u);
    EXPECT_EQ(canvas.FindBox(TableArea(24, 86, p, 88))->color, TableView::Border);

    const DrawnText me = Text("你");
    ExpectArea(me.area, 24 + p + 10 + 12, 94, p - 24, 23);
    EXPECT_TRUE(me.bold);
    EXPECT_EQ(Text("地主 · 7张").color, TableView::Muted);
    EXPECT_TRUE(canvas.FindText("人机对战").has_value());
    const DrawnText neighbour = Text("下家 · " + game->players[1]);
    ExpectArea(neighbour.area, next.X() + 12, 94, p - 24, 23);
    // The seat on turn gets the same multiplier text as the other opponent, with a prefix and in
    // gold.
    const std::string against = "操作中 · 对地主 ×" + std::to_string(game->pairMultiplier(1));
    EXPECT_EQ(Text(against).color, TableView::Gold);
    EXPECT_TRUE(canvas.FindText("对地主 ×" + std::to_string(game->pairMultiplier(2))));
    // The bottom cards stay in sight once the landlord has them.
    EXPECT_EQ(Text("底分 100  ·  叫分 " + std::to_string(game->highBid) + "  ·  公共倍率 ×" +
                   std::to_string(game->multiplier()) + "  ·  底牌 3 7 小王")
                  .size,
              17);
}

TEST_F(TableViewTest, TheChoicePhaseSelectsTheCurrentOptionOnlyOnThePlayersTurn) {
    Open();
    game->phase = DoudizhuGame::BID;
    // With no landlord yet the panels show the role as undecided, which the last text check of
    // this drawing relies on.
    game->landlord = -1;
    game->highBid = 0;
    table->BidIndex = 1;
    Draw(portrait);
    const auto options = game->choiceOptions();
    // Guards options[1] and Choice(1) below, which need at least two options.
    ASSERT_GE(options.size(), 2u);
    EXPECT_EQ(canvas.FindBox(portrait.Choice(1))->color, TableView::Focus);
    EXPECT_EQ(canvas.FindBox(portrait.Choice(0))->color, TableView::Border);
    EXPECT_EQ(Text(game->choiceLabel(options[1])).color, TableView::GoldInk);
    EXPECT_TRUE(canvas.FindText("正在叫分").has_value());
    EXPECT_TRUE(canvas.FindText("待定 · 7张").has_value());

    game->turn = 2;
    Draw(portrait);
    // BidIndex is still 1, but on another player's turn that option loses its highlight and is
    // drawn as disabled.
    EXPECT_EQ(canvas.FindBox(portrait.Choice(1))->color, TableView::Border);
    EXPECT_EQ(Text(game->choiceLabel(options[1])).color, 0xAFC2B9u);
}

TEST_F(TableViewTest, TheVoiceGestureScreenShowsTheGridNoticeAndFooter) {
    Open();
    table->Notice = "你出了一对3";
    // Open leaves VisualMode alone, and this draws the voice-gesture screen. An error takes the
    // place of the notice, so the player's last message must be missing while the paused text
    // appears.
    Draw(portrait, "声音连接失败", true);
    EXPECT_EQ(Text(TableView::TurnTitle(*game)).color, TableView::Gold);
    EXPECT_EQ(
        canvas.FindBox(TableArea(24, portrait.CardY(0, false), 128, portrait.CardHeight()))->color,
        0x1F6A72u);
    const DrawnText error = Text("声音连接失败");
    EXPECT_EQ(error.color, 0xFFE1CFu);
    ExpectArea(error.area, 34, portrait.Height() - 98, 532, 42);
    EXPECT_FALSE(canvas.FindText("你出了一对3").has_value());
    EXPECT_TRUE(canvas.FindText("对局已暂停").has_value());

    // Without an error the footer shows the notice again, this time in white.
    Draw(portrait);
    EXPECT_TRUE(canvas.FindText("左右浏览 · 上拿下放 · 回车出牌 · Esc 菜单").has_value());
    EXPECT_EQ(Text("你出了一对3").color, TableView::White);
    EXPECT_TRUE(canvas.FindText("切换看牌操作").has_value());

    // The key hints depend on the platform given to the controller, so a new one is opened for
    // Android.
    Open(true);
    Draw(portrait);
    EXPECT_TRUE(canvas.FindText("左右浏览 · 上拿下放 · 双击出牌 · 双指长按菜单").has_value());
}

TEST_F(TableViewTest, TheStartScreensOfBothModes) {
    Open();
    game->phase = DoudizhuGame::IDLE;
    game->landlord = -1;
    table->VisualMode = true;
    Draw(portrait);
    EXPECT_EQ(canvas.FindBox(portrait.Start())->color, TableView::Gold);
    EXPECT_TRUE(canvas.FindText("开始对局").has_value());
    // This hint names mouse and keyboard because the controller was opened without the Android
    // flag.
    EXPECT_TRUE(canvas.FindText("鼠标点牌 · 键盘选牌\n选好后，确认出牌").has_value());
    EXPECT_TRUE(canvas.FindText("人机练习 / 好友同桌").has_value());
    EXPECT_TRUE(canvas.FindText("准备就绪，开始一局好牌").has_value());
    EXPECT_TRUE(canvas.FindText("等待开局").has_value());

    table->VisualMode = false;
    Draw(portrait);
    // The voice-gesture screen shows the controller's own prompt, not the card view's fixed start
    // texts.
    const DrawnText prompt = Text(table->StartPrompt());
    EXPECT_EQ(prompt.size, 27);
    ExpectArea(prompt.area, 40, 235, 520, 74);
}

TEST_F(TableViewTest, TheLobbyShowsFiveRowsAroundTheCurrentOne) {
    Open();
    table->LobbyStage = "tables";
    table->Tables.resize(12);
    for (std::size_t i = 0; i < table->Tables.size(); ++i) {
        table->Tables[i].id = static_cast<int>(i) + 1;
    }
    table->LobbyIndex = 7;
    table->Notice = "";
    Draw(portrait);
    // Kept from the list of twelve: the check after the list shrinks needs labels[8], which by
    // then is past the end of the table's own labels.
    const std::vector<std::string> labels = table->LobbyLabels();
    for (int label = 0; label < 12; ++label) {
        // Index 7 is on the second page of five, labels 5 to 9; all others must be absent.
        EXPECT_EQ(canvas.FindText(labels[label]).has_value(), label >= 5 && label <= 9) << label;
    }
    // Row 2 of the page holds label 7.
    const DrawnText current = Text(labels[7]);
    ExpectArea(current.area, 45, 335, 520, 39);
    EXPECT_EQ(current.color, TableView::Gold);
    EXPECT_TRUE(current.bold);
    // The current row has a gold border, a fill 1 unit inside it and a marker bar 4 units wide at
    // the left, before the text that starts at 45.
    EXPECT_EQ(canvas.FindBox(TableArea(24, 330, 552, 49))->color, TableView::Gold);
    EXPECT_EQ(canvas.FindBox(TableArea(25, 331, 550, 47))->color, 0x365749u);
    EXPECT_EQ(canvas.FindBox(TableArea(31, 341, 4, 27))->color, TableView::Gold);
    EXPECT_FALSE(Text(labels[6]).bold);
    EXPECT_EQ(Text(labels[6]).color, TableView::White);
    EXPECT_FALSE(canvas.FindText("切换看牌操作").has_value());
    EXPECT_TRUE(canvas.FindText("上下左右光标选择，回车确认。").has_value());

    // With eight tables the same page ends at label 7, so its last two rows are not drawn.
    table->Tables.resize(8);
    table->CoinBusy = true;
    Draw(portrait);
    EXPECT_FALSE(canvas.FindText(labels[8]).has_value());
    EXPECT_TRUE(canvas.FindText(labels[5]).has_value());
    EXPECT_TRUE(canvas.FindText("正在同步…").has_value());
}

TEST_F(TableViewTest, TheHelpScreenReplacesTitleAndTable) {
    Open();
    table->Command("help", 0);
    ASSERT_TRUE(table->Help);
    Draw(portrait);
    EXPECT_FALSE(canvas.FindText("青梧 · 斗地主").has_value());
    const DrawnText exit = Text("退出");
    EXPECT_EQ(exit.size, 20);
    ExpectArea(exit.area, 31, 27, 136, 42);
    EXPECT_EQ(Text("操作说明").size, 30);
    const std::string page =
        table->HelpExitSelected() ? table->HelpReturnPrompt() : table->HelpPrompt();
    const DrawnText body = Text(page);
    ExpectArea(body.area, 46, 122, 508, portrait.Height() - 342);
    EXPECT_TRUE(body.wrap);
    EXPECT_EQ(Text(table->HelpNavigationPrompt()).color, TableView::Muted);
    EXPECT_TRUE(canvas.FindBox(portrait.HelpPage(1)).has_value());
}

TEST_F(TableViewTest, MessagesShowTitleAndTextInTheirPanel) {
    // Needs just a canvas and a layout, so no game or table is opened for it.
    TableView::Message(canvas, portrait, "正在准备牌桌", "正在准备斗地主声音，请稍候。");
    // The background comes first and covers the full 600 units, so the panel and its texts lie on
    // top.
    EXPECT_EQ(canvas.boxes[0].color, TableView::Background);
    ExpectArea(canvas.boxes[0].area, 0, 0, 600, portrait.Height());
    EXPECT_EQ(canvas.boxes[2].color, TableView::Felt);
    EXPECT_FLOAT_EQ(canvas.boxes[2].radius, 23);
    const DrawnText title = Text("正在准备牌桌");
    ExpectArea(title.area, 44, 136, 512, 48);
    EXPECT_EQ(title.color, TableView::Gold);
    const DrawnText message = Text("正在准备斗地主声音，请稍候。");
    ExpectArea(message.area, 44, 196, 512, 102);
    EXPECT_TRUE(message.wrap);
}

TEST_F(TableViewTest, TurnTitlesFollowThePhase) {
    Open();
    game->phase = DoudizhuGame::PREVIEW;
    // With no seconds left to show, the title says the bidding is being synchronised instead of
    // counting down.
    game->previewRemainingSeconds = 0;
    EXPECT_EQ(TableView::TurnTitle(*game), "正在同步叫地主");
    game->previewRemainingSeconds = 4;
    EXPECT_EQ(TableView::TurnTitle(*game), "看牌时间 · 4秒");
    game->phase = DoudizhuGame::END;
    EXPECT_EQ(TableView::TurnTitle(*game), "本局结束");
    game->phase = DoudizhuGame::IDLE;
    EXPECT_EQ(TableView::TurnTitle(*game), "准备开始");
    game->phase = DoudizhuGame::BID;
    // Seat 2 is named as the previous player and seat 1, further down, as the next; the phase
    // decides what they are said to be choosing.
    game->turn = 2;
    EXPECT_EQ(TableView::TurnTitle(*game), "轮到上家叫分");
    game->phase = DoudizhuGame::DOUBLE;
    game->turn = 1;
    EXPECT_EQ(TableView::TurnTitle(*game), "轮到下家选择加倍");
}

}  // namespace
}  // namespace SorrelDesktop
