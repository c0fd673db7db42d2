#pragma once

#include <string>
#include <string_view>

namespace SorrelDesktop::Coin {

// Identifiers nobody may guess: seat tokens and round ids. They come from the
// process's secure generator, never from the seeded generator that deals.
class SecureToken {
  public:
    static constexpr std::size_t Length = 32;

    // 128 random bits as 32 lowercase hexadecimal digits.
    static std::string NewHex();

    // Also 32 lowercase hexadecimal digits, for round ids: the wall clock's
    // milliseconds first, then 80 random bits. Ids made one after another
    // sort one after another, so a store's index on them grows at its end
    // instead of at a random page for every new round.
    static std::string NewOrderedHex();

    // Exactly 32 lowercase hexadecimal digits.
    static bool IsHex(std::string_view text);

    // Compares in time independent of where the texts differ, so that a
    // guesser learns nothing from how fast a wrong token is refused.
    static bool Equal(std::string_view a, std::string_view b);
};

}  // namespace SorrelDesktop::Coin
