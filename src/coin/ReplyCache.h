#pragma once

#include <array>
#include <cstddef>
#include <list>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace SorrelDesktop::Coin {

// The last reply given to each account for each family of requests (rounds
// against the computer, online tables), so that a request sent again with
// the same identifier is answered the same way instead of being applied
// twice. A client has one request in flight at a time and repeats only its
// last one, and only for a while: replies older than KeepSeconds go, and the
// oldest go first once the accounts sharing a part of the cache hold more
// than that part's share of MaxBytes. Safe to call from several threads.
class ReplyCache {
  public:
    static constexpr double KeepSeconds = 600;
    static constexpr std::size_t MaxBytes = std::size_t{16} << 20;

    struct Hit {
        // The earlier request had the same text; otherwise the identifier was reused.
        bool sameRequest = false;
        std::string reply;
    };

    explicit ReplyCache(std::size_t maxBytes = MaxBytes, double keepSeconds = KeepSeconds);

    std::optional<Hit> Find(const std::string& account, const std::string& family,
                            const std::string& requestId, const std::string& request, double now);
    void Store(const std::string& account, const std::string& family, const std::string& requestId,
               const std::string& request, std::string reply, double now);

    // What is held at `now`, expired replies left out.
    std::size_t Bytes(double now);

  private:
    // Every request passes here twice: one lock for all accounts made the
    // request threads wait on each other.
    static constexpr std::size_t Shards = 16;

    struct Entry {
        std::string key;
        std::string requestId;
        std::size_t requestHash = 0;
        std::string reply;
        double storedAt = 0;
        std::size_t Size() const;
    };

    struct Shard {
        std::mutex mutex;
        // Oldest first.
        std::list<Entry> entries;
        std::unordered_map<std::string, std::list<Entry>::iterator> byKey;
        std::size_t bytes = 0;
    };

    Shard& ShardOf(const std::string& key);
    // Drops what has expired or does not fit; called under the shard's lock.
    void Trim(Shard& shard, double now) const;

    std::size_t maxShardBytes;
    double keepSeconds;
    std::array<Shard, Shards> shards;
};

}  // namespace SorrelDesktop::Coin
