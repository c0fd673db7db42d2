#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "coin/RoundAction.h"
#include "doudizhu/rules/DoudizhuGame.h"
#include "doudizhu/search/ComputerLevel.h"
#include "doudizhu/search/SeatView.h"

namespace SorrelDesktop::Coin {

// One round against two computer seats as it stands between requests. Every
// move is recorded, so that the round can be saved as a short text and made
// again exactly by replaying the moves on its seeded deal.
struct ComputerRound {
    struct Move {
        std::string kind;
        int player = 0;
        int value = 0;
        DoudizhuGame::Cards cards{};
    };

    ComputerRound(std::string roundId, std::uint32_t seed, std::int64_t carried,
                  ComputerLevel level);

    // Notes a move the game has taken.
    void Record(const RoundEvent& event);

    std::string Saved() const;
    // The round Saved gave. Raises CoinStoreError when the text is not one.
    static ComputerRound Restored(const std::string& saved);

    std::string id;
    DoudizhuGame game;
    std::int32_t revision = 1;
    std::int64_t carried = 0;
    std::array<std::int64_t, 3> deltas{};
    ComputerLevel level = ComputerLevel::Normal;
    std::uint32_t seed = 0;
    // Every play and pass of the deal, in order: what each seat has seen.
    std::vector<SeatView::Turn> turns;
    // Every move of the round, in order.
    std::vector<Move> moves;
};

}  // namespace SorrelDesktop::Coin
