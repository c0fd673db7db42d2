#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace SorrelDesktop::Coin {

// What a store read last, by key, for readers on many threads. It holds at
// most `capacity` entries: a full shard starts afresh, so memory stays flat
// however many keys pass through; a dropped entry is read again.
template <typename Value>
class BoundedCache {
  public:
    explicit BoundedCache(std::size_t capacity)
        : perShard(std::max<std::size_t>(1, capacity / Shards)) {}

    std::optional<Value> Find(const std::string& key) const {
        const Shard& shard = ShardOf(key);
        std::lock_guard lock(shard.mutex);
        const auto found = shard.values.find(key);
        if (found == shard.values.end()) {
            return std::nullopt;
        }
        return found->second;
    }

    void Put(const std::string& key, Value value) {
        Shard& shard = ShardOf(key);
        std::lock_guard lock(shard.mutex);
        if (shard.values.size() >= perShard && shard.values.find(key) == shard.values.end()) {
            shard.values.clear();
        }
        shard.values.insert_or_assign(key, std::move(value));
    }

    void Erase(const std::string& key) {
        Shard& shard = ShardOf(key);
        std::lock_guard lock(shard.mutex);
        shard.values.erase(key);
    }

  private:
    static constexpr std::size_t Shards = 64;

    struct Shard {
        mutable std::mutex mutex;
        std::unordered_map<std::string, Value> values;
    };

    Shard& ShardOf(const std::string& key) {
        return shards[std::hash<std::string>{}(key) % Shards];
    }
    const Shard& ShardOf(const std::string& key) const {
        return shards[std::hash<std::string>{}(key) % Shards];
    }

    std::size_t perShard;
    std::array<Shard, Shards> shards;
};

}  // namespace SorrelDesktop::Coin
