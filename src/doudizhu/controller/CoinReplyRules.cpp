/*
 * Decides whether a reply already read into records may be used, answering yes or no without
 * saying which rule failed. The checks build on each other: a receipt needs a valid state and
 * balance, a state needs valid moves, and the computer steps and online replies add rules of their
 * own. An online reply without a round may carry a state of zeros, which ValidLobby removes; that
 * is the one change made to a reply here.
 */
#include "doudizhu/controller/CoinReplyRules.h"

#include <algorithm>
#include <cstddef>
#include <string>

#include "base/Utf16.h"
#include "doudizhu/rules/DoudizhuGame.h"

namespace SorrelDesktop {

namespace {

bool SeatOrNone(int seat) {
    return seat >= -1 && seat <= 2;
}

bool Within(std::int64_t value, std::int64_t most) {
    return value >= 0 && value <= most;
}

// An empty list passes as well as one of zeros; a negative count does not.
bool HoldsNoCards(const std::vector<std::int32_t>& cards) {
    return std::all_of(cards.begin(), cards.end(), [](std::int32_t n) { return n == 0; });
}

}  // namespace

bool CoinReplyRules::ValidBalance(std::int64_t coins) {
    return Within(coins, MaxBalance);
}

bool CoinReplyRules::ValidCoinReceipt(const CoinReceipt& r) {
    return ValidCoinState(r.game) && ValidBalance(r.coins);
}

// The move and its player must agree: seats 0 to 2 need a real move with at least one card, so a
// default player of 0 with no move fails. validCards runs before count, so count sees only cards
// that passed.
bool CoinReplyRules::ValidCoinMove(const std::optional<CoinMove>& m, int player) {
    if (player == -1) {
        return !m ||
               (m->type == 0 && m->high == 0 && m->span == 0 && m->size == 0 && m->cards.empty());
    }
    return m && player >= 0 && player <= 2 && m->type >= 1 && m->type <= 14 && m->span >= 1 &&
           m->high >= 0 && m->high <= 14 && DoudizhuGame::validCards(m->cards) &&
           DoudizhuGame::count(m->cards) > 0;
}

bool CoinReplyRules::ValidCoinState(const std::optional<CoinState>& g) {
    if (!g) {
        return false;
    }
    // A base of 50 fails here under rules version 2, while another version would let it through to
    // the range test below.
    if (g->rulesVersion == 2 && g->baseScore != 0 && g->baseScore != 10 && g->baseScore != 100) {
        return false;
    }
    // An absent phase key leaves 0, so a state that omits its phase is refused.
    if (g->phase < 1 || g->phase > 5 || g->turn < 0 || g->turn > 2) {
        return false;
    }
    if (!Within(g->baseScore, MaxBaseScore) || !Within(g->highBid, MaxBid) ||
        !Within(g->bidCount, MaxBidCount) || !Within(g->passCount, MaxPassCount) ||
        !Within(g->doubleCount, MaxDoubleCount) || !Within(g->bombCount, MaxBombCount) ||
        !Within(g->rocketCount, MaxRocketCount)) {
        return false;
    }
    if (!Within(g->turnRemainingMs, std::int64_t{MaxTurnSeconds} * 1000)) {
        return false;
    }
    if (g->phase == DoudizhuGame::PREVIEW &&
        (g->previewUntilMs < 1 || g->previewRemainingMs < 0 || g->previewRemainingMs > 20000)) {
        return false;
    }
    // The round indexes its seats by these; anything but a seat or "none"
    // would reach past them.
    if (!SeatOrNone(g->landlord) || !SeatOrNone(g->bidder) || !SeatOrNone(g->winner)) {
        return false;
    }
    for (const auto* cards : {&g->hand0, &g->hand1, &g->hand2, &g->bottom, &g->discarded}) {
        if (!DoudizhuGame::validCards(*cards)) {
            return false;
        }
    }
    if (g->doubleChoices.size() != 3 || g->playCounts.size() != 3 || g->deltas.size() != 3) {
        return false;
    }
    if (!std::all_of(g->deltas.begin(), g->deltas.end(), [](std::int64_t change) {
            return change >= -MaxRoundChange && change <= MaxRoundChange;
        })) {
        return false;
    }
    return ValidCoinMove(g->target, g->targetPlayer) && ValidCoinMove(g->lastPlay, g->lastPlayer);
}

// Walks the steps as a chain: each is checked against the state before it, then becomes that state
// for the next. After a reply at revision 7 the steps must be at 8, 9 and so on, four at most.
// Pipeline version 0 allows no steps; versions 1 and 2 require the list, though it may be empty.
bool CoinReplyRules::ValidComputerSteps(const CoinReceipt& reply, const Steps& following) {
    if (reply.pipelineVersion == 0) {
        return !following || following->empty();
    }
    if (reply.pipelineVersion != 1 && reply.pipelineVersion != 2) {
        return false;
    }
    // The reply's state is checked before the loop because the first pass dereferences
    // previous->game; later passes rely on ValidCoinReceipt having checked the step before.
    if (!following || following->size() > 4 || !ValidCoinState(reply.game)) {
        return false;
    }
    const CoinReceipt* previous = &reply;
    for (const std::optional<CoinReceipt>& step : *following) {
        // Revisions are widened to 64 bits so that adding one to the largest int32 cannot
        // overflow.
        if (!step || !step->ok || step->online || step->pipelineVersion != 0 ||
            !ValidCoinReceipt(*step) || step->roundId != reply.roundId ||
            static_cast<std::int64_t>(step->revision) !=
                static_cast<std::int64_t>(previous->revision) + 1 ||
            !step->event) {
            return false;
        }
        const CoinState& before = *previous->game;
        const std::string& kind = step->event->kind;
        // The event must come from the seat whose turn it was before the step, never seat 0, and a
        // round that had ended accepts no further step.
        if (before.turn == 0 || before.phase == DoudizhuGame::END ||
            step->event->player != before.turn ||
            (kind != "bid" && kind != "double" && kind != "play" && kind != "pass")) {
            return false;
        }
        previous = &*step;
    }
    return true;
}

bool CoinReplyRules::EmptyLobbyGame(const std::optional<CoinState>& g) {
    if (!g) {
        return true;
    }
    const bool numbersZero =
        g->phase == 0 && g->turn == 0 && g->landlord == 0 && g->bidder == 0 && g->highBid == 0 &&
        g->bidCount == 0 && g->passCount == 0 && g->winner == 0 && g->doubleCount == 0 &&
        g->bombCount == 0 && g->rocketCount == 0 && g->dealNumber == 0 && g->targetPlayer == 0 &&
        g->lastPlayer == 0 && g->previewUntilMs == 0 && g->previewRemainingMs == 0 &&
        g->turnRemainingMs == 0 && g->rulesVersion == 0 && g->baseScore == 0 && !g->spring;
    const bool arraysEmpty = EmptyLobbyArray(g->remaining) && EmptyLobbyArray(g->players) &&
                             EmptyLobbyArray(g->voices) && EmptyLobbyArray(g->hand0) &&
                             EmptyLobbyArray(g->hand1) && EmptyLobbyArray(g->hand2) &&
                             EmptyLobbyArray(g->bottom) && EmptyLobbyArray(g->discarded) &&
                             EmptyLobbyArray(g->doubleChoices) && EmptyLobbyArray(g->playCounts) &&
                             EmptyLobbyArray(g->deltas);
    // -1 is passed instead of the stored player, which is 0 here and would make ValidCoinMove
    // demand a move.
    return numbersZero && arraysEmpty && ValidCoinMove(g->target, -1) &&
           ValidCoinMove(g->lastPlay, -1);
}

bool CoinReplyRules::ValidLobby(CoinReply& r) {
    if (!r.online || r.tables.empty() || r.tables.size() > 100) {
        return false;
    }
    if (r.tableId < 0 || r.tableId > 100 || r.eventSeq < 0 || !ValidBalance(r.coins)) {
        return false;
    }
    for (const std::optional<LobbyTable>& table : r.tables) {
        if (!table || table->id < 1 || table->seats.size() != 3 || table->count < 0 ||
            table->count > 3 || !Within(table->turnSeconds, MaxTurnSeconds)) {
            return false;
        }
    }
    if (r.tableId != 0 && (r.seat < 0 || r.seat > 2 || Utf16::Units(r.seatToken) != 32)) {
        return false;
    }
    // Without a round the reply is settled here, and the round rules below do not apply.
    if (r.roundId.empty()) {
        if (!EmptyLobbyGame(r.game)) {
            return false;
        }
        r.game.reset();
        return true;
    }
    if (r.tableId == 0 || Utf16::Units(r.roundId) != 32 || !r.game) {
        return false;
    }
    const CoinState& g = *r.game;
    const bool voicesUsable =
        g.voices.empty() ||
        (g.voices.size() == 3 && std::all_of(g.voices.begin(), g.voices.end(), [](const auto& v) {
             return v == "male" || v == "female";
         }));
    if (!voicesUsable || !ValidCoinState(r.game)) {
        return false;
    }
    // ValidCoinState leaves these list lengths open, and remaining[0] is read below, so the size
    // test has to come first.
    if (g.remaining.size() != 3 || g.players.size() != 3 || g.rulesVersion != 2) {
        return false;
    }
    if (!std::all_of(g.remaining.begin(), g.remaining.end(),
                     [](std::int32_t n) { return n >= 0 && n <= 20; })) {
        return false;
    }
    // Only hand0 may carry cards, and their count must equal remaining[0]; the other two seats are
    // told by their remaining numbers alone.
    if (g.remaining[0] != DoudizhuGame::count(g.hand0) || !HoldsNoCards(g.hand1) ||
        !HoldsNoCards(g.hand2)) {
        return false;
    }
    // While the landlord is -1, the bottom cards must not be shown.
    return g.landlord >= 0 || HoldsNoCards(g.bottom);
}

}  // namespace SorrelDesktop
