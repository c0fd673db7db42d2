#include "coin/ReplyCache.h"

#include <functional>

namespace SorrelDesktop::Coin {

std::optional<ReplyCache::Hit> ReplyCache::Find(const std::string& account,
                                                const std::string& requestId,
                                                const std::string& request) const {
    const auto found = accounts.find(account);
    if (found == accounts.end()) {
        return std::nullopt;
    }
    for (const Entry& entry : found->second) {
        if (entry.requestId == requestId) {
            return Hit{entry.requestHash == std::hash<std::string>{}(request), entry.reply};
        }
    }
    return std::nullopt;
}

void ReplyCache::Store(const std::string& account, const std::string& requestId,
                       const std::string& request, std::string reply) {
    auto& entries = accounts[account];
    entries.push_back(Entry{requestId, std::hash<std::string>{}(request), std::move(reply)});
    if (entries.size() > PerAccount) {
        entries.pop_front();
    }
}

}  // namespace SorrelDesktop::Coin
