#pragma once

#include <string>
#include <string_view>

namespace SorrelDesktop::Coin {

// The secret half of a player's credential. The server hands it out once, at
// registration, and keeps only its SHA-256 digest, so a copy of the accounts
// file lets nobody act as a player.
class AccessToken {
  public:
    // 32 bytes from the process's secure generator as 64 lowercase hex digits.
    static constexpr std::size_t Length = 64;

    static std::string New();

    // Exactly 64 lowercase hexadecimal digits.
    static bool WellFormed(std::string_view token);

    // The SHA-256 digest of the token as 64 lowercase hex digits.
    static std::string Hash(std::string_view token);

    // Compares two digests in time independent of where they differ.
    static bool SameHash(std::string_view a, std::string_view b);
};

}  // namespace SorrelDesktop::Coin
