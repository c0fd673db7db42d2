/*
 * Draws two tilted playing cards and a round game piece on a dark rounded square, and gives the
 * result to SDL as a window's icon. Apply asks Draw for a surface, Draw sets up a software
 * renderer on it, and Picture lays the shapes out in 256-unit coordinates scaled to the wanted
 * side. Later shapes cover earlier ones, so the order of the calls is part of the picture.
 */
#include "desktop/window/WindowIcon.h"

#include <memory>

#include "platform/Gui.h"
#include "platform/sdl/SdlGui.h"
#include "xiangqi/table/XiangqiBoardView.h"

namespace SorrelDesktop::Desktop {

namespace {

using Platform::Color;
using Platform::GuiMatrix;
using Platform::GuiRect;
using Platform::GuiTexture;

// The icon's picture is 256 units square.
constexpr float kUnits = 256;
constexpr int kSide = 64;

// Splits 0xRRGGBB into channels from 0 to 1: the red of 0x3D6258 is 0x3D, 61 / 255 or about 0.24.
Color Rgb(unsigned rgb) {
    return Color{static_cast<float>((rgb >> 16) & 0xFFu) / 255.0f,
                 static_cast<float>((rgb >> 8) & 0xFFu) / 255.0f,
                 static_cast<float>(rgb & 0xFFu) / 255.0f, 1};
}

void Box(Platform::Gui& gui, GuiRect rect, unsigned rgb, float radius) {
    gui.DrawTexture(rect, GuiTexture::White(), Rgb(rgb), radius);
}

void Disc(Platform::Gui& gui, const std::shared_ptr<const GuiTexture>& disc, float x, float y,
          float radius, unsigned rgb) {
    gui.DrawTexture(GuiRect{x - radius, y - radius, 2 * radius, 2 * radius}, disc, Rgb(rgb), 0);
}

void Picture(Platform::Gui& gui, float scale) {
    const GuiMatrix base = GuiMatrix::Scale(scale, scale);
    gui.SetMatrix(base);
    Box(gui, {8, 8, 240, 240}, 0x3D6258, 44);
    Box(gui, {12, 12, 232, 232}, 0x163A36, 40);

    gui.SetMatrix(base * GuiMatrix::RotationAbout(-14, 100, 150));
    Box(gui, {46, 58, 96, 136}, 0xD9D6C4, 12);
    Box(gui, {48, 60, 92, 132}, 0xFAF6E9, 11);
    gui.SetMatrix(base * GuiMatrix::RotationAbout(-14, 100, 150) *
                  GuiMatrix::RotationAbout(45, 94, 122));
    // The square's centre is 81 + 13, 109 + 13, the same 94, 122 that the added turn uses, so it
    // becomes a diamond without moving on the card.
    Box(gui, {81, 109, 26, 26}, 0x9B342F, 0);

    gui.SetMatrix(base * GuiMatrix::RotationAbout(9, 150, 140));
    Box(gui, {100, 48, 96, 136}, 0xE9C77F, 12);
    Box(gui, {102, 50, 92, 132}, 0xFFF0CB, 11);
    Box(gui, {108, 64, 5, 104}, 0xA77B20, 2);

    gui.SetMatrix(base);
    const auto disc = XiangqiBoardView::MakeDisc();
    Disc(gui, disc, 181, 189, 40, 0x966639);
    Disc(gui, disc, 181, 186, 37, 0xFFF5D4);
    Disc(gui, disc, 181, 186, 31, 0xA61F1A);
    Disc(gui, disc, 181, 186, 29, 0xFAE8BD);
    // The advisor's word.
    Box(gui, {163, 175, 36, 6}, 0xA61F1A, 3);
    Box(gui, {178, 166, 6, 35}, 0xA61F1A, 3);
    Box(gui, {168, 198, 26, 6}, 0xA61F1A, 3);
}

}  // namespace

SDL_Surface* WindowIcon::Draw(int side, Platform::Log& log) {
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormat(0, side, side, 32, SDL_PIXELFORMAT_RGBA32);
    if (surface == nullptr) {
        return nullptr;
    }
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    if (renderer == nullptr) {
        SDL_FreeSurface(surface);
        return nullptr;
    }
    {
        // The inner block ends the gui's life before the renderer it draws with is destroyed.
        Platform::Sdl::SdlGui gui(renderer, log);
        gui.BeginPass(Color{0, 0, 0, 0});
        Picture(gui, static_cast<float>(side) / kUnits);
        // SDL may hold drawing commands back in a queue; presenting carries them out on the
        // surface.
        SDL_RenderPresent(renderer);
        gui.EndPass();
    }
    SDL_DestroyRenderer(renderer);
    return surface;
}

void WindowIcon::Apply(SDL_Window* window, Platform::Log& log) {
    if (SDL_Surface* icon = Draw(kSide, log)) {
        SDL_SetWindowIcon(window, icon);
        // SDL keeps its own copy of the icon, so the surface can go at once.
        SDL_FreeSurface(icon);
    }
}

}  // namespace SorrelDesktop::Desktop
