/*
 * Carries out a bid, double, play or pass and describes it by comparing the game before and after
 * the call. Apply is where a move reaches the game; Computer, Expert and Automatic pick one for
 * the seat whose turn it is and send it through Apply. They return a bare event instead of a
 * refusal, so the choice they end on has to be one the game accepts.
 */
#include "coin/RoundAction.h"

#include "doudizhu/search/RoundSeat.h"

namespace SorrelDesktop::Coin {

RoundAction::Result RoundAction::Apply(DoudizhuGame& game, const std::string& kind, int player,
                                       int value, const DoudizhuGame::Cards& cards) {
    // Read before the call, which may change them: a landlord going from -1 to 2 sets
    // landlordChosen, and a multiplier going from 3 to 6 sets multiplierIncreased.
    const int landlordBefore = game.landlord;
    const int dealBefore = game.dealNumber;
    const int multiplierBefore = game.multiplier();

    std::string refusal;
    if (kind == "bid") {
        refusal = game.bid(player, value);
    } else if (kind == "double") {
        refusal = game.chooseDouble(player, value);
    } else if (kind == "play") {
        refusal = game.play(player, cards);
    } else if (kind == "pass") {
        refusal = game.pass(player);
    } else {
        refusal = "不支持的操作。";
    }
    if (!refusal.empty()) {
        return refusal;
    }

    RoundEvent event;
    event.kind = kind;
    event.player = player;
    event.value = kind == "bid" || kind == "double" ? value : 0;
    if (kind == "play") {
        // Taken from the game's own record of the play just accepted; lastPlay must hold a value
        // here.
        event.cards = game.lastPlay->cards;
        event.move = game.lastPlay;
    }
    // Indexed by the seat that moved, not by game.turn, which the call may have changed.
    event.remaining = DoudizhuGame::count(game.hands[player]);
    event.landlord = game.landlord;
    event.finished = game.phase == DoudizhuGame::END;
    event.winner = event.finished ? game.winner : -1;
    event.spring = event.finished && game.spring;
    event.redeal = game.dealNumber != dealBefore;
    event.landlordChosen = landlordBefore < 0 && game.landlord >= 0;
    event.multiplierIncreased = game.multiplier() > multiplierBefore;
    return event;
}

bool RoundAction::Acting(const DoudizhuGame& game) {
    return game.phase == DoudizhuGame::BID || game.phase == DoudizhuGame::DOUBLE ||
           game.phase == DoudizhuGame::PLAY;
}

namespace {

// Unwraps a result that must be an event; on a refusal std::get throws std::bad_variant_access.
RoundEvent Taken(RoundAction::Result result) {
    return std::get<RoundEvent>(std::move(result));
}

}  // namespace

RoundEvent RoundAction::Computer(DoudizhuGame& game) {
    const int seat = game.turn;
    if (game.phase == DoudizhuGame::BID) {
        return Taken(Apply(game, "bid", seat, game.aiBid(seat), {}));
    }
    if (game.phase == DoudizhuGame::DOUBLE) {
        return Taken(Apply(game, "double", seat, game.aiDouble(seat), {}));
    }
    const DoudizhuGame::Cards cards = game.chooseAiCards(seat);
    // An empty choice stands for a pass.
    if (DoudizhuGame::count(cards) > 0) {
        return Taken(Apply(game, "play", seat, 0, cards));
    }
    return Taken(Apply(game, "pass", seat, 0, {}));
}

RoundEvent RoundAction::Expert(DoudizhuGame& game, const std::vector<SeatView::Turn>& turns,
                               const SearchSettings& settings) {
    const RoundSeat::Decision decision = RoundSeat::Decide(game, turns, settings);
    Result result = Apply(game, decision.kind, game.turn, decision.value, decision.cards);
    // A choice the round would refuse must not stall it.
    if (std::holds_alternative<std::string>(result)) {
        return Computer(game);
    }
    return Taken(std::move(result));
}

RoundEvent RoundAction::Automatic(DoudizhuGame& game) {
    const int seat = game.turn;
    if (game.phase == DoudizhuGame::BID) {
        return Taken(Apply(game, "bid", seat, 0, {}));
    }
    if (game.phase == DoudizhuGame::DOUBLE) {
        return Taken(Apply(game, "double", seat, 0, {}));
    }
    // With a target there is a play to beat and passing is possible; without one the seat leads
    // and has to play something.
    if (game.target) {
        return Taken(Apply(game, "pass", seat, 0, {}));
    }
    // The first free lead in move order is the single of the lowest rank held.
    const auto moves = DoudizhuGame::legalMoves(game.hands[seat], std::nullopt);
    // front() needs at least one move in the list.
    return Taken(Apply(game, "play", seat, 0, moves.front().cards));
}

}  // namespace SorrelDesktop::Coin
