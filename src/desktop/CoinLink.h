#pragma once

#include <deque>
#include <optional>
#include <string>

#include "coin/CoinService.h"

namespace SorrelDesktop::Desktop {

// The in-process coin service as the host's coin transport. A request is
// answered at once, but the reply waits to be taken: it reaches the table as
// a later command, never inside the call that asked.
class CoinLink {
  public:
    explicit CoinLink(Coin::CoinServiceOptions options) : service(std::move(options)) {}

    void Request(const std::string& request, double now);
    // The oldest reply JSON not yet taken.
    std::optional<std::string> TakeReply();
    // Online tables move on with time (previews, turn timeouts).
    void Tick(double now) { service.Tick(now); }

    // The table's command for a reply: "coins:" and the Base64 of its UTF-8.
    static std::string Command(const std::string& reply);

  private:
    Coin::CoinService service;
    std::deque<std::string> replies;
};

}  // namespace SorrelDesktop::Desktop
