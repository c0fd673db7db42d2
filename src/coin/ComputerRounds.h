#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "coin/CoinAccounts.h"
#include "coin/CoinRequest.h"
#include "coin/CoinWire.h"
#include "coin/KeptRounds.h"
#include "doudizhu/rules/DoudizhuGame.h"
#include "doudizhu/search/SearchPlayer.h"

namespace SorrelDesktop::Coin {

// Rounds against two computer seats, one per account: the service deals,
// judges the player's moves with DoudizhuGame, plays the computer seats and
// settles the round. The player is seat 0. The computer seats play at the
// level the round was started with. Requests of one account must take
// turns; those of different accounts may come at once. A settled round is
// forgotten: its receipt answers what comes after. Where the rounds are kept
// between requests is the caller's choice.
class ComputerRounds {
  public:
    static constexpr int MaxFollowingSteps = 4;
    // Takes the reply text, maybe on another thread once a settlement is on disk.
    using Answer = std::function<void(std::string)>;

    ComputerRounds(CoinAccounts& accounts, std::function<std::uint32_t()> dealSeed,
                   const SearchSettings& expertSearch = {});

    // Answers a request of kind "start", "bid", "double", "play", "pass",
    // "computer" or "sync" on the account's round kept in `kept`: at once, or
    // once the settlement it brought is on disk (`kept` must live until
    // then). Raises CoinStoreError before answering when the store fails.
    void Handle(const CoinRequest& request, const std::string& account, const std::string& nickname,
                KeptRounds& kept, const Answer& answer);

  private:
    using Round = ComputerRound;

    // One state the reply reports: the reply's own or a following step's,
    // written as text at once rather than kept as a copy of the game.
    struct Snapshot {
        std::string state;
        bool ended = false;
        std::int32_t revision = 0;
        std::optional<RoundEvent> event;
    };

    void Start(const CoinRequest& request, const std::string& account, const std::string& nickname,
               std::int64_t balance, KeptRounds& kept, const Answer& answer);
    void Reply(const CoinRequest& request, const std::string& account, const std::string& nickname,
               std::int64_t balance, Round& round, std::vector<Snapshot> snapshots,
               KeptRounds& kept, const Answer& answer);
    // The round as it stands; a move that finished it settles its coins first.
    Snapshot Shot(Round& round, std::optional<RoundEvent> event, std::int64_t balance) const;
    void Follow(const CoinRequest& request, Round& round, std::int64_t balance,
                std::vector<Snapshot>& snapshots) const;
    // The seat in turn moves as the computer at the round's level.
    RoundEvent ComputerMove(Round& round) const;

    CoinAccounts& accounts;
    std::function<std::uint32_t()> dealSeed;
    const SearchSettings expertSearch;
};

}  // namespace SorrelDesktop::Coin
