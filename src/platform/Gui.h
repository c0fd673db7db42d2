#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/Color.h"
#include "platform/Fonts.h"

namespace SorrelDesktop::Platform {

// A rectangle of the GUI pass; (X, Y) is the top-left corner, y grows
// downwards.
struct GuiRect {
    float X = 0;
    float Y = 0;
    float Width = 0;
    float Height = 0;
};

// The GUI pass's 2D transform: an affine map from drawing coordinates to
// screen pixels, x' = A x + C y + Tx and y' = B x + D y + Ty.
struct GuiMatrix {
    float A = 1;
    float B = 0;
    float C = 0;
    float D = 1;
    float Tx = 0;
    float Ty = 0;

    static GuiMatrix Scale(float sx, float sy);
    // Turns by `degrees` about (x, y); positive angles turn from the x axis
    // towards the y axis, clockwise on a screen whose y grows downwards.
    static GuiMatrix RotationAbout(float degrees, float x, float y);

    // The map that applies `inner` first, then this one.
    GuiMatrix operator*(const GuiMatrix& inner) const;
    float MapX(float x, float y) const { return A * x + C * y + Tx; }
    float MapY(float x, float y) const { return B * x + D * y + Ty; }
};

// Pixels a texture is made from: four bytes (red, green, blue, opacity) per
// pixel, rows from the top. Textures are clamped at their edges and have no
// mipmaps; backends upload them on first use.
class GuiTexture {
  public:
    // Throws std::invalid_argument unless both sides are positive and there
    // are width × height × 4 bytes.
    GuiTexture(int width, int height, std::vector<std::uint8_t> rgba);

    // The plain white texture that boxes are filled with.
    static const std::shared_ptr<const GuiTexture>& White();

    int Width() const { return width; }
    int Height() const { return height; }
    std::span<const std::uint8_t> Pixels() const { return pixels; }

  private:
    int width;
    int height;
    std::vector<std::uint8_t> pixels;
};

enum class TextAnchor { UpperLeft, MiddleLeft, MiddleCenter };

enum class FontStyle { Normal, Bold };

// How a label is drawn. Text is always plain: no markup is read from it.
struct LabelStyle {
    // Empty: the backend's default font.
    std::shared_ptr<Font> TextFont;
    // Pixels in drawing coordinates; 0 takes the font's own size.
    int FontSize = 0;
    FontStyle Style = FontStyle::Normal;
    // Breaks lines to fit the width; explicit line feeds always break.
    bool WordWrap = true;
    TextAnchor Alignment = TextAnchor::UpperLeft;
    // Cuts the text off at the rectangle; otherwise it may overflow.
    bool Clip = false;
    // Space kept clear inside the rectangle on every side.
    float Padding = 2;
    Color TextColor{1, 1, 1, 1};
};

// The immediate-mode drawing of one GUI pass. Calls draw at once, in order,
// over what was drawn before.
class Gui {
  public:
    virtual ~Gui() = default;

    virtual const GuiMatrix& Matrix() const = 0;
    virtual void SetMatrix(const GuiMatrix& matrix) = 0;

    // The texture stretched over the rectangle, its colours multiplied by
    // `tint`, alpha-blended, with corners rounded by `cornerRadius` (limited
    // to half the shorter side).
    virtual void DrawTexture(const GuiRect& rect, const std::shared_ptr<const GuiTexture>& texture,
                             Color tint, float cornerRadius) = 0;
    virtual void Label(const GuiRect& rect, const std::string& text, const LabelStyle& style) = 0;
};

// Keeps the transform in force when it was made and puts it back at the end
// of the scope, also when drawing throws.
class GuiMatrixScope {
  public:
    explicit GuiMatrixScope(Gui& drawing) : gui(drawing), saved(drawing.Matrix()) {}
    ~GuiMatrixScope() { gui.SetMatrix(saved); }
    GuiMatrixScope(const GuiMatrixScope&) = delete;
    GuiMatrixScope& operator=(const GuiMatrixScope&) = delete;

  private:
    Gui& gui;
    GuiMatrix saved;
};

}  // namespace SorrelDesktop::Platform
