/*
 * Builds and combines the 2D transforms of GUI drawing and checks the pixel data that textures are
 * made from. A matrix is a plain value: the factories return new ones and the product joins two
 * into one map. Textures are checked once, on construction.
 */
#include "platform/Gui.h"

#include <cmath>
#include <numbers>
#include <stdexcept>
#include <utility>

namespace SorrelDesktop::Platform {

GuiMatrix GuiMatrix::Scale(float sx, float sy) {
    return GuiMatrix{sx, 0, 0, sy, 0, 0};
}

GuiMatrix GuiMatrix::RotationAbout(float degrees, float x, float y) {
    // The angle is worked out in double and narrowed only at the end. Turning 90 degrees about
    // (10, 0) gives Tx 10 and Ty -10, so the pivot stays put and (11, 0) goes to (10, 1).
    const double radians = static_cast<double>(degrees) * std::numbers::pi / 180.0;
    const auto cosine = static_cast<float>(std::cos(radians));
    const auto sine = static_cast<float>(std::sin(radians));
    // Move the pivot to the origin, turn, move it back.
    return GuiMatrix{
        cosine, sine, -sine, cosine, x - cosine * x + sine * y, y - sine * x - cosine * y};
}

GuiMatrix GuiMatrix::operator*(const GuiMatrix& inner) const {
    // The inner offset passes through the outer map too: a scale by 2 around a shift of 3 shifts
    // by 6.
    return GuiMatrix{A * inner.A + C * inner.B,        B * inner.A + D * inner.B,
                     A * inner.C + C * inner.D,        B * inner.C + D * inner.D,
                     A * inner.Tx + C * inner.Ty + Tx, B * inner.Tx + D * inner.Ty + Ty};
}

GuiTexture::GuiTexture(int textureWidth, int textureHeight, std::vector<std::uint8_t> rgba)
    : width(textureWidth), height(textureHeight), pixels(std::move(rgba)) {
    // The sides are tested first, since a negative one would turn into a huge size in the cast.
    if (width <= 0 || height <= 0 ||
        pixels.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4) {
        throw std::invalid_argument("a texture needs width × height × 4 bytes of pixels");
    }
}

const std::shared_ptr<const GuiTexture>& GuiTexture::White() {
    static const std::shared_ptr<const GuiTexture> white =
        std::make_shared<const GuiTexture>(1, 1, std::vector<std::uint8_t>{255, 255, 255, 255});
    return white;
}

}  // namespace SorrelDesktop::Platform
