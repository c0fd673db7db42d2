/*
 * Spreads the rounds over shards by a hash of the account, each with its own lock, so calls for
 * different shards run side by side. Find hands out a copy, which the caller can use without the
 * lock. Keep and Forget adjust expertRounds under the shard's lock, and Expert reads that count
 * first.
 */
#include "coin/MemoryRounds.h"

#include <functional>

namespace SorrelDesktop::Coin {

MemoryRounds::Shard& MemoryRounds::ShardOf(const std::string& account) {
    return shards[std::hash<std::string>{}(account) % Shards];
}

std::optional<ComputerRound> MemoryRounds::Find(const std::string& account) {
    Shard& shard = ShardOf(account);
    std::lock_guard lock(shard.mutex);
    const auto live = shard.rounds.find(account);
    if (live == shard.rounds.end()) {
        return std::nullopt;
    }
    return live->second;
}

bool MemoryRounds::Expert(const std::string& account) {
    // A nonzero count only says that some account has an expert round; the lookup below settles
    // whether it is this one.
    if (expertRounds.load(std::memory_order_relaxed) == 0) {
        return false;
    }
    Shard& shard = ShardOf(account);
    std::lock_guard lock(shard.mutex);
    const auto live = shard.rounds.find(account);
    return live != shard.rounds.end() && live->second.level == ComputerLevel::Expert;
}

void MemoryRounds::Keep(const std::string& account, ComputerRound&& round) {
    Shard& shard = ShardOf(account);
    std::lock_guard lock(shard.mutex);
    const auto live = shard.rounds.find(account);
    if (live != shard.rounds.end()) {
        // The replaced round leaves the count before the new one joins it: expert over expert is
        // −1 +1.
        expertRounds -= live->second.level == ComputerLevel::Expert ? 1 : 0;
    }
    expertRounds += round.level == ComputerLevel::Expert ? 1 : 0;
    if (live != shard.rounds.end()) {
        live->second = std::move(round);
    } else {
        shard.rounds.emplace(account, std::move(round));
    }
}

void MemoryRounds::Forget(const std::string& account, const std::string& roundId) {
    Shard& shard = ShardOf(account);
    std::lock_guard lock(shard.mutex);
    // A late call for an older round leaves the account's newer round, and its count, in place.
    if (const auto live = shard.rounds.find(account);
        live != shard.rounds.end() && live->second.id == roundId) {
        expertRounds -= live->second.level == ComputerLevel::Expert ? 1 : 0;
        shard.rounds.erase(live);
    }
}

}  // namespace SorrelDesktop::Coin
