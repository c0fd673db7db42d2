/*
 * Draws the table's screens as coloured boxes and labels on the GUI surface. On each GUI pass
 * OnGui makes sure a canvas fits the current font and surface, scales layout units to screen
 * pixels and then shows the login message, the table or the sound message, in that order of
 * precedence. The canvas keeps its label styles between passes, and each holds the font, which is
 * why a new font needs a new canvas.
 */
#include "doudizhu/table/DoudizhuTableCanvas.h"

#include <algorithm>
#include <utility>

#include "doudizhu/table/TableView.h"
#include "platform/Services.h"
#include "tablekit/HostWording.h"

namespace SorrelDesktop {

Platform::Color DoudizhuTable::VellumTableCanvas::ColorOf(std::uint32_t rgb) {
    // Red sits in the top byte: 0x804020 gives 128, 64 and 32, each divided by 255.
    auto channel = [rgb](int shift) { return static_cast<float>((rgb >> shift) & 0xFFu) / 255.0f; };
    return Platform::Color{channel(16), channel(8), channel(0), 1.0f};
}

Platform::GuiRect DoudizhuTable::VellumTableCanvas::RectOf(const TableArea& area) {
    return Platform::GuiRect{area.X(), area.Y(), area.Width(), area.Height()};
}

void DoudizhuTable::VellumTableCanvas::Box(TableArea area, std::uint32_t color, float radius) {
    if (area.Width() <= 0 || area.Height() <= 0) {
        return;
    }
    // Corners cannot be rounder than half the shorter side: a box of 100 by 20 with radius 16 gets
    // 10.
    const float limited = std::min(radius, std::min(area.Width(), area.Height()) * 0.5f);
    gui.DrawTexture(RectOf(area), Platform::GuiTexture::White(), ColorOf(color), limited);
}

void DoudizhuTable::VellumTableCanvas::Text(TableArea area, const std::string& value, int size,
                                            std::uint32_t color, bool centered, bool wrap,
                                            bool bold) {
    if (area.Width() <= 0 || area.Height() <= 0 || value.empty()) {
        return;
    }
    // The flags fill the three low bits and the size sits above them, so no two styles share a
    // key: size 24, centered and bold, is 1 + 4 + 192 = 197.
    const std::int32_t key = (centered ? 1 : 0) + (wrap ? 2 : 0) + (bold ? 4 : 0) + size * 8;
    auto found = styles.find(key);
    if (found == styles.end()) {
        Platform::LabelStyle style;
        style.TextFont = font;
        style.FontSize = size;
        style.WordWrap = wrap;
        style.Style = bold ? Platform::FontStyle::Bold : Platform::FontStyle::Normal;
        style.Alignment = centered ? Platform::TextAnchor::MiddleCenter
                          : wrap   ? Platform::TextAnchor::UpperLeft
                                   : Platform::TextAnchor::MiddleLeft;
        style.Clip = true;
        style.Padding = 0;
        found = styles.emplace(key, std::move(style)).first;
    }
    // The colour is not part of the key, so a reused style must get it before each label.
    found->second.TextColor = ColorOf(color);
    gui.Label(RectOf(area), value, found->second);
}

void DoudizhuTable::OnGui() {
    Platform::Gui* gui = Services().Gui;
    if (!table || gui == nullptr) {
        return;
    }
    // A new font or a new drawing surface takes a new canvas and new styles.
    if (!canvas || canvas->Font() != font || &canvas->Surface() != gui) {
        canvas = std::make_shared<VellumTableCanvas>(*gui, font);
    }
    const TableLayout& layout = Layout();
    // Puts the old matrix back when the function ends, whichever screen was drawn.
    const Platform::GuiMatrixScope saved(*gui);
    gui->SetMatrix(Platform::GuiMatrix::Scale(
        static_cast<float>(Services().Screen.Width()) / layout.Width(),
        static_cast<float>(Services().Screen.Height()) / layout.Height()));
    if (!LoginValid()) {
        constexpr HostWording kChecking{"网络核验暂未完成，牌桌已保留，正在重试。可返回工具。",
                                        "网络核验暂未完成，牌桌已保留，正在重试。"};
        TableView::Message(*canvas, layout, "正在核验连接",
                           kChecking.For(Services().Application.IsAndroid()));
    } else if (audioTracks) {
        TableView::Draw(*canvas, layout, *table, audioError, suspended);
    } else {
        TableView::Message(*canvas, layout, "正在准备牌桌",
                           audioError.empty() ? "正在准备斗地主声音，请稍候。" : audioError);
    }
}

}  // namespace SorrelDesktop
