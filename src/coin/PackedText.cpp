#include "coin/PackedText.h"

#include <zlib.h>

#include <cstdint>

#include "coin/CoinStoreError.h"

namespace SorrelDesktop::Coin {

namespace {

constexpr std::size_t LengthBytes = 4;
// Far above any reply; a larger length is a broken record, not a reason to allocate.
constexpr std::uint32_t LongestText = 16u << 20;
// Fastest: the writer syncs what is packed, and the sync is what costs.
constexpr int Level = 1;

[[noreturn]] void Broken() {
    throw CoinStoreError("coin store: a kept reply cannot be read");
}

}  // namespace

std::string PackedText::Pack(std::string_view text) {
    if (text.size() > LongestText) {
        throw CoinStoreError("coin store: a reply too long to keep");
    }
    const auto length = static_cast<std::uint32_t>(text.size());
    uLongf size = compressBound(length);
    std::string packed(LengthBytes + size, '\0');
    for (std::size_t i = 0; i < LengthBytes; ++i) {
        packed[i] = static_cast<char>((length >> (8 * i)) & 0xff);
    }
    if (compress2(reinterpret_cast<Bytef*>(packed.data() + LengthBytes), &size,
                  reinterpret_cast<const Bytef*>(text.data()), length, Level) != Z_OK) {
        throw CoinStoreError("coin store: a reply could not be packed");
    }
    packed.resize(LengthBytes + size);
    return packed;
}

std::string PackedText::Unpack(std::string_view packed) {
    if (packed.size() < LengthBytes) {
        Broken();
    }
    std::uint32_t length = 0;
    for (std::size_t i = 0; i < LengthBytes; ++i) {
        length |= std::uint32_t{static_cast<unsigned char>(packed[i])} << (8 * i);
    }
    if (length > LongestText) {
        Broken();
    }
    std::string text(length, '\0');
    uLongf size = length;
    if (uncompress(reinterpret_cast<Bytef*>(text.data()), &size,
                   reinterpret_cast<const Bytef*>(packed.data() + LengthBytes),
                   static_cast<uLong>(packed.size() - LengthBytes)) != Z_OK ||
        size != length) {
        Broken();
    }
    return text;
}

}  // namespace SorrelDesktop::Coin
