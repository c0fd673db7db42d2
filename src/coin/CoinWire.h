#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "coin/RoundAction.h"
#include "doudizhu/rules/DoudizhuGame.h"

namespace SorrelDesktop::Coin {

using Json = nlohmann::ordered_json;

// How one player may see a round: the viewer's seat becomes seat 0, the next
// seat 1 and the previous seat 2.
struct StateView {
    int viewer = 0;
    // Online: the other hands are never sent, only their sizes.
    bool hideOthers = false;
    bool preview = false;
    std::int64_t previewUntilMs = 0;
    std::int32_t previewRemainingMs = 0;
    // Online: what is left of the seat to act's time; not written otherwise.
    std::optional<std::int32_t> turnRemainingMs;
    // Seat names in the round's seat order; none for a round against the computer.
    std::optional<std::array<std::string, 3>> players;
    std::array<std::int64_t, 3> deltas{};
};

// The fields of one reply or one following computer step, in the order the
// client declares them.
struct WireReceipt {
    bool ok = false;
    bool retry = false;
    bool online = false;
    bool host = false;
    std::string requestId;
    std::string message;
    std::string nickname;
    std::string roundId;
    std::string seatToken;
    std::int64_t coins = 0;
    std::int32_t revision = 0;
    std::int32_t tableId = 0;
    std::int32_t seat = 0;
    std::int32_t eventSeq = 0;
    std::int32_t pipelineVersion = 0;
    // Online: the table plays this seat's turns.
    bool autoPlay = false;
    // Written already: the state, the event and the array of following steps.
    std::optional<std::string> game;
    std::optional<std::string> event;
    std::optional<std::string> computerSteps;
};

// Writes the reply records of the coin protocol as JSON text.
class CoinWire {
  public:
    static int Relative(int seat, int viewer);
    static std::string State(const DoudizhuGame& game, const StateView& view);
    static std::string Event(const RoundEvent& event, int viewer);
    // The reply text; every reply starts with the same five flags, so that a
    // stored reply can be marked as replayed without parsing it again.
    static std::string Receipt(const WireReceipt& receipt);
    static std::string Message(const std::string& sentence);

    static std::string Text(const Json& value);
    // The reply text with members already written out added last (",\"key\":value...").
    static std::string Append(std::string reply, std::string_view members);
    static std::string Replayed(const std::string& reply);
};

}  // namespace SorrelDesktop::Coin
