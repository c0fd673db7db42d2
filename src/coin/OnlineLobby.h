#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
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
// "online.list". Requests at different tables run side by side; those at one
// table take turns. Requests of one account must take turns.
class OnlineLobby {
  public:
    // Table n takes entry (n − 1) mod size of `turnSeconds` (30 each when empty).
    OnlineLobby(int tableCount, CoinAccounts& accounts, std::function<std::uint32_t()> dealSeed,
                const std::vector<int>& turnSeconds = {});

    // The reply text to a request whose kind starts with "online.".
    std::string Handle(const CoinRequest& request, const std::string& account,
                       const std::string& nickname, double now);

    // Ends previews, acts for players whose turn ran out and frees the seats
    // of silent players, at every table not busy with a request.
    void Tick(double now);

  private:
    struct Place {
        std::size_t table = 0;
        int seat = 0;
    };

    // One table, the lock its requests take turns under, and what the lobby
    // lists of it, which others read without waiting for that lock.
    struct Slot {
        Slot(int id, CoinAccounts& accounts, int turnSeconds) : table(id, accounts, turnSeconds) {}
        std::mutex mutex;
        OnlineTable table;
        std::mutex listedMutex;
        std::int32_t listedRevision = 0;
        std::string listed;
    };

    std::string Seated(const CoinRequest& request, const std::string& account,
                       const std::string& nickname, double now, const Place& place);
    std::string Sit(const CoinRequest& request, const std::string& account,
                    const std::string& nickname, double now);
    // `table` and `seat` are the caller's, its slot locked; none when unseated.
    std::string Reply(const CoinRequest& request, const std::string& account,
                      const std::string& nickname, double now, const OnlineTable* table, int seat);
    std::string Failure(const CoinRequest& request, const std::string& account,
                        const std::string& nickname, const std::string& message, bool retry);
    // With the slot locked: catches the table up to now and publishes it.
    void Advance(Slot& slot, double now);
    void Publish(Slot& slot);
    // Every table as the lobby lists it.
    std::string Listing();

    std::optional<Place> FindPlace(const std::string& account);
    void SetPlace(const std::string& account, Place place);
    void ForgetPlace(const std::string& account, std::size_t table);

    CoinAccounts& accounts;
    std::function<std::uint32_t()> dealSeed;
    std::vector<std::unique_ptr<Slot>> slots;
    std::mutex placesMutex;
    std::unordered_map<std::string, Place> places;
    std::mutex listingMutex;
    std::int64_t listedKey = -1;
    std::string listing;
};

}  // namespace SorrelDesktop::Coin
