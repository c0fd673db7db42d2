/*
 * Keeps one reply per account and family, spread over shards that each have their own lock, list,
 * index and byte count. Find and Store hash the key to its shard, lock it and trim it. Trimming
 * works from the front of the list, so Store moves what it writes to the back, and times passed in
 * should not run backwards.
 */
#include "coin/ReplyCache.h"

#include <algorithm>
#include <functional>

namespace SorrelDesktop::Coin {

namespace {

// The newline keeps the two parts apart: without it, "ab" with "c" and "a" with "bc" would share a
// key.
std::string KeyOf(const std::string& account, const std::string& family) {
    std::string key;
    key.reserve(account.size() + family.size() + 1);
    key.append(family).append(1, '\n').append(account);
    return key;
}

}  // namespace

// The key counts twice because the entry and the index each hold a copy.
std::size_t ReplyCache::Entry::Size() const {
    // The texts and about what the list node and the index take beside them.
    return 2 * key.size() + requestId.size() + reply.size() + 160;
}

ReplyCache::ReplyCache(std::size_t maxReplyBytes, double keep)
    : maxShardBytes(std::max<std::size_t>(1, maxReplyBytes / Shards)), keepSeconds(keep) {}

ReplyCache::Shard& ReplyCache::ShardOf(const std::string& key) {
    return shards[std::hash<std::string>{}(key) % Shards];
}

std::optional<ReplyCache::Hit> ReplyCache::Find(const std::string& account,
                                                const std::string& family,
                                                const std::string& requestId,
                                                const std::string& request, double now) {
    const std::string key = KeyOf(account, family);
    Shard& shard = ShardOf(key);
    std::lock_guard lock(shard.mutex);
    Trim(shard, now);
    const auto found = shard.byKey.find(key);
    // Only the last request is kept, so an older identifier is a miss.
    if (found == shard.byKey.end() || found->second->requestId != requestId) {
        return std::nullopt;
    }
    const Entry& entry = *found->second;
    return Hit{entry.requestHash == std::hash<std::string>{}(request), entry.reply};
}

void ReplyCache::Store(const std::string& account, const std::string& family,
                       const std::string& requestId, const std::string& request, std::string reply,
                       double now) {
    std::string key = KeyOf(account, family);
    const std::size_t requestHash = std::hash<std::string>{}(request);
    Shard& shard = ShardOf(key);
    std::lock_guard lock(shard.mutex);
    if (const auto earlier = shard.byKey.find(key); earlier != shard.byKey.end()) {
        // The account's next request: its entry is renewed and becomes the newest.
        Entry& entry = *earlier->second;
        // Taken off at the old size before the strings change and added back at the new one, or
        // the count would drift.
        shard.bytes -= entry.Size();
        entry.requestId = requestId;
        entry.requestHash = requestHash;
        entry.reply = std::move(reply);
        entry.storedAt = now;
        shard.bytes += entry.Size();
        // Splicing moves the node without invalidating the iterator held in byKey.
        shard.entries.splice(shard.entries.end(), shard.entries, earlier->second);
    } else {
        shard.entries.push_back(Entry{key, requestId, requestHash, std::move(reply), now});
        shard.bytes += shard.entries.back().Size();
        shard.byKey.emplace(std::move(key), std::prev(shard.entries.end()));
    }
    // A reply larger than the shard's whole share pushes out all others and then itself.
    Trim(shard, now);
}

std::size_t ReplyCache::Bytes(double now) {
    std::size_t bytes = 0;
    for (Shard& shard : shards) {
        std::lock_guard lock(shard.mutex);
        Trim(shard, now);
        bytes += shard.bytes;
    }
    return bytes;
}

void ReplyCache::Trim(Shard& shard, double now) const {
    // An entry exactly keepSeconds old stays.
    while (!shard.entries.empty() &&
           (shard.bytes > maxShardBytes || now - shard.entries.front().storedAt > keepSeconds)) {
        shard.bytes -= shard.entries.front().Size();
        shard.byKey.erase(shard.entries.front().key);
        shard.entries.pop_front();
    }
}

}  // namespace SorrelDesktop::Coin
