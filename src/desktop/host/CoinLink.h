#pragma once

#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "coin/CoinService.h"
#include "desktop/coins/CoinHttpTransport.h"
#include "platform/shared/WorkerQueue.h"

namespace SorrelDesktop::Desktop {

// The host's coin transport: the in-process coin service, or the one at a
// coin server when its address is given. A reply waits to be taken: it
// reaches the table as a later command, never inside the call that asked.
// The in-process service answers on a worker thread, one request after
// another, so that computer seats that search never hold up a frame.
class CoinLink {
  public:
    // With a server no local service is opened. `nickname` is the name shown
    // at online tables ("" for none); a server takes it when this player
    // registers there.
    explicit CoinLink(Coin::CoinServiceOptions options,
                      std::optional<CoinHttpTransportSettings> server = std::nullopt,
                      const std::string& nickname = "");
    CoinLink(const CoinLink&) = delete;
    CoinLink& operator=(const CoinLink&) = delete;

    void Request(const std::string& request, double now);
    // The in-process service shows the new name from the next request on; a
    // server keeps the one this player registered with.
    void SetNickname(const std::string& nickname);
    // The oldest reply JSON not yet taken.
    std::optional<std::string> TakeReply();
    // Waits until the in-process service has answered every request sent so
    // far: for a front end on virtual time, whose frames must repeat.
    void Settle();
    // Online tables move on with time (previews, turn timeouts); a coin
    // server keeps its own time.
    void Tick(double now);

    // The table's command for a reply: "coins:" and the Base64 of its UTF-8.
    static std::string Command(const std::string& reply);

  private:
    Coin::CoinCaller caller;
    std::unique_ptr<Coin::CoinService> service;
    std::unique_ptr<CoinHttpTransport> server;
    std::mutex repliesMutex;
    std::deque<std::string> replies;
    // Last, so that it finishes its work before what that work uses goes.
    std::unique_ptr<Platform::Shared::WorkerQueue> worker;
};

}  // namespace SorrelDesktop::Desktop
