#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <mutex>
#include <string>
#include <unordered_map>

#include "coin/KeptRounds.h"

namespace SorrelDesktop::Coin {

// The rounds of a store that is this program's alone, in memory. Safe to
// call from several threads.
class MemoryRounds final : public KeptRounds {
  public:
    std::optional<ComputerRound> Find(const std::string& account) override;
    void Keep(const std::string& account, ComputerRound&& round) override;
    void Forget(const std::string& account, const std::string& roundId) override;

    // Whether the account's round is at the expert level.
    bool Expert(const std::string& account);

  private:
    // Every request of a round passes here twice: one lock for all accounts
    // made the request threads wait on each other.
    static constexpr std::size_t Shards = 64;

    struct Shard {
        std::mutex mutex;
        std::unordered_map<std::string, ComputerRound> rounds;
    };

    Shard& ShardOf(const std::string& account);

    std::array<Shard, Shards> shards;
    // Live expert rounds: while there are none, no request needs a look.
    std::atomic<int> expertRounds{0};
};

}  // namespace SorrelDesktop::Coin
