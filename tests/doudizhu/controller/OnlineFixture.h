#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "CoinBuilders.h"
#include "TableFixture.h"

namespace SorrelDesktop {

inline void PrintTo(const AudioCue& cue, std::ostream* out) {
    *out << "(" << cue.Voice << ", " << cue.Effect << ")";
}

}  // namespace SorrelDesktop

namespace SorrelDesktop::Testing {

// Seat tokens and round identifiers are 32 letters and digits on the wire.
inline const std::string Token = "0123456789abcdefghijklmnopqrstuv";

inline std::string RoundKey(char tag) {
    return std::string(31, 'r') + tag;
}

inline LobbySeat Sitter(const std::string& nickname, bool host = false) {
    return LobbySeat{true, host, nickname};
}

inline LobbyTable Table(int id, std::vector<std::optional<LobbySeat>> seats = {},
                        bool playing = false) {
    seats.resize(3);
    LobbyTable table;
    table.id = id;
    table.playing = playing;
    for (const std::optional<LobbySeat>& seat : seats) {
        table.count += seat && seat->occupied ? 1 : 0;
    }
    table.seats = std::move(seats);
    return table;
}

// Three tables; at table 3 阿明 hosts, and seat 0 is the player's once seated.
inline std::vector<LobbyTable> Lobby(bool seated = false) {
    return {Table(1), Table(2, {Sitter("小雨", true)}),
            Table(3, {seated ? std::optional(Sitter("我")) : std::nullopt, Sitter("阿明", true)})};
}

// A reply of the lobby to a player who holds no seat.
inline CoinReply ListReply(std::vector<LobbyTable> tables = Lobby()) {
    CoinReply reply;
    reply.ok = true;
    reply.online = true;
    reply.coins = 8000;
    for (LobbyTable& t : tables) {
        reply.tables.emplace_back(std::move(t));
    }
    return reply;
}

// A reply that seats the player at table 3, seat 0, with no round yet.
inline CoinReply SeatReply(int revision, int eventSeq = 0, bool host = false) {
    CoinReply reply = ListReply(Lobby(true));
    reply.tableId = 3;
    reply.seatToken = Token;
    reply.host = host;
    reply.revision = revision;
    reply.eventSeq = eventSeq;
    return reply;
}

// An online state as the service sends it: the other hands hidden, their
// sizes in `remaining`, names and voices for the three seats.
inline StateBuilder OnlineState(std::string_view own = "345678910JQKA2xX3") {
    StateBuilder builder;
    builder.Hand(0, own).Hand(1, "").Hand(2, "");
    builder.state.players = {"我", "阿明", "小雨"};
    builder.state.voices = {"male", "female", "male"};
    builder.state.remaining = {DoudizhuGame::count(builder.state.hand0), 17, 17};
    return builder;
}

// A seated reply at `revision` with a round in `state`.
inline CoinReply RoundReply(int revision, const CoinState& state, char round = 'a',
                            int eventSeq = 0) {
    CoinReply reply = SeatReply(revision, eventSeq);
    reply.roundId = RoundKey(round);
    reply.game = state;
    return reply;
}

inline LobbyEvent Told(int seq, const std::string& kind, const std::string& nickname = "") {
    LobbyEvent event;
    event.seq = seq;
    event.kind = kind;
    event.nickname = nickname;
    return event;
}

inline LobbyEvent Acted(int seq, const CoinEvent& action, const std::string& roundId = "",
                        bool automatic = false) {
    LobbyEvent event = Told(seq, "action");
    event.action = action;
    event.roundId = roundId;
    event.automatic = automatic;
    return event;
}

// The request text of the lobby, keys in the order the service reads them.
inline std::string OnlineText(const std::string& kind, const std::string& id, int tableId = 0,
                              const std::string& seatToken = "", const std::string& roundId = "",
                              int revision = 0, int afterEvent = 0,
                              const std::string& action = "") {
    return "{\"kind\":\"" + kind + "\",\"requestId\":\"" + id +
           "\",\"tableId\":" + std::to_string(tableId) + ",\"seatToken\":\"" + seatToken +
           "\",\"roundId\":\"" + roundId + "\",\"revision\":" + std::to_string(revision) +
           ",\"afterEvent\":" + std::to_string(afterEvent) +
           (action.empty() ? "" : ",\"action\":" + action) + "}";
}

// A table that opens at the mode choice with a recording transport.
class OnlineTest : public TableTest {
  protected:
    void OpenLobby(std::int64_t seed = 1) {
        Open(seed);
        sent.clear();
        ids.clear();
        table->CoinTransport = [this](const std::string& text) { sent.push_back(text); };
        table->NewRequestId = [this] {
            return ids.emplace_back("id" + std::to_string(ids.size() + 1));
        };
        table->EnableModeSelection();
        Do("resume");
    }

    // "联网对战" and the service's list.
    void EnterLobby(CoinReply list = ListReply()) {
        Do("right");
        Do("confirm");
        ASSERT_EQ(table->LobbyStage, "tables");
        Answer(std::move(list));
    }

    // Sits down at table 3 (the third entry) and takes `reply` as the answer.
    void SitAtThree(CoinReply reply) {
        EnterLobby();
        Do("right");
        Do("right");
        Do("confirm");
        ASSERT_EQ(table->LobbyStage, "detail");
        Do("confirm");
        ASSERT_EQ(sent.back(), OnlineText("online.sit", ids.back(), 3));
        Answer(std::move(reply));
    }

    // Answers the request in flight.
    void Answer(CoinReply reply) {
        reply.requestId = ids.empty() ? "" : ids.back();
        table->AcceptCoins(reply, now);
    }

    // Lets the next poll go out: the moment it is due on the clock.
    void PollAt(double time) {
        const std::size_t before = sent.size();
        TickAt(time);
        ASSERT_EQ(sent.size(), before + 1) << "no poll at " << time;
    }

    std::vector<std::string> sent;
    std::vector<std::string> ids;
};

}  // namespace SorrelDesktop::Testing
