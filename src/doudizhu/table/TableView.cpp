/*
 * Paints one whole frame of the table from the controller's state, keeping nothing between frames.
 * Draw lays the background, then picks help, the lobby or the table, and for the table adds the
 * players' strip and either the card view or the voice view. All of these build on a few shared
 * pieces: A and Inset for rectangles, PanelBox for framed boxes, and Button, Notice and Card on
 * top of them. Later boxes cover earlier ones, so the order of calls is the stacking order.
 * Positions that can be pressed must agree with TableLayout, which TablePointer tests against.
 */
#include "doudizhu/table/TableView.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "doudizhu/rules/CardCounter.h"

namespace SorrelDesktop {

namespace {

constexpr std::uint32_t kDarkPanel = 0x12372F;
constexpr std::uint32_t kActivePanel = 0x2E5145;
constexpr std::uint32_t kSelectedRow = 0x365749;
constexpr std::uint32_t kHandTray = 0x103129;
constexpr std::uint32_t kDisabledFill = 0x28423D;
constexpr std::uint32_t kDisabledText = 0xAFC2B9;
constexpr std::uint32_t kLiftedFace = 0xFFF0CB;
constexpr std::uint32_t kCardBorder = 0xD9D6C4;
// The cursor's and a lifted card's frames: thick and dark against the pale
// card faces, so that both stand out of the hand (over 4:1 against a plain
// card's border).
constexpr std::uint32_t kFocusFrame = 0x1F6A72;
constexpr std::uint32_t kLiftedFrame = 0x7A5200;
constexpr float kMarkFrame = 5.0f;
constexpr std::uint32_t kJokerInk = 0x9B342F;
constexpr std::uint32_t kCardDivider = 0xDDD7C5;
constexpr std::uint32_t kNoticeFill = 0x183D36;
constexpr std::uint32_t kErrorFill = 0x573B32;
constexpr std::uint32_t kErrorBorder = 0xD4A38C;
constexpr std::uint32_t kErrorText = 0xFFE1CF;

constexpr const char* kTitle = "青梧 · 斗地主";

// The first joker's rank; jokers are inked red and drawn smaller.
constexpr int kFirstJoker = 13;

std::uint32_t RankInk(int rank) {
    return rank < kFirstJoker ? TableView::Ink : kJokerInk;
}

std::string Number(int value) {
    return std::to_string(value);
}

}  // namespace

// The order is that of TableLayout::Action and of the action codes in TablePointer; the `enabled`
// array in Visual follows it too.
const std::array<std::string, 4> TableView::Actions = {"出牌", "不要", "取消选牌", "菜单"};

// Clamps the size at zero, so a subtraction that runs below it on a small canvas yields an empty
// area and not an inverted one.
TableArea TableView::A(float x, float y, float w, float h) {
    return TableArea(x, y, std::max(0.0f, w), std::max(0.0f, h));
}

TableArea TableView::Inset(const TableArea& a, float n) {
    return A(a.X() + n, a.Y() + n, a.Width() - 2 * n, a.Height() - 2 * n);
}

// Three stacked boxes: a shadow 3 units lower, the border colour over the full area, and the fill
// 1 unit smaller on each side. What stays visible of the second is the outline, and the inner
// radius shrinks by the same unit to keep the corners even.
void TableView::PanelBox(ITableCanvas& c, const TableArea& a, std::uint32_t fill,
                         std::uint32_t border, float radius) {
    if (a.Width() <= 0 || a.Height() <= 0) {
        return;
    }
    c.Box(A(a.X(), a.Y() + 3, a.Width(), a.Height()), Shadow, radius);
    c.Box(a, border, radius);
    c.Box(Inset(a, 1), fill, std::max(0.0f, radius - 1));
}

// Three ranks get a short letter label here; any other rank is used directly as an index into
// RANKS, so callers must pass a rank that exists.
std::string TableView::Rank(int rank) {
    switch (rank) {
        case 8:
            return "J";
        case 9:
            return "Q";
        case 11:
            return "A";
        default:
            return DoudizhuGame::RANKS[static_cast<std::size_t>(rank)];
    }
}

std::string TableView::TurnTitle(const DoudizhuGame& g) {
    switch (g.phase) {
        case DoudizhuGame::PREVIEW:
            // Once the countdown has run out but the phase has not moved on, a syncing text
            // replaces the seconds.
            return g.previewRemainingSeconds <= 0
                       ? "正在同步叫地主"
                       : "看牌时间 · " + Number(g.previewRemainingSeconds) + "秒";
        case DoudizhuGame::END:
            return "本局结束";
        case DoudizhuGame::IDLE:
            return "准备开始";
        case DoudizhuGame::BID:
            return "轮到" + DoudizhuGame::seat(g.turn) + "叫分";
        case DoudizhuGame::DOUBLE:
            return "轮到" + DoudizhuGame::seat(g.turn) + "选择加倍";
        default:
            return "轮到" + DoudizhuGame::seat(g.turn) + "出牌";
    }
}

void TableView::Button(ITableCanvas& c, const TableArea& a, const std::string& label, bool selected,
                       bool enabled, bool primary) {
    const bool bold = selected || primary;
    // Being disabled overrides the gold fill and the ink, but a selected button keeps its focus
    // border even then, so the cursor stays visible.
    const std::uint32_t fill = !enabled ? kDisabledFill : bold ? Gold : Panel;
    const std::uint32_t border = selected ? Focus : enabled && primary ? Gold : Border;
    PanelBox(c, a, fill, border, 10);
    const std::uint32_t ink = !enabled ? kDisabledText : bold ? GoldInk : White;
    // Narrow buttons get the smaller font: an action button is 552 / 4 - 8 = 130 wide in portrait
    // and uses 20, but 220 wide in landscape and uses 23.
    c.Text(Inset(a, 7), label, a.Width() < 155 ? 20 : 23, ink, true, true, bold);
}

void TableView::Notice(ITableCanvas& c, const TableArea& a, const std::string& value, bool error) {
    // Callers size the box from the space left over, which can shrink to nothing; under 24 units
    // the notice is left out.
    if (a.Height() < 24 || value.empty()) {
        return;
    }
    PanelBox(c, a, error ? kErrorFill : kNoticeFill, error ? kErrorBorder : Border, 10);
    c.Text(Inset(a, 10), value, 19, error ? kErrorText : White, false, true, false);
}

// Draws a card of the hand, or a compact tile for a played rank when `hand` is false. One card
// stands for all cards of its rank, `count` of them, with `selected` of those lifted.
void TableView::Card(ITableCanvas& c, const TableArea& a, int rank, int count, int selected,
                     bool focus, bool hand) {
    const bool lifted = selected > 0;
    const std::uint32_t face = lifted ? kLiftedFace : Paper;
    if (lifted || focus) {
        // The cursor outside, a lifted card's frame inside it.
        c.Box(A(a.X(), a.Y() + 3, a.Width(), a.Height()), Shadow, 8);
        c.Box(a, focus ? kFocusFrame : kLiftedFrame, 8);
        // Each mark takes 5 units. A lifted card under the cursor shows both frames and its face
        // starts 10 units in; with one mark the face starts at 5.
        const float rings = lifted && focus ? 2 : 1;
        if (lifted && focus) {
            c.Box(Inset(a, kMarkFrame), kLiftedFrame, 6);
        }
        c.Box(Inset(a, kMarkFrame * rings), face, 4);
    } else {
        PanelBox(c, a, face, kCardBorder, 8);
    }
    if (!hand) {
        // A single card shows its rank alone; from two on the count is added.
        const std::string text = count >= 2 ? Rank(rank) + " ×" + Number(count) : Rank(rank);
        c.Text(Inset(a, 5), text, 22, RankInk(rank), true, false, true);
        return;
    }
    const int largest = rank < kFirstJoker ? 46 : 32;
    // The font follows the card's height within limits: 62 units give 26 and 98 give 42, never
    // under 20 nor above 46, or 32 for a joker.
    const int size = std::min(largest, std::max(20, static_cast<int>(a.Height() * 0.43f)));
    // The rank takes the upper 60 percent of the card, the divider sits at 61 and the tally starts
    // at 65, so the three do not overlap at any height.
    c.Text(A(a.X() + 8, a.Y() + 3, a.Width() - 16, a.Height() * 0.6f - 3), Rank(rank), size,
           RankInk(rank), true, false, true);
    c.Box(A(a.X() + 10, a.Y() + a.Height() * 0.61f, a.Width() - 20, 1), kCardDivider, 0);
    const std::string tally =
        lifted ? "已拿 " + Number(selected) + "/" + Number(count) : "共 " + Number(count) + " 张";
    c.Text(A(a.X() + 5, a.Y() + a.Height() * 0.65f, a.Width() - 10, a.Height() * 0.32f), tally, 16,
           Ink, true, false, false);
}

// Covers the full canvas and so must be drawn first. The table's edge is again two nested boxes,
// one unit apart.
void TableView::BackgroundOnly(ITableCanvas& c, const TableLayout& l) {
    const float w = l.Width();
    const float h = l.Height();
    c.Box(A(0, 0, w, h), Background, 0);
    c.Box(A(10, 10, w - 20, h - 20), Border, 24);
    c.Box(A(11, 11, w - 22, h - 22), Felt, 23);
    c.Box(A(l.Margin(), 72, l.ContentWidth(), 1), Border, 0);
}

// A complete screen that needs no controller, for showing a title and a text when there is no
// table to draw.
void TableView::Message(ITableCanvas& c, const TableLayout& l, const std::string& title,
                        const std::string& message) {
    BackgroundOnly(c, l);
    const float m = l.Margin();
    const float cw = l.ContentWidth();
    c.Text(A(m, 24, cw, 48), kTitle, 32, White, false, false, true);
    const TableArea panel = A(m, 112, cw, 210);
    PanelBox(c, panel, Panel, Border, 12);
    const float x = panel.X();
    const float y = panel.Y();
    const float w = panel.Width();
    c.Text(A(x + 20, y + 24, w - 40, 48), title, 28, Gold, false, false, true);
    c.Text(A(x + 20, y + 84, w - 40, 102), message, 22, White, false, true, false);
}

void TableView::Draw(ITableCanvas& c, const TableLayout& l, const TableController& t,
                     const std::string& error, bool suspended) {
    BackgroundOnly(c, l);
    // Help comes before the lobby, and both before the table, in the same order as
    // TablePointer::Hit, so that what is shown is what answers.
    if (t.Help) {
        Help(c, l, t);
        return;
    }
    const float m = l.Margin();
    c.Text(A(m, 20, l.Width() * 0.55f - m, 44), kTitle, 32, White, false, false, true);
    if (t.LobbyVisible()) {
        Lobby(c, l, t);
        return;
    }
    // The label names the mode the button switches to, not the current one.
    Button(c, l.Mode(), t.VisualMode ? "切换语音手势" : "切换看牌操作", false, t.Active, false);
    Players(c, l, t);
    if (t.VisualMode) {
        Visual(c, l, t, error);
    } else {
        Voice(c, l, t, error, suspended);
    }
}

void TableView::Players(ITableCanvas& c, const TableLayout& l, const TableController& t) {
    const DoudizhuGame& g = t.Game;
    const float m = l.Margin();
    const float cw = l.ContentWidth();
    // Three panels with two gaps of 10: in landscape (912 - 20) / 3, about 297 units each.
    const float p = (cw - 20) / 3;
    // Left to right: the previous seat, the player, the next seat.
    constexpr std::array<int, 3> order = {2, 0, 1};
    // No seat is marked as acting before the deal, during the preview or after the end, whatever
    // `turn` holds then.
    const bool playing = g.phase != DoudizhuGame::IDLE && g.phase != DoudizhuGame::END &&
                         g.phase != DoudizhuGame::PREVIEW;
    for (int i = 0; i < 3; ++i) {
        const int player = order[static_cast<std::size_t>(i)];
        const bool active = playing && player == g.turn;
        const float x = m + static_cast<float>(i) * (p + 10);
        const float y = 86;
        PanelBox(c, A(x, y, p, 88), active ? kActivePanel : Panel, active ? Gold : Border, 12);
        const float left = x + 12;
        const float w = p - 24;
        const std::uint32_t detail = active ? Gold : Muted;

        const std::string who = player == 0 ? "你"
                                            : DoudizhuGame::seat(player) + " · " +
                                                  g.players[static_cast<std::size_t>(player)];
        c.Text(A(left, y + 8, w, 23), who, 19, White, false, false, true);

        std::string role;
        if (g.phase == DoudizhuGame::IDLE) {
            role = "等待开局";
        } else {
            // A negative landlord means that the role is still open, so all three seats read as
            // undecided.
            role = g.landlord < 0 ? "待定" : g.landlord == player ? "地主" : "农民";
            role += " · " + Number(g.handCount(player)) + "张";
        }
        c.Text(A(left, y + 34, w, 22), role, 17, detail, false, false, false);

        std::string state;
        // Once there is a landlord, the two other seats show their multiplier against that seat.
        // This branch comes before the active one, so it has to mention the turn itself.
        if (g.landlord >= 0 && g.landlord != player) {
            state = (active ? "操作中 · " : "") + std::string("对地主 ×") +
                    Number(g.pairMultiplier(player));
        } else if (active) {
            state = g.phase == DoudizhuGame::BID      ? "正在叫分"
                    : g.phase == DoudizhuGame::DOUBLE ? "正在加倍"
                                                      : "正在出牌";
        } else if (player == 0) {
            // The landlord's own panel, or any panel before there is a landlord, gets here when
            // that seat is not acting; only the player's says whether the game is online.
            state = t.Online ? "联网对战" : "人机对战";
        }
        c.Text(A(left, y + 59, w, 21), state, 16, detail, false, false, false);
    }

    std::string line;
    if (g.phase == DoudizhuGame::IDLE) {
        line = "准备就绪，开始一局好牌";
    } else if (g.phase == DoudizhuGame::PREVIEW) {
        line = g.briefTurn();
    } else {
        line = "底分 " + Number(g.baseScore) + "  ·  叫分 " + Number(g.highBid) +
               "  ·  公共倍率 ×" + Number(g.multiplier());
        // Shown to every seat once the landlord has taken them.
        std::string bottom;
        // The landlord test in the loop condition keeps the bottom cards off the screen until the
        // bidding is settled. The array holds counts per rank, so a rank with count 2 is written
        // twice.
        for (int rank = 0; g.landlord >= 0 && rank < static_cast<int>(g.bottom.size()); ++rank) {
            for (int n = 0; n < g.bottom[static_cast<std::size_t>(rank)]; ++n) {
                bottom += " " + Rank(rank);
            }
        }
        if (!bottom.empty()) {
            line += "  ·  底牌" + bottom;
        }
    }
    c.Text(A(m, 183, cw, 23), line, 17, Muted, true, false, false);
}

void TableView::Choices(ITableCanvas& c, const TableLayout& l, const TableController& t) {
    const DoudizhuGame& g = t.Game;
    const std::vector<int> options = g.choiceOptions();
    for (std::size_t k = 0; k < options.size(); ++k) {
        const int index = static_cast<int>(k);
        // The highlight is dropped while the player browses the hand or another seat decides. The
        // index k is also what TablePointer hands to ChooseOption, so the options must be drawn in
        // the order that choiceOptions gives.
        const bool selected = index == t.BidIndex && !t.ChoiceHandBrowsing() && g.turn == 0;
        Button(c, l.Choice(index), g.choiceLabel(options[k]), selected, t.Active && g.turn == 0,
               false);
    }
}

std::string TableView::Counter(const DoudizhuGame& g) {
    const DoudizhuGame::Cards out = CardCounter::Out(g);
    std::string line = "记牌";
    // Runs from the highest rank down and skips those with none left out.
    for (int rank = 14; rank >= 0; --rank) {
        const int n = out[static_cast<std::size_t>(rank)];
        if (n > 0) {
            line += " " + Rank(rank) + "×" + std::to_string(n);
        }
    }
    // An unchanged prefix means that no rank was added; the text compared here must stay equal to
    // the one the line starts with.
    return line == "记牌" ? "记牌 其他玩家没有牌了" : line;
}

// The screen is stacked from both ends: the phase's panel and the notice hang from fixed heights
// at the top, while the hand tray and the action buttons are placed from VisualHandTop. The turn
// title fills the middle only when the canvas is tall enough.
void TableView::Visual(ITableCanvas& c, const TableLayout& l, const TableController& t,
                       const std::string& error) {
    const DoudizhuGame& g = t.Game;
    const float m = l.Margin();
    const float cw = l.ContentWidth();
    const float vht = l.VisualHandTop();

    if (g.phase == DoudizhuGame::IDLE || g.phase == DoudizhuGame::END) {
        const bool idle = g.phase == DoudizhuGame::IDLE;
        Button(c, l.Start(), idle ? "开始对局" : "再来一局", false, t.Active, true);
        std::string hint;
        if (!idle) {
            hint = g.message;
        } else if (t.IsAndroid) {
            hint = "轻触听牌 · 上滑拿牌\n选好后，点击出牌";
        } else {
            hint = "鼠标点牌 · 键盘选牌\n选好后，确认出牌";
        }
        c.Text(A(m + 20, 305, cw - 40, 70), hint, 23, White, true, true, false);
    } else if (g.phase == DoudizhuGame::BID || g.phase == DoudizhuGame::DOUBLE) {
        Choices(c, l, t);
    } else {
        // The heights hold a play of all fifteen ranks: three rows of tiles end at 254 + 96 + 42 =
        // 392 in portrait, inside 396, and two rows end at 344 in landscape, inside 348.
        PanelBox(c, A(m - 6, 212, cw + 12, l.Portrait() ? 184.0f : 136.0f), kDarkPanel, Border, 12);
        std::string header;
        if (g.lastPlay) {
            header = "最近出牌 · " + g.name(g.lastPlayer);
        } else if (g.phase == DoudizhuGame::PREVIEW) {
            header = "看牌时间";
        } else {
            header = "等待首轮出牌";
        }
        // The header shares its row with the card counter.
        c.Text(A(m + 10, 219, cw * 0.4f - 14, 28), header, 20, Muted, false, false, false);
        c.Text(A(m + cw * 0.4f, 215, cw * 0.6f - 10, 36), Counter(g), 15, Gold, false, true, false);
        if (g.lastPlay) {
            const int columns = l.Portrait() ? 5 : 8;
            const auto across = static_cast<float>(columns);
            int n = 0;
            for (int rank = 0; rank < 15; ++rank) {
                const int count = g.lastPlay->cards[static_cast<std::size_t>(rank)];
                if (count <= 0) {
                    continue;
                }
                // The tenth tile in landscape has n = 9, so it goes to column 1 of row 1, at y
                // 302.
                const TableArea tile =
                    A(m + cw * static_cast<float>(n % columns) / across,
                      static_cast<float>(n / columns * 48 + 254), cw / across - 8, 42);
                Card(c, tile, rank, count, 0, false, false);
                ++n;
            }
        } else {
            c.Text(A(m + 15, 266, cw - 30, 66), g.briefTurn(), 26, White, true, true, false);
        }
    }

    // Leaves 12 units below the panel above, which ends at 396 or 348.
    const float b = l.Portrait() ? 408.0f : 360.0f;
    const bool failed = !error.empty();
    // The box stops 12 units short of the action buttons. On the lowest landscape canvas
    // VisualHandTop is 492, which leaves 492 - 84 - 360 = 48 units. An error takes the place of
    // the table's notice.
    Notice(c, A(m, b, cw, std::min(96.0f, vht - 84 - b)), failed ? error : t.Notice, failed);

    // The free height between the notice, taken at its full 96, and the action buttons, with 20
    // units kept clear at both ends. It can be negative: -76 on a 670 high canvas, where the title
    // is left out.
    const float d = vht - 72 - 20 - (b + 116);
    if (d >= 180) {
        // Centres the block by a nominal height of 130, so at d = 180 it starts 25 units into the
        // gap.
        const float y0 = b + 116 + (d - 130) * 0.5f;
        c.Box(A(l.Width() * 0.5f - 22, y0, 44, 3), Gold, 1);
        c.Text(A(m + 20, y0 + 20, cw - 40, 44), TurnTitle(g), 32, White, true, false, true);
        const std::string summary =
            g.phase != DoudizhuGame::IDLE ? g.scoreSummary() : "人机练习 / 好友同桌";
        c.Text(A(m + 30, y0 + 76, cw - 60, 72), summary, 20, Muted, true, true, false);
    }

    const bool clearing = t.Active && g.phase == DoudizhuGame::PLAY && g.turn == 0;
    // Putting cards back needs only the player's turn. Playing and passing are also greyed out
    // while a coin request is busy, unless it is online polling, and while a retry is pending.
    const bool sending = clearing && (!t.CoinBusy || t.OnlinePolling()) && !t.CoinRetry;
    const std::array<bool, 4> enabled = {sending, sending, clearing, t.Active};
    for (int i = 0; i < 4; ++i) {
        const auto slot = static_cast<std::size_t>(i);
        Button(c, l.Action(i), Actions[slot], false, enabled[slot], i == 0);
    }

    // Starts 8 units above the hand's top and is as high as the rest of the canvas, so it ends 8
    // units above the bottom edge.
    PanelBox(c, A(m - 10, vht - 8, cw + 20, l.Height() - vht), kHandTray, Border, 12);
    const DoudizhuGame::Cards& hand = g.hands[0];
    c.Text(A(m, vht - 6, cw, 22),
           "你的手牌  " + Number(DoudizhuGame::count(hand)) + " 张     已拿起 " +
               Number(DoudizhuGame::count(g.selected)) + " 张",
           18, Muted, false, false, false);
    int n = 0;
    for (int rank = 0; rank < 15; ++rank) {
        const auto r = static_cast<std::size_t>(rank);
        if (hand[r] <= 0) {
            continue;
        }
        // `n` is the place among the ranks held, not the rank. It must advance exactly as in
        // TablePointer::Hit, or a press would land on a neighbouring card.
        Card(c, l.VisualCard(n, g.selected[r] > 0), rank, hand[r], g.selected[r], rank == g.cursor,
             true);
        ++n;
    }
}

// Shares the choices, cards and notice with Visual but has no action buttons; the footer names the
// gestures or keys instead.
void TableView::Voice(ITableCanvas& c, const TableLayout& l, const TableController& t,
                      const std::string& error, bool suspended) {
    const DoudizhuGame& g = t.Game;
    const float m = l.Margin();
    const float cw = l.ContentWidth();

    if (g.phase == DoudizhuGame::IDLE || g.phase == DoudizhuGame::END) {
        PanelBox(c, A(m, 218, cw, 108), kDarkPanel, Border, 12);
        const std::string prompt =
            g.phase == DoudizhuGame::IDLE ? t.StartPrompt() : t.RestartPrompt();
        c.Text(A(m + 16, 235, cw - 32, 74), prompt, 27, Gold, true, true, false);
    } else if (g.phase == DoudizhuGame::BID || g.phase == DoudizhuGame::DOUBLE) {
        Choices(c, l, t);
    } else {
        PanelBox(c, A(m, 218, cw, 94), kDarkPanel, Border, 12);
        c.Text(A(m + 14, 225, cw - 28, 34), TurnTitle(g), 25, Gold, true, false, true);
        c.Text(A(m + 14, 263, cw - 28, 40), g.lastPlaySummary(), 18, Muted, true, true, false);
    }

    const DoudizhuGame::Cards& hand = g.hands[0];
    int n = 0;
    for (int rank = 0; rank < 15; ++rank) {
        const auto r = static_cast<std::size_t>(rank);
        if (hand[r] <= 0) {
            continue;
        }
        // Builds the same rectangle as TablePointer::Browse does outside the card view, including
        // the shift of a lifted card, so a finger names the card it touches.
        const TableArea card(l.CardX(n), l.CardY(n, g.selected[r] > 0), l.CardWidth(),
                             l.CardHeight());
        // The cursor's frame here also requires an available card of that rank, a condition the
        // card view does not set.
        Card(c, card, rank, hand[r], g.selected[r], rank == g.cursor && g.available(rank) > 0,
             true);
        ++n;
    }

    const float h = l.Height();
    const bool failed = !error.empty();
    // The box ends at h - 46 and the footer begins at h - 40, so the two never touch.
    Notice(c, A(m, h - 108, cw, 62), failed ? error : t.Notice, failed);
    std::string footer;
    // A suspended game replaces the hints on either platform.
    if (suspended) {
        footer = "对局已暂停";
    } else if (t.IsAndroid) {
        footer = "左右浏览 · 上拿下放 · 双击出牌 · 双指长按菜单";
    } else {
        footer = "左右浏览 · 上拿下放 · 回车出牌 · Esc 菜单";
    }
    c.Text(A(m, h - 40, cw, 34), footer, 16, Muted, true, true, false);
}

void TableView::Lobby(ITableCanvas& c, const TableLayout& l, const TableController& t) {
    const float m = l.Margin();
    const float cw = l.ContentWidth();
    PanelBox(c, A(m, 90, cw, 112), kDarkPanel, Border, 12);
    c.Text(A(m + 18, 106, cw - 36, 80), t.LobbyTitle(), 25, White, false, true, true);

    const std::vector<std::string> labels = t.LobbyLabels();
    // Shows the page of five that holds the cursor. With twelve labels and the cursor on 11 it
    // starts at 10, and the last three rows stay empty. A different page size would have to change
    // in TablePointer::Hit too.
    const int first = t.LobbyIndex / 5 * 5;
    for (int j = 0; j < 5; ++j) {
        const int label = first + j;
        if (label < 0 || label >= static_cast<int>(labels.size())) {
            continue;
        }
        // The same formula as TableLayout::LobbyChoice, which the hit test uses; row 2 is at 330
        // in both.
        const auto y = static_cast<float>(j * 55 + 220);
        const bool current = label == t.LobbyIndex;
        if (current) {
            PanelBox(c, A(m, y, cw, 49), kSelectedRow, Gold, 9);
            c.Box(A(m + 7, y + 11, 4, 27), Gold, 2);
        } else {
            PanelBox(c, A(m, y, cw, 49), Panel, Border, 9);
        }
        c.Text(A(m + 21, y + 5, cw - 32, 39), labels[static_cast<std::size_t>(label)], 23,
               current ? Gold : White, false, false, current);
    }
    Button(c, l.HelpPage(0), "上一项", false, t.Active, false);
    Button(c, l.HelpPage(1), "下一项", false, t.Active, false);

    std::string notice;
    // A running sync hides any older notice, and the hint on how to choose appears only when there
    // is neither.
    if (t.CoinBusy) {
        notice = "正在同步…";
    } else if (!t.Notice.empty()) {
        notice = t.Notice;
    } else if (t.IsAndroid) {
        notice = "上下左右滑动选择，双击确认。";
    } else {
        notice = "上下左右光标选择，回车确认。";
    }
    // On the lowest landscape canvas of 670 this starts at 495, just under the fifth row, which
    // ends at 489, and stops 19 units above the buttons.
    Notice(c, A(m, l.Height() - 175, cw, 80), notice, false);
}

void TableView::Help(ITableCanvas& c, const TableLayout& l, const TableController& t) {
    const float m = l.Margin();
    const float cw = l.ContentWidth();
    const float h = l.Height();
    const bool exitSelected = t.HelpExitSelected();
    // These numbers repeat TableLayout::HelpExit, which answers the press, so both must change
    // together.
    Button(c, A(m, 20, 150, 56), "退出", exitSelected, t.Active, false);
    c.Text(A(m + 170, 24, cw - 170, 48), "操作说明", 30, White, false, false, true);
    // Everything below the title is placed from the bottom edge: the panel ends at h - 196, the
    // navigation text runs from h - 178 to h - 94, and the buttons start at h - 76. Extra height
    // therefore goes to the help text.
    PanelBox(c, A(m, 100, cw, h - 296), kDarkPanel, Border, 12);
    // With the exit button selected, the body shows the prompt about returning in place of the
    // current help entry.
    c.Text(A(m + 22, 122, cw - 44, h - 342), exitSelected ? t.HelpReturnPrompt() : t.HelpPrompt(),
           26, White, false, true, false);
    c.Text(A(m + 6, h - 178, cw - 12, 84), t.HelpNavigationPrompt(), 19, Muted, false, true, false);
    Button(c, l.HelpPage(0), "上一项", false, t.Active, false);
    Button(c, l.HelpPage(1), "下一项", false, t.Active, false);
}

}  // namespace SorrelDesktop
