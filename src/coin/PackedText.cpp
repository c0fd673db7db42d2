#include "coin/PackedText.h"

#include <libdeflate.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "coin/CoinStoreError.h"

namespace SorrelDesktop::Coin {

namespace {

constexpr std::size_t LengthBytes = 4;
// Far above any reply; a larger length is a broken record, not a reason to allocate.
constexpr std::uint32_t LongestText = 16u << 20;
// Fastest: the writer syncs what is packed, and the sync is what costs.
constexpr int Level = 1;

struct FreeCompressor {
    void operator()(libdeflate_compressor* compressor) const {
        libdeflate_free_compressor(compressor);
    }
};
using Compressor = std::unique_ptr<libdeflate_compressor, FreeCompressor>;

// Setting a compressor up costs a quarter of packing a reply: those made are
// kept for the next, as many as ever packed at once.
class Compressors {
  public:
    Compressor Take() {
        {
            std::lock_guard lock(mutex);
            if (!idle.empty()) {
                Compressor compressor = std::move(idle.back());
                idle.pop_back();
                return compressor;
            }
        }
        Compressor made(libdeflate_alloc_compressor(Level));
        if (!made) {
            throw CoinStoreError("coin store: a reply could not be packed");
        }
        return made;
    }

    void Give(Compressor compressor) {
        std::lock_guard lock(mutex);
        idle.push_back(std::move(compressor));
    }

  private:
    std::mutex mutex;
    std::vector<Compressor> idle;
};

Compressors& SharedCompressors() {
    static Compressors compressors;
    return compressors;
}

struct FreeDecompressor {
    void operator()(libdeflate_decompressor* decompressor) const {
        libdeflate_free_decompressor(decompressor);
    }
};

[[noreturn]] void Broken() {
    throw CoinStoreError("coin store: a kept reply cannot be read");
}

}  // namespace

std::string PackedText::Pack(std::string_view text) {
    if (text.size() > LongestText) {
        throw CoinStoreError("coin store: a reply too long to keep");
    }
    const auto length = static_cast<std::uint32_t>(text.size());
    Compressor compressor = SharedCompressors().Take();
    std::string packed(LengthBytes + libdeflate_zlib_compress_bound(compressor.get(), length),
                       '\0');
    for (std::size_t i = 0; i < LengthBytes; ++i) {
        packed[i] = static_cast<char>((length >> (8 * i)) & 0xff);
    }
    const std::size_t size =
        libdeflate_zlib_compress(compressor.get(), text.data(), length, packed.data() + LengthBytes,
                                 packed.size() - LengthBytes);
    SharedCompressors().Give(std::move(compressor));
    if (size == 0) {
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
    const std::unique_ptr<libdeflate_decompressor, FreeDecompressor> decompressor(
        libdeflate_alloc_decompressor());
    if (!decompressor) {
        throw CoinStoreError("coin store: a kept reply could not be unpacked");
    }
    std::string text(length, '\0');
    // Without a place for the size read, anything but exactly `length` bytes fails.
    if (libdeflate_zlib_decompress(decompressor.get(), packed.data() + LengthBytes,
                                   packed.size() - LengthBytes, text.data(), length,
                                   nullptr) != LIBDEFLATE_SUCCESS) {
        Broken();
    }
    return text;
}

}  // namespace SorrelDesktop::Coin
