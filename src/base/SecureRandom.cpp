/*
 * Supplies random bytes, 32-bit words and hex text from one ChaCha20 stream shared by the whole
 * process. The requests end in Stream::Fill, which serves them from a buffer under a mutex and
 * calls Refill when it runs out. Refill takes its first key from getrandom and later keys from its
 * own output, with SecureRandom::Block producing the data.
 */
#include "base/SecureRandom.h"

#include <pthread.h>
#include <sys/random.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <stdexcept>

namespace SorrelDesktop {

namespace {

// Needs bits from 1 to 31; with 0 the right shift would be by the full 32 bits, which is
// undefined.
constexpr std::uint32_t Rotate(std::uint32_t value, int bits) {
    return (value << bits) | (value >> (32 - bits));
}

void QuarterRound(std::array<std::uint32_t, 16>& x, int a, int b, int c, int d) {
    x[a] += x[b];
    x[d] = Rotate(x[d] ^ x[a], 16);
    x[c] += x[d];
    x[b] = Rotate(x[b] ^ x[c], 12);
    x[a] += x[b];
    x[d] = Rotate(x[d] ^ x[a], 8);
    x[c] += x[d];
    x[b] = Rotate(x[b] ^ x[c], 7);
}

std::uint32_t LittleEndian(const unsigned char* bytes) {
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

// Declared ahead because the fork handlers inside the class reach the stream through this
// function: pthread_atfork takes plain function pointers, so they cannot capture this.
class Stream;
Stream& TheStream();

// Eight blocks at a time, the first 32 bytes of each refill becoming the next key.
class Stream {
  public:
    Stream() {
        // A forked child must not hand out what its parent will.
        pthread_atfork([] { TheStream().mutex.lock(); }, [] { TheStream().mutex.unlock(); },
                       [] {
                           // The mutex was locked before the fork, so the child copies a settled
                           // state. Dropping the key and marking the buffer as used up makes its
                           // next Fill fetch a new seed.
                           TheStream().keyed = false;
                           TheStream().used = TheStream().buffer.size();
                           TheStream().mutex.unlock();
                       });
    }

    void Fill(unsigned char* out, std::size_t size) {
        std::lock_guard lock(mutex);
        while (size > 0) {
            if (used == buffer.size()) {
                Refill();
            }
            // A request may span refills: 500 bytes from a full buffer of 480 are served as 480
            // and then 20.
            const std::size_t take = std::min(size, buffer.size() - used);
            std::memcpy(out, buffer.data() + used, take);
            // Bytes handed out are cleared from the buffer, so they do not linger in the stream's
            // state.
            std::memset(buffer.data() + used, 0, take);
            used += take;
            out += take;
            size -= take;
        }
    }

  private:
    static constexpr std::size_t Blocks = 8;

    void Refill() {
        if (!keyed) {
            std::array<unsigned char, 32> seed{};
            std::size_t got = 0;
            // getrandom may be interrupted or deliver less than asked, so the loop goes on until
            // all 32 bytes are there. Another error throws with keyed still false, and the next
            // Fill tries again.
            while (got < seed.size()) {
                const ssize_t n = getrandom(seed.data() + got, seed.size() - got, 0);
                if (n < 0 && errno != EINTR) {
                    throw std::runtime_error("getrandom failed");
                }
                got += n > 0 ? static_cast<std::size_t>(n) : 0;
            }
            for (std::size_t i = 0; i < key.size(); ++i) {
                key[i] = LittleEndian(seed.data() + 4 * i);
            }
            std::memset(seed.data(), 0, seed.size());
            keyed = true;
        }
        std::array<unsigned char, 64 * Blocks> fresh{};
        for (std::uint32_t b = 0; b < Blocks; ++b) {
            // The counter starts at 0 in every refill and the nonce stays the same; blocks do not
            // repeat because each refill runs under a new key.
            const auto block = SecureRandom::Block(key, b, nonce);
            std::memcpy(fresh.data() + 64 * b, block.data(), block.size());
        }
        // Overwriting the key with output that is never handed out means that earlier output
        // cannot be worked out from the present state. The remaining 512 - 32 = 480 bytes fill the
        // buffer.
        for (std::size_t i = 0; i < key.size(); ++i) {
            key[i] = LittleEndian(fresh.data() + 4 * i);
        }
        std::memcpy(buffer.data(), fresh.data() + 32, buffer.size());
        std::memset(fresh.data(), 0, fresh.size());
        used = 0;
    }

    std::mutex mutex;
    bool keyed = false;
    std::array<std::uint32_t, 8> key{};
    const std::array<std::uint32_t, 3> nonce{};
    std::array<unsigned char, 64 * Blocks - 32> buffer{};
    // Starts at the end, which makes the first Fill refill before it copies anything.
    std::size_t used = buffer.size();
};

Stream& TheStream() {
    // Constructed on first use, once even with several threads, so the fork handlers are
    // registered a single time.
    static Stream stream;
    return stream;
}

}  // namespace

std::array<unsigned char, 64> SecureRandom::Block(const std::array<std::uint32_t, 8>& key,
                                                  std::uint32_t counter,
                                                  const std::array<std::uint32_t, 3>& nonce) {
    std::array<std::uint32_t, 16> state{0x61707865, 0x3320646e, 0x79622d32, 0x6b206574};
    for (std::size_t i = 0; i < 8; ++i) {
        state[4 + i] = key[i];
    }
    state[12] = counter;
    state[13] = nonce[0];
    state[14] = nonce[1];
    state[15] = nonce[2];
    std::array<std::uint32_t, 16> x = state;
    // Each pass mixes the four columns and then the four diagonals, so ten passes make the twenty
    // rounds.
    for (int round = 0; round < 10; ++round) {
        QuarterRound(x, 0, 4, 8, 12);
        QuarterRound(x, 1, 5, 9, 13);
        QuarterRound(x, 2, 6, 10, 14);
        QuarterRound(x, 3, 7, 11, 15);
        QuarterRound(x, 0, 5, 10, 15);
        QuarterRound(x, 1, 6, 11, 12);
        QuarterRound(x, 2, 7, 8, 13);
        QuarterRound(x, 3, 4, 9, 14);
    }
    std::array<unsigned char, 64> out{};
    for (std::size_t i = 0; i < 16; ++i) {
        // Adding the input state back keeps the block from being undone by running the rounds in
        // reverse.
        const std::uint32_t word = x[i] + state[i];
        for (std::size_t k = 0; k < 4; ++k) {
            // Lowest byte first on any machine: 0x01020304 is stored as 04 03 02 01.
            out[4 * i + k] = static_cast<unsigned char>(word >> (8 * k));
        }
    }
    return out;
}

void SecureRandom::Fill(std::span<unsigned char> bytes) {
    TheStream().Fill(bytes.data(), bytes.size());
}

std::uint32_t SecureRandom::Word() {
    std::array<unsigned char, 4> bytes{};
    Fill(bytes);
    return LittleEndian(bytes.data());
}

std::string SecureRandom::Hex(std::size_t bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string text(2 * bytes, '0');
    std::array<unsigned char, 32> chunk{};
    // Works in pieces of up to 32 bytes: 40 bytes take one of 32 and one of 8, giving 80 digits.
    // Zero bytes give an empty text.
    for (std::size_t done = 0; done < bytes; done += chunk.size()) {
        const std::size_t take = std::min(chunk.size(), bytes - done);
        Fill(std::span(chunk.data(), take));
        for (std::size_t i = 0; i < take; ++i) {
            // High half first, so the byte 0x2F becomes "2f".
            text[2 * (done + i)] = digits[chunk[i] >> 4];
            text[2 * (done + i) + 1] = digits[chunk[i] & 0xF];
        }
    }
    std::memset(chunk.data(), 0, chunk.size());
    return text;
}

}  // namespace SorrelDesktop
