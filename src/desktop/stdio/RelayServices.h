#pragma once

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "coin/CoinService.h"
#include "desktop/engine/XiangqiEngine.h"
#include "desktop/host/CoinLink.h"
#include "platform/HostActivity.h"
#include "platform/headless/HeadlessPlatform.h"

namespace SorrelDesktop::Desktop {

struct RelayServiceOptions {
    // --coins embedded: the in-process coin service answers coin requests.
    std::optional<Coin::CoinServiceOptions> Coins;
    // --coins URL: the coin server there answers them.
    std::optional<CoinHttpTransportSettings> CoinServer;
    // --engine fairy-stockfish: the real engine answers chess requests.
    std::optional<XiangqiEngineSettings> Engine;
    // --nickname: the online name to use and keep in the relay's settings.
    std::optional<std::string> Nickname;
};

// The relay's own answers to the table's requests, beside printing them: coin
// requests go to the in-process coin service (or a coin server), whose
// replies are printed as "@coins" TAB reply and then delivered as "coins:" +
// Base64; chess requests go to the engine, whose answers are printed as
// "@answer" TAB command and then delivered. Replies and answers are delivered
// after the input line that led to them, and in every frame.
class RelayServices {
  public:
    // Made before the table starts, so that it runs ahead of the table in each frame.
    RelayServices(Platform::Headless::HeadlessPlatform& platform, std::ostream& output,
                  RelayServiceOptions options);
    ~RelayServices();
    RelayServices(const RelayServices&) = delete;
    RelayServices& operator=(const RelayServices&) = delete;

    // Prints and delivers what is ready.
    void Pump();

  private:
    void Observe(const std::string& method, const std::vector<Platform::HostArgument>& arguments);
    void Deliver(const std::string& command);

    Platform::Headless::HeadlessPlatform& platform;
    std::ostream& out;
    std::unique_ptr<CoinLink> coins;
    std::unique_ptr<XiangqiEngine> engine;
};

}  // namespace SorrelDesktop::Desktop
