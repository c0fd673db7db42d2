/*
 * Makes random tokens, checks their form and turns them into SHA-256 digests in hex, so that a
 * caller can keep the digest and later compare it with that of a token it is sent.
 */
#include "coin/server/AccessToken.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <array>
#include <stdexcept>

#include "base/SecureRandom.h"

namespace SorrelDesktop::Coin {

namespace {

template <std::size_t N>
std::string Hex(const std::array<unsigned char, N>& bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(2 * N);
    for (const unsigned char byte : bytes) {
        text += digits[byte >> 4];
        text += digits[byte & 0xF];
    }
    return text;
}

// Fetched once: looking the digest up by name on every request cost more
// than the digest itself.
const EVP_MD* Sha256() {
    // A failed fetch stays null for the life of the process, and Hash then raises at each call.
    static EVP_MD* const digest = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    return digest;
}

}  // namespace

std::string AccessToken::New() {
    return SecureRandom::Hex(Length / 2);
}

bool AccessToken::WellFormed(std::string_view token) {
    if (token.size() != Length) {
        return false;
    }
    for (const char c : token) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
            return false;
        }
    }
    return true;
}

// Digests the characters of the token, not the bytes they spell: the same digits in upper case
// would give another digest.
std::string AccessToken::Hash(std::string_view token) {
    std::array<unsigned char, 32> digest{};
    unsigned int size = 0;
    if (Sha256() == nullptr ||
        EVP_Digest(token.data(), token.size(), digest.data(), &size, Sha256(), nullptr) != 1 ||
        size != digest.size()) {
        throw std::runtime_error("SHA-256 is unavailable");
    }
    return Hex(digest);
}

bool AccessToken::SameHash(std::string_view a, std::string_view b) {
    // The sizes go first because the comparison reads a.size() bytes of both.
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace SorrelDesktop::Coin
