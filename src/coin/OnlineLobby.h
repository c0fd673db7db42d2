#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "coin/CoinAccounts.h"
#include "coin/CoinRequest.h"
#include "coin/CoinWire.h"
#include "coin/OnlineTable.h"
#include "coin/OnlineTables.h"

namespace SorrelDesktop::Coin {

// The numbered online tables and who sits where. An account holds at most one
// seat; it keeps the seat while disconnected and gets it back from its next
// "online.list". Requests at different tables run side by side; those at one
// table take turns. Requests of one account must take turns.
class OnlineLobby {
  public:
    // Table n takes entry (n − 1) mod size of `turnSeconds` (30 each when empty).
    // The store may keep the tables (a database several servers share);
    // otherwise they live in this program's memory.
    OnlineLobby(int tableCount, CoinAccounts& accounts, std::function<std::uint32_t()> dealSeed,
                const std::vector<int>& turnSeconds = {});

    // The reply text to a request whose kind starts with "online.".
    std::string Handle(const CoinRequest& request, const std::string& account,
                       const std::string& nickname, double now);

    // Ends previews, acts for players whose turn ran out and frees the seats
    // of silent players, at every table not busy with a request. Never
    // raises: what the store failed to take is due again at the next tick.
    void Tick(double now);

  private:
    using Seating = OnlineTables::Seating;

    std::string Seated(const CoinRequest& request, const std::string& account,
                       const std::string& nickname, double now, const OnlineTables::Place& place);
    // With the table held, the seat found there being the caller's.
    std::string Take(const CoinRequest& request, const std::string& account,
                     const std::string& nickname, double now, OnlineTable& table, Seating& seating,
                     int seat);
    std::string Sit(const CoinRequest& request, const std::string& account,
                    const std::string& nickname, double now);
    // `table` and `seat` are the caller's, its table held; none when unseated.
    // `held`: a table held that the caller no longer sits at.
    std::string Reply(const CoinRequest& request, const std::string& account,
                      const std::string& nickname, double now, const OnlineTable* table, int seat,
                      const OnlineTable* held = nullptr);
    std::string Failure(const CoinRequest& request, const std::string& account,
                        const std::string& nickname, const std::string& message, bool retry);
    // With the table held: catches it up to now.
    static void Advance(OnlineTable& table, Seating& seating, double now);

    CoinAccounts& accounts;
    std::function<std::uint32_t()> dealSeed;
    std::unique_ptr<OnlineTables> tables;
};

}  // namespace SorrelDesktop::Coin
