/*
 * Builders for the coin game's wire records, shared by tests that need a valid state or receipt to
 * start from. Card text goes through Counts into per-rank counts, StateBuilder collects those and
 * the other fields into a CoinState, and Receipt wraps such a state with an optional Event. A test
 * takes the valid default and changes just what it is about.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "doudizhu/controller/CoinRecords.h"
#include "doudizhu/rules/DoudizhuGame.h"
#include "support/CardText.h"

namespace SorrelDesktop::Testing {

// A card set as the wire carries it.
inline std::vector<std::int32_t> Counts(std::string_view text) {
    // The result has one entry for each of the fifteen ranks, so "" gives fifteen zeros and not an
    // empty vector; the validation rules tell the two apart.
    const DoudizhuGame::Cards cards = Cards(text);
    return {cards.begin(), cards.end()};
}

inline CoinMove Combination(std::string_view cards, int type, int high, int span = 1) {
    CoinMove move;
    move.type = type;
    move.high = high;
    move.span = span;
    move.cards = Counts(cards);
    // The size is counted from the cards and so cannot disagree with them: "55" gives 2.
    move.size = DoudizhuGame::count(move.cards);
    return move;
}

// A state of a round against the computer seats that passes validation as
// built; each setter changes one thing.
class StateBuilder {
  public:
    StateBuilder() {
        state.phase = DoudizhuGame::BID;
        // In these seat fields -1 means nobody, since 0 is a real seat.
        state.landlord = -1;
        state.bidder = -1;
        state.winner = -1;
        state.targetPlayer = -1;
        state.lastPlayer = -1;
        state.rulesVersion = 2;
        state.baseScore = 10;
        state.dealNumber = 1;
        // Sixteen cards, a number that a test filling in remaining has to match for seat 0.
        state.hand0 = Counts("345678910JQKA2xX3");
        state.hand1 = Counts("44556677889910JJQ");
        state.hand2 = Counts("QKKAA22345678910J");
        state.bottom = Counts("");
        state.discarded = Counts("");
        state.doubleChoices = {-1, -1, -1};
        state.playCounts = {0, 0, 0};
        state.deltas = {0, 0, 0};
    }

    StateBuilder& Phase(int phase) {
        state.phase = phase;
        return *this;
    }
    StateBuilder& Turn(int turn) {
        state.turn = turn;
        return *this;
    }
    StateBuilder& Hand(int seat, std::string_view cards) {
        (seat == 0 ? state.hand0 : seat == 1 ? state.hand1 : state.hand2) = Counts(cards);
        return *this;
    }
    StateBuilder& Landlord(int seat) {
        state.landlord = seat;
        return *this;
    }
    StateBuilder& Bid(int seat, int value) {
        state.bidder = seat;
        state.highBid = value;
        // Calls add up: two bids leave bidCount at 2, while bidder and highBid show only the
        // latest.
        state.bidCount += 1;
        return *this;
    }
    // The move to beat, which is also the last play.
    StateBuilder& Target(int seat, const CoinMove& move) {
        state.target = state.lastPlay = move;
        state.targetPlayer = state.lastPlayer = seat;
        return *this;
    }
    StateBuilder& Preview(std::int64_t untilMs, std::int32_t remainingMs) {
        state.phase = DoudizhuGame::PREVIEW;
        state.previewUntilMs = untilMs;
        state.previewRemainingMs = remainingMs;
        return *this;
    }
    StateBuilder& Deal(int number) {
        state.dealNumber = number;
        return *this;
    }
    StateBuilder& Won(int winner, std::int64_t playerDelta) {
        state.phase = DoudizhuGame::END;
        state.winner = winner;
        // The other two seats share the opposite amount equally, so an even playerDelta sums to
        // zero: 20 gives 20, -10, -10.
        state.deltas = {playerDelta, -playerDelta / 2, -playerDelta / 2};
        return *this;
    }

    CoinState Build() const { return state; }
    // Returns a copy, so a chain of setters on a temporary builder can initialise a CoinState
    // directly.
    operator CoinState() const { return state; }

    CoinState state;
};

inline CoinEvent Event(const std::string& kind, int player, int value = 0,
                       std::string_view cards = "") {
    CoinEvent event;
    event.kind = kind;
    event.player = player;
    event.value = value;
    event.cards = Counts(cards);
    return event;
}

// A carried-out receipt of the round "r1" at `revision`.
inline CoinReceipt Receipt(int revision, const CoinState& state,
                           std::optional<CoinEvent> event = std::nullopt) {
    CoinReceipt receipt;
    receipt.ok = true;
    receipt.roundId = "r1";
    receipt.revision = revision;
    receipt.coins = 5000;
    receipt.game = state;
    receipt.event = std::move(event);
    return receipt;
}

}  // namespace SorrelDesktop::Testing
