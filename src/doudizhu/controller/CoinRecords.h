#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace SorrelDesktop {

// Plain records of the coin service's replies. Field names are the JSON keys;
// a key the reply leaves out keeps the default below. Nested records and
// array entries that the wire may leave out are optional, so that "absent"
// stays distinguishable from an all-default value.

struct CoinMove {
    std::int32_t type = 0;
    std::int32_t high = 0;
    std::int32_t span = 0;
    std::int32_t size = 0;
    std::vector<std::int32_t> cards;
};

struct CoinState {
    std::int64_t previewUntilMs = 0;
    std::int32_t previewRemainingMs = 0;
    // Online: what is left of the seat to act's time; 0 when not told.
    std::int32_t turnRemainingMs = 0;
    std::int32_t phase = 0;
    std::int32_t turn = 0;
    std::int32_t landlord = 0;
    std::int32_t bidder = 0;
    std::int32_t highBid = 0;
    std::int32_t bidCount = 0;
    std::int32_t passCount = 0;
    std::int32_t winner = 0;
    std::int32_t doubleCount = 0;
    std::int32_t bombCount = 0;
    std::int32_t rocketCount = 0;
    std::int32_t dealNumber = 0;
    std::int32_t targetPlayer = 0;
    std::int32_t lastPlayer = 0;
    bool spring = false;
    std::int32_t rulesVersion = 0;
    std::int32_t baseScore = 0;
    std::vector<std::int32_t> remaining;
    std::vector<std::string> players;
    std::vector<std::string> voices;
    std::vector<std::int32_t> hand0;
    std::vector<std::int32_t> hand1;
    std::vector<std::int32_t> hand2;
    std::vector<std::int32_t> bottom;
    std::vector<std::int32_t> discarded;
    std::vector<std::int32_t> doubleChoices;
    std::vector<std::int32_t> playCounts;
    std::vector<std::int64_t> deltas;
    std::optional<CoinMove> target;
    std::optional<CoinMove> lastPlay;
};

struct CoinEvent {
    std::string kind;
    std::int32_t player = 0;
    std::int32_t value = 0;
    std::int32_t remaining = 0;
    std::vector<std::int32_t> cards;
    std::optional<CoinMove> move;
    std::int32_t feedbackVersion = 0;
    std::int32_t landlord = 0;
    std::int32_t winner = 0;
    bool multiplierIncreased = false;
    bool landlordChosen = false;
    bool finished = false;
    bool spring = false;
    bool redeal = false;
};

struct LobbySeat {
    bool occupied = false;
    bool host = false;
    std::string nickname;
};

struct LobbyTable {
    std::int32_t id = 0;
    std::int32_t revision = 0;
    std::int32_t count = 0;
    bool playing = false;
    // Seconds a turn may take; 0 when not told (30).
    std::int32_t turnSeconds = 0;
    std::vector<std::optional<LobbySeat>> seats;
};

struct LobbyEvent {
    std::int32_t seq = 0;
    std::int32_t player = 0;
    std::string kind;
    std::string nickname;
    std::string reason;
    std::string roundId;
    bool automatic = false;
    std::optional<CoinEvent> action;
};

struct CoinReceipt {
    bool ok = false;
    bool retry = false;
    bool online = false;
    bool host = false;
    bool replayed = false;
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
    // Online: the service plays the player's turns (after two ran out).
    bool autoPlay = false;
    std::optional<CoinState> game;
    std::optional<CoinEvent> event;
    std::vector<std::optional<LobbyTable>> tables;
    std::optional<LobbyTable> table;
    std::vector<std::optional<LobbyEvent>> events;
};

struct CoinReply : CoinReceipt {
    std::optional<std::vector<std::optional<CoinReceipt>>> computerSteps;
};

}  // namespace SorrelDesktop
