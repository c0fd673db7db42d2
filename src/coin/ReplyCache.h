#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <unordered_map>

namespace SorrelDesktop::Coin {

// The last replies given to each account, so that a request sent again with
// the same identifier is answered the same way instead of being applied twice.
// A client has one request in flight at a time and repeats only its last one,
// so a few replies per account are enough.
class ReplyCache {
  public:
    static constexpr std::size_t PerAccount = 8;

    struct Hit {
        // The earlier request had the same text; otherwise the identifier was reused.
        bool sameRequest = false;
        std::string reply;
    };

    std::optional<Hit> Find(const std::string& account, const std::string& requestId,
                            const std::string& request) const;
    void Store(const std::string& account, const std::string& requestId, const std::string& request,
               std::string reply);

  private:
    struct Entry {
        std::string requestId;
        std::size_t requestHash = 0;
        std::string reply;
    };

    std::unordered_map<std::string, std::deque<Entry>> accounts;
};

}  // namespace SorrelDesktop::Coin
