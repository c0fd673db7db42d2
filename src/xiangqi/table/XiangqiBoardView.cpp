/*
 * Paints the table anew from the controller's state, with later shapes covering earlier ones, so
 * the order of calls is part of the picture. Draw writes the header, shows the board when the
 * controller offers a game and the list of options otherwise, and ends with the notice and footer.
 * Positions come from the layout, and marks and pieces scale with the smaller of its two board
 * steps. The disc texture is held by the caller through a reference: Board creates it when absent,
 * and Piece relies on it being there.
 */
#include "xiangqi/table/XiangqiBoardView.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numbers>

#include "base/Utf8.h"
#include "xiangqi/rules/XiangqiGame.h"

namespace SorrelDesktop {

namespace {

using Platform::Color;
using Platform::GuiRect;

// MakeDisc's centre and radius of 63.5 are half of 128 - 1, so they have to change along with this
// side.
constexpr int kDiscSide = 128;
// OptionStart, OptionRect and OptionList share this limit; if they disagreed, the highlighted
// option could fall outside the drawn rows.
constexpr int kShownOptions = 6;

const Color kHeaderInk{0.94f, 0.88f, 0.73f, 1};
const Color kWhite{1, 1, 1, 1};
const Color kFooterInk{0.75f, 0.8f, 0.8f, 1};
const Color kOptionEdge{0.13f, 0.23f, 0.23f, 1};
const Color kOptionEdgeLit{0.68f, 0.52f, 0.27f, 1};
const Color kOptionFace{0.11f, 0.2f, 0.2f, 1};
const Color kOptionFaceLit{0.26f, 0.36f, 0.31f, 1};
const Color kOptionInkLit{1, 0.94f, 0.77f, 1};
const Color kFrame{0.43f, 0.29f, 0.16f, 1};
const Color kWood{0.92f, 0.81f, 0.61f, 1};
const Color kGrain{0.64f, 0.43f, 0.22f, 0.055f};
const Color kGrid{0.38f, 0.25f, 0.13f, 1};
const Color kCursorRing{0.05f, 0.47f, 0.43f, 1};
const Color kCursorFace{0.87f, 0.88f, 0.69f, 1};
// In board steps: the cursor's ring shows from 0.43 out to half a step; on an
// empty point it is a dot.
constexpr float kCursorRadius = 0.5f;
constexpr float kCursorFaceRadius = 0.43f;
constexpr float kEmptyCursorRadius = 0.16f;
const Color kShadow{0.25f, 0.17f, 0.1f, 0.35f};
const Color kBody{0.59f, 0.4f, 0.23f, 1};
const Color kBodyHeld{0.91f, 0.59f, 0.13f, 1};
const Color kFace{1, 0.96f, 0.83f, 1};
const Color kHeldFace{1, 0.9f, 0.54f, 1};
const Color kInnerFace{0.98f, 0.91f, 0.74f, 1};
const Color kRedInk{0.65f, 0.12f, 0.1f, 1};
// Strong, filled marks behind the points, for eyes that miss thin lines.
const Color kLastMove{0.1f, 0.45f, 1, 1};
const Color kCheck{0.95f, 0.08f, 0.08f, 1};
constexpr float kMarkSide = 0.96f;
const Color kBlackInk{0.14f, 0.22f, 0.22f, 1};

GuiRect Shrunk(const GuiRect& rect, float by) {
    return GuiRect{rect.X + by, rect.Y + by, rect.Width - 2 * by, rect.Height - 2 * by};
}

// The piece's name without its colour, the first character.
std::string Word(char piece) {
    const std::string name = XiangqiGame::Name(piece);
    return name.substr(Utf8::Lenient(name).length);
}

}  // namespace

std::shared_ptr<const Platform::GuiTexture> XiangqiBoardView::MakeDisc() {
    // Filling with 255 leaves the three colour channels white; the loop writes just the fourth
    // byte, the opacity.
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(kDiscSide * kDiscSide * 4), 255);
    for (int row = 0; row < kDiscSide; ++row) {
        for (int column = 0; column < kDiscSide; ++column) {
            const double d = std::hypot(column - 63.5, row - 63.5);
            // Full up to distance 62.5, none from 63.5 on, and a slope between that smooths the
            // rim: at 63 it is 0.5, stored as 128.
            const double opacity = std::min(1.0, std::max(0.0, 63.5 - d));
            pixels[static_cast<std::size_t>((row * kDiscSide + column) * 4 + 3)] =
                static_cast<std::uint8_t>(std::lround(opacity * 255));
        }
    }
    return std::make_shared<const Platform::GuiTexture>(kDiscSide, kDiscSide, std::move(pixels));
}

// The font size is a 22nd of the width, within limits. Off Android a width of 440 gives 20, 1280
// gives 58 cut to 25, and 300 gives 13 raised to 16. On Android the header's height is a limit
// too: width 660 with a header of 100 gives 30, the smaller of 30 and 45.
int XiangqiBoardView::BaseSize(const XiangqiLayout& layout, bool android) {
    const float w = layout.Width();
    if (android) {
        return std::max(12, static_cast<int>(std::min(w / 22, layout.HeaderHeight() * 0.45f)));
    }
    return std::max(16, std::min(25, static_cast<int>(w) / 22));
}

// An open menu comes before the setup stages. Highlighted makes the same choice, so its index
// belongs to the list returned here.
std::vector<std::string> XiangqiBoardView::Options(const XiangqiController& table) {
    if (table.MenuOpen) {
        return table.MenuItems();
    }
    if (table.Stage == XiangqiController::ChoosingLevel) {
        return {XiangqiController::Difficulties.begin(), XiangqiController::Difficulties.end()};
    }
    return table.SetupOptions();
}

int XiangqiBoardView::Highlighted(const XiangqiController& table) {
    return table.MenuOpen ? table.MenuIndex : table.Selection;
}

// Scrolls only as far as keeps the highlighted option in view: index 5 starts at 0, index 7 at 2,
// showing 2 to 7.
int XiangqiBoardView::OptionStart(int highlighted) {
    return std::max(0, highlighted - (kShownOptions - 1));
}

// Shares the height between header and notice among the visible rows and leaves 18 percent of each
// as a gap. With 300 free and ten options a row takes 50; index 3 with start 2 then lies 50 below
// the top and is 41 high. `count` has to be above zero, as it divides the space.
GuiRect XiangqiBoardView::OptionRect(const XiangqiLayout& layout, int index, int start, int count,
                                     bool android) {
    const float w = layout.Width();
    const float h = layout.Height();
    const float top = layout.HeaderY() + layout.HeaderHeight() + std::min(12.0f, 0.01f * h);
    float row = (layout.NoticeY() - top) / static_cast<float>(std::min(kShownOptions, count));
    if (!android) {
        row = std::min(row, 65.0f);
    }
    return GuiRect{0.1f * w, top + row * static_cast<float>(index - start), 0.8f * w, row * 0.82f};
}

void XiangqiBoardView::Fill(Platform::Gui& gui, const GuiRect& rect, Color color) {
    gui.DrawTexture(rect, Platform::GuiTexture::White(), color, 0);
}

// Draws a level bar of the wanted length, turned about its start: a step straight down the screen
// turns it 90 degrees. The rotation is multiplied onto the current matrix, so a transform already
// in force still applies.
void XiangqiBoardView::Line(Platform::Gui& gui, float x, float y, float dx, float dy, Color color) {
    const Platform::GuiMatrixScope saved(gui);
    const auto degrees = static_cast<float>(std::atan2(dy, dx) * 180.0 / std::numbers::pi);
    gui.SetMatrix(gui.Matrix() * Platform::GuiMatrix::RotationAbout(degrees, x, y));
    Fill(gui, GuiRect{x, y, std::sqrt(dx * dx + dy * dy), 2}, color);
}

void XiangqiBoardView::Disc(Platform::Gui& gui,
                            const std::shared_ptr<const Platform::GuiTexture>& disc, float x,
                            float y, float radius, Color color) {
    gui.DrawTexture(GuiRect{x - radius, y - radius, 2 * radius, 2 * radius}, disc, color, 0);
}

Platform::LabelStyle XiangqiBoardView::TextStyle(const std::shared_ptr<Platform::Font>& font,
                                                 int size, Color color,
                                                 Platform::TextAnchor alignment) {
    Platform::LabelStyle style;
    style.TextFont = font;
    style.FontSize = size;
    style.WordWrap = true;
    style.Alignment = alignment;
    style.TextColor = color;
    return style;
}

void XiangqiBoardView::Text(Platform::Gui& gui, const Setting& setting, const GuiRect& rect,
                            const std::string& text, int size, Color color) {
    gui.Label(rect, text, TextStyle(setting.Font, size, color, Platform::TextAnchor::MiddleCenter));
}

void XiangqiBoardView::Draw(Platform::Gui& gui, const XiangqiController& table,
                            const XiangqiLayout& layout, const Setting& setting) {
    const float w = layout.Width();
    const int base = BaseSize(layout, setting.Android);

    std::string header = "离线象棋 · ";
    if (table.MenuOpen) {
        header += table.MenuTitle();
    } else if (table.Stage == XiangqiController::Playing) {
        header += XiangqiController::Difficulties[static_cast<std::size_t>(table.Difficulty)];
        if (table.Game) {
            header += " · " + table.Game->Status();
        }
    } else if (table.Stage == XiangqiController::ChoosingSide) {
        header += "选择先手";
    } else if (table.Stage == XiangqiController::ChoosingEndgame) {
        header += "选择残局";
    } else {
        header += "选择难度";
    }
    Text(gui, setting, GuiRect{12, layout.HeaderY(), w - 24, layout.HeaderHeight()}, header, base,
         kHeaderInk);

    if (const XiangqiGame* shown = table.ShownGame()) {
        Board(gui, table, *shown, layout, setting);
    } else {
        OptionList(gui, table, layout, setting, base);
    }

    Text(gui, setting, GuiRect{15, layout.NoticeY(), w - 30, layout.NoticeHeight()}, table.Notice,
         std::max(12, base - 3), kWhite);
    // On Android this is 0.65 of the base size, limited by the footer's height and at least 10:
    // base 30 with a footer 40 high gives the smaller of 19.5 and 28, cut to 19.
    const int footer =
        setting.Android ? std::max(10, static_cast<int>(std::min(static_cast<float>(base) * 0.65f,
                                                                 layout.FooterHeight() * 0.7f)))
                        : 14;
    Text(gui, setting, GuiRect{15, layout.FooterY(), w - 30, layout.FooterHeight()}, table.Footer(),
         footer, kFooterInk);
}

void XiangqiBoardView::OptionList(Platform::Gui& gui, const XiangqiController& table,
                                  const XiangqiLayout& layout, const Setting& setting, int base) {
    const std::vector<std::string> options = Options(table);
    const int count = static_cast<int>(options.size());
    // Returning here keeps a count of zero out of OptionRect's division.
    if (count == 0) {
        return;
    }
    const int highlighted = Highlighted(table);
    const int start = OptionStart(highlighted);
    const int end = std::min(count, start + kShownOptions);
    for (int i = start; i < end; ++i) {
        const bool lit = i == highlighted;
        const GuiRect rect = OptionRect(layout, i, start, count, setting.Android);
        Fill(gui, rect, lit ? kOptionEdgeLit : kOptionEdge);
        Fill(gui, Shrunk(rect, 2), lit ? kOptionFaceLit : kOptionFace);
        Text(gui, setting, rect, options[static_cast<std::size_t>(i)], base,
             lit ? kOptionInkLit : kWhite);
    }
}

void XiangqiBoardView::Board(Platform::Gui& gui, const XiangqiController& table,
                             const XiangqiGame& game, const XiangqiLayout& layout,
                             const Setting& setting) {
    const float x = layout.X();
    const float y = layout.Y();
    const float sx = layout.StepX();
    const float sy = layout.StepY();
    const float s = std::min(sx, sy);

    // Half a step of margin surrounds the outer points: 8 gaps and two halves make 9 steps across,
    // 9 gaps and two halves make 10 down.
    const GuiRect frame{x - 0.5f * sx, y - 0.5f * sy, 9 * sx, 10 * sy};
    Fill(gui, frame, kFrame);
    const GuiRect wood = Shrunk(frame, std::max(2.0f, 0.06f * s));
    Fill(gui, wood, kWood);
    for (int band = 1; band <= 26; ++band) {
        Fill(gui,
             GuiRect{wood.X, wood.Y + wood.Height * static_cast<float>(band) / 27, wood.Width, 1},
             kGrain);
    }

    for (int i = 0; i <= 9; ++i) {
        Line(gui, x, y + static_cast<float>(i) * sy, 8 * sx, 0, kGrid);
    }
    // Files are drawn in two pieces, rows 0 to 4 and 5 to 9, which leaves the river open; the two
    // edge files are then drawn right across it.
    for (int i = 0; i <= 8; ++i) {
        const float column = x + static_cast<float>(i) * sx;
        Line(gui, column, y, 0, 4 * sy, kGrid);
        Line(gui, column, y + 5 * sy, 0, 4 * sy, kGrid);
    }
    Line(gui, x, y, 0, 9 * sy, kGrid);
    Line(gui, x + 8 * sx, y, 0, 9 * sy, kGrid);
    // Top rows of the two palaces; each gets two crossing diagonals between columns 3 and 5,
    // reaching down to rows 2 and 9.
    for (const int row : {0, 7}) {
        const float top = y + static_cast<float>(row) * sy;
        Line(gui, x + 3 * sx, top, 2 * sx, 2 * sy, kGrid);
        Line(gui, x + 5 * sx, top, -2 * sx, 2 * sy, kGrid);
    }

    const int river = static_cast<int>(0.36f * s);
    Text(gui, setting, GuiRect{x, y + 4 * sy, 4 * sx, sy}, "楚  河", river, kGrid);
    Text(gui, setting, GuiRect{x + 4 * sx, y + 4 * sy, 4 * sx, sy}, "汉  界", river, kGrid);

    // Has to come before the loop, because the cursor and Piece draw with this texture. It is
    // stored in the caller's pointer, so later passes find it ready.
    if (!setting.Disc) {
        setting.Disc = MakeDisc();
    }
    const auto& disc = setting.Disc;
    const std::vector<int> moved = LastMove(game);
    const int checked = CheckedKing(game);
    for (int row = 0; row <= 9; ++row) {
        for (int column = 0; column <= 8; ++column) {
            // The loop counts places on screen and table.At turns them into board squares; cursor,
            // marks and held piece are all compared as squares.
            const int square = table.At(column, row);
            const float cx = x + static_cast<float>(column) * sx;
            const float cy = y + static_cast<float>(row) * sy;
            const bool cursor = square == table.Cursor;
            const bool last = std::find(moved.begin(), moved.end(), square) != moved.end();
            // Mark, cursor and piece are drawn in this order so that the piece ends on top. On a
            // shared point the check colour wins over the last move's. The cursor's disc, one step
            // wide, hides the middle of a mark 0.96 wide but leaves its corners showing.
            if (last || square == checked) {
                const float side = kMarkSide * s;
                Fill(gui, GuiRect{cx - side / 2, cy - side / 2, side, side},
                     square == checked ? kCheck : kLastMove);
            }
            if (cursor) {
                // A ring as wide as the point allows, thick enough to find at a glance.
                Disc(gui, disc, cx, cy, kCursorRadius * s, kCursorRing);
                Disc(gui, disc, cx, cy, kCursorFaceRadius * s, kCursorFace);
            }
            const char piece = game.Board[static_cast<std::size_t>(square)];
            if (piece != 0) {
                Piece(gui, setting, piece, square == table.Held, cx, cy, s);
            } else if (cursor) {
                Disc(gui, disc, cx, cy, kEmptyCursorRadius * s, kCursorRing);
            }
        }
    }
}

std::vector<int> XiangqiBoardView::LastMove(const XiangqiGame& game) {
    if (game.Moves.empty()) {
        return {};
    }
    const std::string& move = game.Moves.back();
    return {XiangqiGame::Square(move[0], move[1]), XiangqiGame::Square(move[2], move[3])};
}

// Play passes the turn before it ends the game, so a mated king is still found here. The -1
// matches no square, and Board then marks no king.
int XiangqiBoardView::CheckedKing(const XiangqiGame& game) {
    if (!game.InCheck(game.RedTurn)) {
        return -1;
    }
    const auto king = std::find(game.Board.begin(), game.Board.end(), game.RedTurn ? 'K' : 'k');
    return king == game.Board.end() ? -1 : static_cast<int>(king - game.Board.begin());
}

void XiangqiBoardView::Piece(Platform::Gui& gui, const Setting& setting, char piece, bool held,
                             float x, float y, float s) {
    const auto& disc = setting.Disc;
    Disc(gui, disc, x + 0.025f * s, y + 0.05f * s, 0.405f * s, kShadow);
    Disc(gui, disc, x, y, 0.405f * s, held ? kBodyHeld : kBody);
    // Lifting the face by 0.025 step puts its lower edge 0.055 above the body's and its upper edge
    // 0.005 below, so the rim shows mostly at the bottom.
    const float raised = y - 0.025f * s;
    const Color ink = XiangqiGame::Red(piece) ? kRedInk : kBlackInk;
    Disc(gui, disc, x, raised, 0.375f * s, held ? kHeldFace : kFace);
    // The next disc, of radius 0.303, covers this one of 0.318 except for a ring of ink 0.015 step
    // wide.
    Disc(gui, disc, x, raised, 0.318f * s, ink);
    Disc(gui, disc, x, raised, 0.303f * s, held ? kHeldFace : kInnerFace);
    const float side = 0.8f * s;
    Text(gui, setting, GuiRect{x - side * 0.5f, raised - side * 0.5f, side, side}, Word(piece),
         static_cast<int>(0.52f * s), ink);
}

}  // namespace SorrelDesktop
