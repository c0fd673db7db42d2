#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "coin/CoinAccounts.h"
#include "coin/CoinRequest.h"
#include "coin/CoinWire.h"
#include "coin/OnlineTable.h"

namespace SorrelDesktop::Coin {

// The numbered online tables and who sits where. An account holds at most one
// seat; it keeps the seat while disconnected and gets it back from its next
// "online.list".
class OnlineLobby {
  public:
    OnlineLobby(int tableCount, CoinAccounts& accounts, std::function<std::uint32_t()> dealSeed);

    // The reply text to a request whose kind starts with "online.".
    std::string Handle(const CoinRequest& request, const std::string& account,
                       const std::string& nickname, double now);

    // Ends previews and acts for players whose turn ran out.
    void Tick(double now);

  private:
    struct Place {
        std::size_t table = 0;
        int seat = 0;
    };

    std::string Reply(const CoinRequest& request, const std::string& account,
                      const std::string& nickname, double now);
    std::string Failure(const CoinRequest& request, const std::string& account,
                        const std::string& nickname, const std::string& message, bool retry);
    // Every table as the lobby lists it.
    const std::string& Listing();
    // The seat the request names, when it is the caller's; else a failure sentence.
    std::string CheckSeat(const CoinRequest& request, const std::string& account) const;

    CoinAccounts& accounts;
    std::function<std::uint32_t()> dealSeed;
    std::vector<std::unique_ptr<OnlineTable>> tables;
    std::unordered_map<std::string, Place> places;
    std::int64_t listedKey = -1;
    std::string listing;
};

}  // namespace SorrelDesktop::Coin
