#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace SorrelDesktop {

// The process's one source of identifiers nobody may guess: a ChaCha20 stream
// keyed once from getrandom, its key replaced after every block it gives out,
// so that a later look at memory cannot recover what was handed out before.
// Safe to call from any thread.
class SecureRandom {
  public:
    static void Fill(std::span<unsigned char> bytes);
    static std::uint32_t Word();
    // `bytes` random bytes as 2 × bytes lowercase hexadecimal digits.
    static std::string Hex(std::size_t bytes);

    // The ChaCha20 block of RFC 8439 for key, counter and nonce.
    static std::array<unsigned char, 64> Block(const std::array<std::uint32_t, 8>& key,
                                               std::uint32_t counter,
                                               const std::array<std::uint32_t, 3>& nonce);
};

}  // namespace SorrelDesktop
