#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "doudizhu/rules/DoudizhuGame.h"
#include "doudizhu/search/ComputerLevel.h"

namespace SorrelDesktop::Coin {

// The move inside an "online.move" request.
struct OnlineAction {
    std::string kind;  // "bid", "double", "play" or "pass"
    int value = 0;
    DoudizhuGame::Cards cards{};
};

// A request whose every field has been checked.
struct CoinRequest {
    // A request that cannot be taken, with what to tell the player. The
    // identifier is kept only when it was well-formed.
    struct Refusal {
        std::string requestId;
        bool online = false;
        std::string message;
    };
    using Parsed = std::variant<CoinRequest, Refusal>;

    static constexpr std::size_t MaxLength = 4096;

    static Parsed Parse(std::string_view text);

    std::string kind;
    bool online = false;
    std::string requestId;
    std::string roundId;
    std::int32_t revision = 0;
    // Rounds against the computer.
    int pipelineVersion = 0;
    int value = 0;
    DoudizhuGame::Cards cards{};
    // "start" only: how the computer seats play; absent, the documented strategy.
    ComputerLevel level = ComputerLevel::Normal;
    // Online tables.
    std::int32_t tableId = 0;
    std::string seatToken;
    std::int32_t afterEvent = 0;
    std::optional<OnlineAction> action;
};

}  // namespace SorrelDesktop::Coin
