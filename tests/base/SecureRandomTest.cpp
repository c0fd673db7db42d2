/*
 * Tests the random source at two levels: the raw ChaCha20 block function against a known answer,
 * and the hexadecimal identifiers built on random bytes. The identifiers are drawn from several
 * threads at once and on both sides of a fork, the two situations where shared or copied generator
 * state could repeat output.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

#include "base/SecureRandom.h"

namespace SorrelDesktop {
namespace {

TEST(SecureRandomTest, TheBlockFunctionMatchesTheChaCha20TestVector) {
    // Key 00 01 … 1f, counter 1, nonce 00 00 00 09 00 00 00 4a 00 00 00 00.
    std::array<std::uint32_t, 8> key{};
    for (std::uint32_t i = 0; i < 8; ++i) {
        // Packs four consecutive key bytes with the lowest first, as ChaCha20 reads its words: i =
        // 1 gives bytes 04 05 06 07 and the word 0x07060504.
        key[i] = (4 * i) | (4 * i + 1) << 8 | (4 * i + 2) << 16 | (4 * i + 3) << 24;
    }
    // The nonce words are little-endian too, so the bytes 00 00 00 09 become 0x09000000.
    const auto block = SecureRandom::Block(key, 1, {0x09000000, 0x4a000000, 0});
    static constexpr unsigned char expected[64] = {
        0x10, 0xf1, 0xe7, 0xe4, 0xd1, 0x3b, 0x59, 0x15, 0x50, 0x0f, 0xdd, 0x1f, 0xa3,
        0x20, 0x71, 0xc4, 0xc7, 0xd1, 0xf4, 0xc7, 0x33, 0xc0, 0x68, 0x03, 0x04, 0x22,
        0xaa, 0x9a, 0xc3, 0xd4, 0x6c, 0x4e, 0xd2, 0x82, 0x64, 0x46, 0x07, 0x9f, 0xaa,
        0x09, 0x14, 0xc2, 0xd7, 0x05, 0xd9, 0x8b, 0x02, 0xa2, 0xb5, 0x12, 0x9c, 0xd1,
        0xde, 0x16, 0x4e, 0xb9, 0xcb, 0xd0, 0x83, 0xe8, 0xa2, 0x50, 0x3c, 0x4e};
    EXPECT_EQ(std::vector<unsigned char>(block.begin(), block.end()),
              std::vector<unsigned char>(std::begin(expected), std::end(expected)));
}

TEST(SecureRandomTest, IdentifiersFromManyThreadsAreWellFormedAndNeverRepeat) {
    constexpr int Threads = 8;
    constexpr int PerThread = 2000;
    // Sized before the threads start, so each worker appends to its own list and no lock is
    // needed.
    std::vector<std::vector<std::string>> made(Threads);
    std::vector<std::thread> workers;
    for (int t = 0; t < Threads; ++t) {
        workers.emplace_back([&made, t] {
            for (int i = 0; i < PerThread; ++i) {
                made[t].push_back(SecureRandom::Hex(16));
            }
        });
    }
    for (auto& worker : workers) {
        worker.join();
    }
    std::set<std::string> distinct;
    for (const auto& list : made) {
        for (const std::string& id : list) {
            ASSERT_EQ(id.size(), 32u);
            ASSERT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos) << id;
            distinct.insert(id);
        }
    }
    // A single repeat within or between threads would leave fewer than 8 * 2000 = 16000 entries.
    EXPECT_EQ(distinct.size(), static_cast<std::size_t>(Threads * PerThread));
    // Odd lengths and lengths past one refill are whole.
    EXPECT_EQ(SecureRandom::Hex(1).size(), 2u);
    EXPECT_EQ(SecureRandom::Hex(1000).size(), 2000u);
}

TEST(SecureRandomTest, AForkedChildDrawsOtherBytesThanItsParent) {
    SecureRandom::Hex(8);  // keyed before the fork
    int channel[2];
    ASSERT_EQ(pipe(channel), 0);
    const pid_t child = fork();
    if (child == 0) {
        // The child starts with a copy of the parent's memory; unless the generator notices the
        // fork, both sides draw the same 32 characters.
        const std::string drawn = SecureRandom::Hex(16);
        const bool sent = write(channel[1], drawn.data(), drawn.size()) == 32;
        // _exit skips exit handlers and stream flushing, so the child neither runs on into the
        // test runner nor prints buffered output twice.
        _exit(sent ? 0 : 1);
    }
    // With the parent's write end closed, read returns 0 instead of blocking if the child ends
    // without writing.
    close(channel[1]);
    const std::string parent = SecureRandom::Hex(16);
    char buffer[32];
    ASSERT_EQ(read(channel[0], buffer, sizeof buffer), 32);
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_NE(std::string(buffer, sizeof buffer), parent);
}

}  // namespace
}  // namespace SorrelDesktop
