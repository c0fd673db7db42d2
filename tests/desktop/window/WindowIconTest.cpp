#include "desktop/window/WindowIcon.h"

#include <gtest/gtest.h>

#include <sstream>

#include "platform/shared/StreamLog.h"

namespace SorrelDesktop::Desktop {
namespace {

struct Pixel {
    int r, g, b, a;
};

Pixel At(const SDL_Surface* surface, int x, int y) {
    const auto* row = static_cast<const Uint8*>(surface->pixels) + y * surface->pitch;
    const Uint8* p = row + x * 4;
    return {p[0], p[1], p[2], p[3]};
}

TEST(WindowIconTest, TheIconShowsTheFeltTheCardsAndThePiece) {
    std::ostringstream text;
    Platform::Shared::StreamLog log(text);
    SDL_Surface* icon = WindowIcon::Draw(64, log);
    ASSERT_NE(icon, nullptr);
    // Outside the rounded corner it is clear.
    EXPECT_EQ(At(icon, 0, 0).a, 0);
    const Pixel felt = At(icon, 5, 32);
    EXPECT_EQ(felt.r, 0x16);
    EXPECT_EQ(felt.g, 0x3A);
    EXPECT_EQ(felt.b, 0x36);
    EXPECT_EQ(felt.a, 255);
    // The light face of the piece, beside its word.
    const Pixel face = At(icon, 40, 47);
    EXPECT_NEAR(face.r, 0xFA, 8);
    EXPECT_NEAR(face.g, 0xE8, 8);
    EXPECT_NEAR(face.b, 0xBD, 8);
    // The front card's lifted face.
    const Pixel card = At(icon, 40, 24);
    EXPECT_EQ(card.r, 0xFF);
    EXPECT_EQ(card.g, 0xF0);
    EXPECT_EQ(card.b, 0xCB);
    SDL_FreeSurface(icon);
    EXPECT_EQ(text.str(), "");
}

}  // namespace
}  // namespace SorrelDesktop::Desktop
