#include "coin/ReplyCache.h"

#include <functional>

namespace SorrelDesktop::Coin {

namespace {

std::string KeyOf(const std::string& account, const std::string& family) {
    std::string key;
    key.reserve(account.size() + family.size() + 1);
    key.append(family).append(1, '\n').append(account);
    return key;
}

}  // namespace

std::size_t ReplyCache::Entry::Size() const {
    // The texts and about what the list node and the index take beside them.
    return 2 * key.size() + requestId.size() + reply.size() + 160;
}

ReplyCache::ReplyCache(std::size_t maxReplyBytes, double keep)
    : maxBytes(maxReplyBytes), keepSeconds(keep) {}

std::optional<ReplyCache::Hit> ReplyCache::Find(const std::string& account,
                                                const std::string& family,
                                                const std::string& requestId,
                                                const std::string& request, double now) {
    const std::string key = KeyOf(account, family);
    std::lock_guard lock(mutex);
    Trim(now);
    const auto found = byKey.find(key);
    if (found == byKey.end() || found->second->requestId != requestId) {
        return std::nullopt;
    }
    const Entry& entry = *found->second;
    return Hit{entry.requestHash == std::hash<std::string>{}(request), entry.reply};
}

void ReplyCache::Store(const std::string& account, const std::string& family,
                       const std::string& requestId, const std::string& request, std::string reply,
                       double now) {
    Entry entry{KeyOf(account, family), requestId, std::hash<std::string>{}(request),
                std::move(reply), now};
    std::lock_guard lock(mutex);
    if (const auto earlier = byKey.find(entry.key); earlier != byKey.end()) {
        bytes -= earlier->second->Size();
        entries.erase(earlier->second);
        byKey.erase(earlier);
    }
    bytes += entry.Size();
    const std::string key = entry.key;
    entries.push_back(std::move(entry));
    byKey.emplace(key, std::prev(entries.end()));
    Trim(now);
}

std::size_t ReplyCache::Bytes() const {
    std::lock_guard lock(mutex);
    return bytes;
}

void ReplyCache::Trim(double now) {
    while (!entries.empty() && (bytes > maxBytes || now - entries.front().storedAt > keepSeconds)) {
        bytes -= entries.front().Size();
        byKey.erase(entries.front().key);
        entries.pop_front();
    }
}

}  // namespace SorrelDesktop::Coin
