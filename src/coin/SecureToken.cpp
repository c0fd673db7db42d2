/*
 * Makes and checks 32-digit hexadecimal identifiers, some wholly random and some led by the clock.
 */
#include "coin/SecureToken.h"

#include <chrono>
#include <cstdint>

#include "base/SecureRandom.h"

namespace SorrelDesktop::Coin {

std::string SecureToken::NewHex() {
    return SecureRandom::Hex(Length / 2);
}

std::string SecureToken::NewOrderedHex() {
    // 48 bits of milliseconds last until the year 10889.
    constexpr std::size_t ClockDigits = 12;
    auto millis =
        static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                       std::chrono::system_clock::now().time_since_epoch())
                                       .count());
    std::string id(ClockDigits, '0');
    // Fills from the last digit backwards, four bits a turn, so 0x1a3 becomes 0000000001a3; the
    // leading zeros make text order follow time order.
    for (std::size_t i = ClockDigits; i-- > 0; millis >>= 4) {
        id[i] = "0123456789abcdef"[millis & 0xf];
    }
    // Ten random bytes give the other 20 digits: 12 + 20 = 32.
    return id + SecureRandom::Hex((Length - ClockDigits) / 2);
}

bool SecureToken::IsHex(std::string_view text) {
    if (text.size() != Length) {
        return false;
    }
    for (const char c : text) {
        // Uppercase digits are refused, matching what the generators write.
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
            return false;
        }
    }
    return true;
}

bool SecureToken::Equal(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    // Gathers differing bits over the full length instead of stopping at the first; only unequal
    // lengths return early.
    unsigned char difference = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    }
    return difference == 0;
}

}  // namespace SorrelDesktop::Coin
