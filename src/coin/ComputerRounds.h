#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "coin/CoinAccounts.h"
#include "coin/CoinRequest.h"
#include "coin/CoinWire.h"
#include "doudizhu/rules/DoudizhuGame.h"
#include "doudizhu/search/ComputerLevel.h"
#include "doudizhu/search/SearchPlayer.h"
#include "doudizhu/search/SeatView.h"

namespace SorrelDesktop::Coin {

// Rounds against two computer seats, one per account: the service deals,
// judges the player's moves with DoudizhuGame, plays the computer seats and
// settles the round. The player is seat 0. The computer seats play at the
// level the round was started with. Requests of one account must take
// turns; those of different accounts may come at once. A settled round is
// forgotten: its receipt answers what comes after.
class ComputerRounds {
  public:
    static constexpr int MaxFollowingSteps = 4;
    // Takes the reply text, maybe on another thread once a settlement is on disk.
    using Answer = std::function<void(std::string)>;

    ComputerRounds(CoinAccounts& accounts, std::function<std::uint32_t()> dealSeed,
                   const SearchSettings& expertSearch = {});

    // Answers a request of kind "start", "bid", "double", "play", "pass",
    // "computer" or "sync": at once, or once the settlement it brought is on
    // disk. Raises CoinStoreError before answering when the store fails.
    void Handle(const CoinRequest& request, const std::string& account, const std::string& nickname,
                const Answer& answer);

    // Whether the account's next request may make the computer seats search
    // (its round is at the expert level), and so hold its thread a while.
    bool MaySearch(const std::string& account);

  private:
    struct Round {
        Round(std::string roundId, std::uint32_t seed, std::int64_t carried, ComputerLevel level);

        std::string id;
        DoudizhuGame game;
        std::int32_t revision = 1;
        std::int64_t carried = 0;
        std::array<std::int64_t, 3> deltas{};
        ComputerLevel level = ComputerLevel::Normal;
        std::uint32_t seed = 0;
        // Every play and pass of the deal, in order: what each seat has seen.
        std::vector<SeatView::Turn> turns;
    };

    // One state the reply reports: the reply's own or a following step's.
    struct Snapshot {
        DoudizhuGame game;
        std::int32_t revision = 0;
        std::optional<RoundEvent> event;
    };

    void Start(const CoinRequest& request, const std::string& account, const std::string& nickname,
               std::int64_t balance, const Answer& answer);
    void Reply(const CoinRequest& request, const std::string& account, const std::string& nickname,
               std::int64_t balance, Round& round, std::vector<Snapshot> snapshots,
               const Answer& answer);
    void Follow(const CoinRequest& request, Round& round, std::vector<Snapshot>& snapshots) const;
    // The seat in turn moves as the computer at the round's level.
    RoundEvent ComputerMove(Round& round) const;
    static void Remember(Round& round, const RoundEvent& event);

    std::optional<Round> Find(const std::string& account);
    void Keep(const std::string& account, Round round);
    // Only while the account's round is still that one.
    void Forget(const std::string& account, const std::string& roundId);

    CoinAccounts& accounts;
    std::function<std::uint32_t()> dealSeed;
    const SearchSettings expertSearch;
    std::mutex mutex;
    std::unordered_map<std::string, Round> rounds;
    // Live expert rounds: while there are none, no request needs a look.
    std::atomic<int> expertRounds{0};
};

}  // namespace SorrelDesktop::Coin
