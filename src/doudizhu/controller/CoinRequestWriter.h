#pragma once

#include <string>

#include "doudizhu/rules/DoudizhuGame.h"

namespace SorrelDesktop {

// Writes the request texts the coin service reads: keys in their fixed order,
// no whitespace, strings escaped so that a value the service sent us cannot
// change the shape of the request it goes back in.
class CoinRequestWriter {
  public:
    // 128 bits from the system's random source as 32 lowercase hex digits.
    static std::string NewRequestId();

    // A request of a round against the computer seats; `level` (how the
    // computer seats play, for "start") is written only when not empty.
    static std::string Round(const std::string& kind, const std::string& requestId,
                             const std::string& roundId, int revision, int value,
                             const DoudizhuGame::Cards& cards, const std::string& level = "");

    // The "action" object of an online move.
    static std::string OnlineAction(const std::string& kind, int value,
                                    const DoudizhuGame::Cards& cards);

    // A request of the online lobby; `action` (an OnlineAction text) is
    // written only when not empty.
    static std::string Online(const std::string& kind, const std::string& requestId, int tableId,
                              const std::string& seatToken, const std::string& roundId,
                              int revision, int afterEvent, const std::string& action);

    // `value` as a JSON string literal.
    static std::string Quote(const std::string& value);
};

}  // namespace SorrelDesktop
