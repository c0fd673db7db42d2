/*
 * Builds the JSON texts of the coin protocol: a game state, a round event and the receipt that can
 * carry both. State and Event renumber the seats so that the viewer is seat 0, and State can blank
 * the other hands. Receipt splices such finished texts in as they are. Replayed and Append then
 * edit a finished reply as plain text, so they rely on its exact spelling and its closing brace.
 */
#include "coin/CoinWire.h"

#include "coin/CoinRules.h"
#include "coin/JsonText.h"

namespace SorrelDesktop::Coin {

namespace {

// Must match byte for byte what Receipt writes, with no space after the colon; otherwise Replayed
// finds nothing and returns the reply unchanged.
constexpr std::string_view FreshMark = "\"replayed\":false";
constexpr std::string_view ReplayMark = "\"replayed\":true";

// The three values in the viewer's order: the viewer first.
template <typename T>
std::array<T, 3> Turned(const std::array<T, 3>& values, int viewer) {
    // Seat (viewer + i) % 3 lands at index i, the inverse of Relative: for viewer 2 the order is
    // seats 2, 0, 1. The viewer must be 0 to 2.
    std::array<T, 3> out{};
    for (int i = 0; i < 3; ++i) {
        out[static_cast<std::size_t>(i)] = values[static_cast<std::size_t>((viewer + i) % 3)];
    }
    return out;
}

void WriteMove(std::string& out, const DoudizhuGame::Move& move) {
    JsonText(out)
        .Int("type", move.type)
        .Int("high", move.high)
        .Int("span", move.span)
        .Int("size", move.size)
        .Ints("cards", move.cards)
        .Close();
}

// Has static storage, so the hand lambda in State can return a reference to it.
constexpr DoudizhuGame::Cards NoCards{};

}  // namespace

int CoinWire::Relative(int seat, int viewer) {
    // Adding 3 keeps the remainder from going negative: seat 0 seen by viewer 2 is (0 - 2 + 3) % 3
    // = 1. A seat outside 0 to 2, such as a landlord not yet chosen, stays -1.
    return seat < 0 || seat > 2 ? -1 : (seat - viewer + 3) % 3;
}

std::string CoinWire::State(const DoudizhuGame& game, const StateView& view) {
    const int viewer = view.viewer;
    const auto seat = [viewer](int s) { return Relative(s, viewer); };
    const auto hand = [&](int relative) -> const DoudizhuGame::Cards& {
        if (view.hideOthers && relative != 0) {
            return NoCards;
        }
        return game.hands[static_cast<std::size_t>((viewer + relative) % 3)];
    };
    // Counted from the real hands, so the viewer still learns how many cards each player holds
    // when hideOthers empties the hands themselves.
    std::array<int, 3> remaining{};
    for (std::size_t s = 0; s < 3; ++s) {
        remaining[s] = DoudizhuGame::count(game.hands[s]);
    }

    std::string out;
    out.reserve(1024);
    JsonText state(out);
    state.Int("previewUntilMs", view.preview ? view.previewUntilMs : 0)
        .Int("previewRemainingMs", view.preview ? view.previewRemainingMs : 0);
    if (view.turnRemainingMs) {
        state.Int("turnRemainingMs", *view.turnRemainingMs);
    }
    // A preview overrides the game's own phase. The seats of target and lastPlay are sent only
    // while those moves exist, so an old seat number never shows without its move. The players
    // span points into a temporary array that lives until the end of this chained statement, so
    // the chain must not be split between making the span and using it.
    state.Int("phase", view.preview ? DoudizhuGame::PREVIEW : game.phase)
        .Int("turn", seat(game.turn))
        .Int("landlord", seat(game.landlord))
        .Int("bidder", seat(game.bidder))
        .Int("highBid", game.highBid)
        .Int("bidCount", game.bidCount)
        .Int("passCount", game.passCount)
        .Int("winner", seat(game.winner))
        .Int("doubleCount", game.doubleCount)
        .Int("bombCount", game.bombCount)
        .Int("rocketCount", game.rocketCount)
        .Int("dealNumber", game.dealNumber)
        .Int("targetPlayer", game.target ? seat(game.targetPlayer) : -1)
        .Int("lastPlayer", game.lastPlay ? seat(game.lastPlayer) : -1)
        .Bool("spring", game.spring)
        .Int("rulesVersion", CoinRules::Edition)
        .Int("baseScore", CoinRules::BaseStake)
        .Ints("remaining", Turned(remaining, viewer))
        .Texts("players", view.players ? std::span<const std::string>(Turned(*view.players, viewer))
                                       : std::span<const std::string>())
        .Raw("voices", "[]")
        .Ints("hand0", hand(0))
        .Ints("hand1", hand(1))
        .Ints("hand2", hand(2))
        // The bottom stays hidden until the bidding has given it to the landlord.
        .Ints("bottom", game.landlord >= 0 ? game.bottom : NoCards)
        .Ints("discarded", game.discarded)
        .Ints("doubleChoices", Turned(game.doubleChoices, viewer))
        .Ints("playCounts", Turned(game.playCounts, viewer))
        .Int64s("deltas", Turned(view.deltas, viewer));
    // The move is written as a nested object straight into the text of the outer one, and
    // WriteMove closes it before the next member begins.
    if (game.target) {
        WriteMove(state.Member("target"), *game.target);
    }
    if (game.lastPlay) {
        WriteMove(state.Member("lastPlay"), *game.lastPlay);
    }
    state.Close();
    return out;
}

std::string CoinWire::Event(const RoundEvent& event, int viewer) {
    std::string out;
    JsonText written(out);
    written.Text("kind", event.kind)
        .Int("player", Relative(event.player, viewer))
        .Int("value", event.value)
        .Int("remaining", event.remaining)
        .Ints("cards", event.cards);
    if (event.move) {
        WriteMove(written.Member("move"), *event.move);
    }
    written.Int("feedbackVersion", 1)
        .Int("landlord", Relative(event.landlord, viewer))
        .Int("winner", Relative(event.winner, viewer))
        .Bool("multiplierIncreased", event.multiplierIncreased)
        .Bool("landlordChosen", event.landlordChosen)
        .Bool("finished", event.finished)
        .Bool("spring", event.spring)
        .Bool("redeal", event.redeal)
        .Close();
    return out;
}

// The table ends a failure's sentence itself ("。" or "。确认重试或返回。"), so the
// message goes without its own full stop.
std::string CoinWire::Message(const std::string& sentence) {
    static const std::string stop = "。";
    // Takes off one stop at most, by its length in bytes, since the character is several bytes
    // long in UTF-8.
    return sentence.ends_with(stop) ? sentence.substr(0, sentence.size() - stop.size()) : sentence;
}

std::string CoinWire::Receipt(const WireReceipt& r) {
    std::string out;
    out.reserve(256 + (r.game ? r.game->size() : 0) +
                (r.computerSteps ? r.computerSteps->size() : 0));
    JsonText receipt(out);
    // The order matters: CoinService's MayRetry compares the start of the text with ok and retry,
    // so these two stay first. The replayed flag comes before all free text, so the first match in
    // Replayed is this one. It is written as false here, and only Replayed turns it to true.
    receipt.Bool("ok", r.ok)
        .Bool("retry", r.retry)
        .Bool("online", r.online)
        .Bool("host", r.host)
        .Bool("replayed", false)
        .Text("requestId", r.requestId)
        .Text("message", Message(r.message))
        .Text("nickname", r.nickname)
        .Text("roundId", r.roundId)
        .Text("seatToken", r.seatToken)
        .Int("coins", r.coins)
        .Int("revision", r.revision)
        .Int("tableId", r.tableId)
        .Int("seat", r.seat)
        .Int("eventSeq", r.eventSeq)
        .Int("pipelineVersion", r.pipelineVersion);
    if (r.online) {
        receipt.Bool("autoPlay", r.autoPlay);
    }
    // Each of these optional texts must already be valid JSON, since it goes in raw; one that is
    // not set is left out rather than written as null.
    if (r.game) {
        receipt.Raw("game", *r.game);
    }
    if (r.event) {
        receipt.Raw("event", *r.event);
    }
    if (r.computerSteps) {
        receipt.Raw("computerSteps", *r.computerSteps);
    }
    receipt.Close();
    return out;
}

std::string CoinWire::Text(const Json& value) {
    // Invalid UTF-8 becomes the replacement character; with the default handler dump would throw
    // instead.
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string CoinWire::Append(std::string reply, std::string_view members) {
    // Drops the closing brace and puts it back after the new members. The reply must be a
    // non-empty object text, and members must bring its own leading comma: {"ok":true} with ,"a":1
    // becomes {"ok":true,"a":1}.
    reply.pop_back();
    reply += members;
    reply += '}';
    return reply;
}

std::string CoinWire::Replayed(const std::string& reply) {
    std::string out = reply;
    if (const auto at = out.find(FreshMark); at != std::string::npos) {
        out.replace(at, FreshMark.size(), ReplayMark);
    }
    return out;
}

}  // namespace SorrelDesktop::Coin
