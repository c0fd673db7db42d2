/*
 * Makes 5000 ordered identifiers in a tight loop and checks that they are well formed, all
 * distinct, and sorted by the millisecond held in their leading digits, with no tail used twice.
 */
#include "coin/SecureToken.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <set>
#include <string>
#include <vector>

namespace SorrelDesktop::Coin {
namespace {

std::uint64_t MillisNow() {
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::system_clock::now().time_since_epoch())
                                          .count());
}

TEST(SecureTokenTest, OrderedIdsAreDistinctTokensThatSortInTheOrderTheyWereMade) {
    const std::uint64_t before = MillisNow();
    std::vector<std::string> ids;
    for (int i = 0; i < 5000; ++i) {
        ids.push_back(SecureToken::NewOrderedHex());
    }
    const std::uint64_t after = MillisNow();

    for (const std::string& id : ids) {
        ASSERT_TRUE(SecureToken::IsHex(id)) << id;
    }
    EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()).size(), ids.size());
    // The first 12 hex digits are the milliseconds since the epoch: "0000000003e8" reads as 1000.
    const auto made = [](const std::string& id) {
        return std::stoull(id.substr(0, 12), nullptr, 16);
    };
    // Ids of the same millisecond compare equal here, so their order among themselves is left
    // open.
    EXPECT_TRUE(std::is_sorted(
        ids.begin(), ids.end(),
        [&](const std::string& a, const std::string& b) { return made(a) < made(b); }));
    // Clock readings around the loop bound the first and last id, which shows that the digits are
    // the real time.
    EXPECT_GE(made(ids.front()), before);
    EXPECT_LE(made(ids.back()), after);
    // Within one millisecond the rest is random: no two share it.
    std::set<std::string> rests;
    for (const std::string& id : ids) {
        rests.insert(id.substr(12));
    }
    EXPECT_EQ(rests.size(), ids.size());
}

}  // namespace
}  // namespace SorrelDesktop::Coin
