#include "coin/SecureToken.h"

#include "base/SecureRandom.h"

namespace SorrelDesktop::Coin {

std::string SecureToken::NewHex() {
    return SecureRandom::Hex(Length / 2);
}

bool SecureToken::IsHex(std::string_view text) {
    if (text.size() != Length) {
        return false;
    }
    for (const char c : text) {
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
    unsigned char difference = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    }
    return difference == 0;
}

}  // namespace SorrelDesktop::Coin
