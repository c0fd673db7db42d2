/*
 * Turns a whole table into one JSON text and back, and works out when it next needs attention.
 * Text() writes the seats, the events and the round, but of the round's game only the seed and the
 * moves taken; FromText() deals again from that seed and takes the moves again through
 * RoundAction::Apply. The small helpers come in pairs, one writing and one reading, and both sides
 * of a pair have to agree on keys and order. Whatever the readers reject inside FromText() reaches
 * its caller as one CoinStoreError.
 */
#include <algorithm>
#include <stdexcept>

#include "coin/CoinStoreError.h"
#include "coin/OnlineTable.h"

// The table written out and read back, for stores that keep tables as rows.
namespace SorrelDesktop::Coin {

namespace {

using Cards = DoudizhuGame::Cards;

// The one version of this text; a table written otherwise is not read.
constexpr int TextVersion = 1;

// Writes the count at each rank in order, so a place in the array is the rank and the array is as
// long as Cards itself.
Json CardsJson(const Cards& cards) {
    Json out = Json::array();
    for (const int count : cards) {
        out.push_back(count);
    }
    return out;
}

Cards CardsOf(const Json& value) {
    Cards cards{};
    // Cards has a fixed size, so a shorter or longer array is refused here instead of being padded
    // or cut. FromText catches this exception.
    if (!value.is_array() || value.size() != cards.size()) {
        throw std::invalid_argument("cards");
    }
    for (std::size_t rank = 0; rank < cards.size(); ++rank) {
        cards[rank] = value.at(rank).get<int>();
    }
    return cards;
}

// Infinity has no JSON form: a time that never comes is written as null.
Json TimeJson(double at) {
    return at == OnlineTable::Never ? Json(nullptr) : Json(at);
}

// The inverse of TimeJson: null becomes Never again, so a deadline that was not set still compares
// later than every finite time.
double TimeOf(const Json& value) {
    return value.is_null() ? OnlineTable::Never : value.get<double>();
}

template <typename T>
Json ArrayJson(const std::array<T, 3>& values) {
    Json out = Json::array();
    for (const T& value : values) {
        out.push_back(value);
    }
    return out;
}

template <typename T>
std::array<T, 3> ArrayOf(const Json& value) {
    // Exactly one value for each seat, in seat order; any other shape makes the whole table
    // unreadable.
    if (!value.is_array() || value.size() != 3) {
        throw std::invalid_argument("seats");
    }
    return {value.at(0).get<T>(), value.at(1).get<T>(), value.at(2).get<T>()};
}

Json MoveJson(const DoudizhuGame::Move& move) {
    return Json{{"cards", CardsJson(move.cards)},
                {"type", move.type},
                {"high", move.high},
                {"span", move.span}};
}

// The constructor takes its values by position: cards, type, high, span.
DoudizhuGame::Move MoveOf(const Json& value) {
    return DoudizhuGame::Move(CardsOf(value.at("cards")), value.at("type").get<int>(),
                              value.at("high").get<int>(), value.at("span").get<int>());
}

// A field added to RoundEvent has to be added here and in RoundEventOf; at() there throws on a
// missing key, so texts written before such a change would no longer be read under the same
// TextVersion.
Json RoundEventJson(const RoundEvent& event) {
    return Json{{"kind", event.kind},
                {"player", event.player},
                {"value", event.value},
                {"cards", CardsJson(event.cards)},
                {"move", event.move ? MoveJson(*event.move) : Json(nullptr)},
                {"remaining", event.remaining},
                {"landlord", event.landlord},
                {"winner", event.winner},
                {"multiplierIncreased", event.multiplierIncreased},
                {"landlordChosen", event.landlordChosen},
                {"finished", event.finished},
                {"spring", event.spring},
                {"redeal", event.redeal}};
}

RoundEvent RoundEventOf(const Json& value) {
    RoundEvent event;
    event.kind = value.at("kind").get<std::string>();
    event.player = value.at("player").get<int>();
    event.value = value.at("value").get<int>();
    event.cards = CardsOf(value.at("cards"));
    // Null stands for an event without a move and leaves the optional empty, which differs from a
    // move with no cards.
    if (!value.at("move").is_null()) {
        event.move = MoveOf(value.at("move"));
    }
    event.remaining = value.at("remaining").get<int>();
    event.landlord = value.at("landlord").get<int>();
    event.winner = value.at("winner").get<int>();
    event.multiplierIncreased = value.at("multiplierIncreased").get<bool>();
    event.landlordChosen = value.at("landlordChosen").get<bool>();
    event.finished = value.at("finished").get<bool>();
    event.spring = value.at("spring").get<bool>();
    event.redeal = value.at("redeal").get<bool>();
    return event;
}

}  // namespace

// The cached lobby listing is left out: a table read back starts with listedRevision 0 and can
// write its listing anew.
std::string OnlineTable::Text() const {
    Json out = Json::object();
    out["version"] = TextVersion;
    out["id"] = id;
    out["turnSeconds"] = turnSeconds;
    out["host"] = host;
    out["revision"] = revision;
    // Kept apart from the events so that numbering goes on where it stopped, even when older
    // events are no longer in the list.
    out["nextSeq"] = nextSeq;
    Json seatList = Json::array();
    for (const Seat& seat : seats) {
        seatList.push_back(Json{{"occupied", seat.occupied},
                                {"account", seat.account},
                                {"nickname", seat.nickname},
                                {"token", seat.token},
                                {"joinedAt", seat.joinedAt},
                                {"heardAt", seat.heardAt},
                                {"timeouts", seat.timeouts},
                                {"autoPlay", seat.autoPlay}});
    }
    out["seats"] = std::move(seatList);
    Json eventList = Json::array();
    for (const Event& event : events) {
        eventList.push_back(
            Json{{"seq", event.seq},
                 {"player", event.player},
                 {"kind", event.kind},
                 {"nickname", event.nickname},
                 {"reason", event.reason},
                 {"roundId", event.roundId},
                 {"automatic", event.automatic},
                 {"action", event.action ? RoundEventJson(*event.action) : Json(nullptr)}});
    }
    out["events"] = std::move(eventList);
    if (round) {
        // The moves go out in the order they were taken, since each is replayed on the position
        // the earlier ones left.
        Json moves = Json::array();
        for (const Taken& move : round->moves) {
            moves.push_back(Json{{"kind", move.kind},
                                 {"player", move.player},
                                 {"value", move.value},
                                 {"cards", CardsJson(move.cards)}});
        }
        // The accounts, tokens and names are the round's own, written beside those of the seats,
        // because a seat may have changed hands since the deal. A leftWinner of null means no
        // leave ended the round, while -1 means one did and nobody won.
        out["round"] = Json{{"id", round->id},
                            {"seed", round->seed},
                            {"moves", std::move(moves)},
                            {"leftWinner", round->leftWinner ? Json(*round->leftWinner) : Json()},
                            {"accounts", ArrayJson(round->accounts)},
                            {"tokens", ArrayJson(round->tokens)},
                            {"names", ArrayJson(round->names)},
                            {"carried", ArrayJson(round->carried)},
                            {"deltas", ArrayJson(round->deltas)},
                            {"preview", round->preview},
                            {"previewUntil", TimeJson(round->previewUntil)},
                            {"deadline", TimeJson(round->deadline)}};
    } else {
        // An explicit null, because FromText looks the key up with at(), which throws when it is
        // absent.
        out["round"] = nullptr;
    }
    return CoinWire::Text(out);
}

OnlineTable OnlineTable::FromText(const std::string& text, CoinAccounts& accounts) {
    try {
        const Json in = Json::parse(text);
        // Checked before any other field, so a text of another version is refused without its
        // fields being interpreted.
        if (in.at("version").get<int>() != TextVersion) {
            throw std::invalid_argument("version");
        }
        // The table holds accounts by reference, so the caller's object has to outlive the table
        // returned.
        OnlineTable table(in.at("id").get<int>(), accounts, in.at("turnSeconds").get<int>());
        table.host = in.at("host").get<int>();
        table.revision = in.at("revision").get<std::int32_t>();
        table.nextSeq = in.at("nextSeq").get<std::int32_t>();
        const Json& seatList = in.at("seats");
        if (!seatList.is_array() || seatList.size() != table.seats.size()) {
            throw std::invalid_argument("seats");
        }
        for (std::size_t s = 0; s < table.seats.size(); ++s) {
            const Json& seat = seatList.at(s);
            // Filled by position: the values must follow the order in which Seat declares its
            // members, and the same holds for Event below.
            table.seats[s] =
                Seat{seat.at("occupied").get<bool>(),         seat.at("account").get<std::string>(),
                     seat.at("nickname").get<std::string>(),  seat.at("token").get<std::string>(),
                     seat.at("joinedAt").get<std::int32_t>(), seat.at("heardAt").get<double>(),
                     seat.at("timeouts").get<int>(),          seat.at("autoPlay").get<bool>()};
        }
        for (const Json& event : in.at("events")) {
            const Json& action = event.at("action");
            table.events.push_back(
                Event{event.at("seq").get<std::int32_t>(), event.at("player").get<int>(),
                      event.at("kind").get<std::string>(), event.at("nickname").get<std::string>(),
                      event.at("reason").get<std::string>(), event.at("roundId").get<std::string>(),
                      event.at("automatic").get<bool>(),
                      action.is_null() ? std::nullopt : std::optional(RoundEventOf(action))});
        }
        const Json& saved = in.at("round");
        if (!saved.is_null()) {
            // The seed and start() bring back the deal; only then can the moves be applied to it.
            Round round(saved.at("id").get<std::string>(), saved.at("seed").get<std::uint32_t>());
            round.game.start();
            for (const Json& move : saved.at("moves")) {
                Taken taken{move.at("kind").get<std::string>(), move.at("player").get<int>(),
                            move.at("value").get<int>(), CardsOf(move.at("cards"))};
                // Applied straight to the game and not through Act, so a replay settles nothing
                // and records no events. Those were read above, and the coin results are read
                // below.
                const RoundAction::Result replayed = RoundAction::Apply(
                    round.game, taken.kind, taken.player, taken.value, taken.cards);
                // A string in the result means the move was refused. The moves then do not fit
                // this deal, and a half-replayed round must not be kept, so the whole table is
                // given up.
                if (std::holds_alternative<std::string>(replayed)) {
                    throw std::invalid_argument("move");
                }
                round.moves.push_back(std::move(taken));
            }
            // A leave is not among the moves, so the replay alone would leave the game running.
            // The end is put on top once all moves are in: with leftWinner -1, the phase becomes
            // END and the winner -1.
            if (!saved.at("leftWinner").is_null()) {
                round.leftWinner = saved.at("leftWinner").get<int>();
                round.game.phase = DoudizhuGame::END;
                round.game.winner = *round.leftWinner;
            }
            round.accounts = ArrayOf<std::string>(saved.at("accounts"));
            round.tokens = ArrayOf<std::string>(saved.at("tokens"));
            round.names = ArrayOf<std::string>(saved.at("names"));
            round.carried = ArrayOf<std::int64_t>(saved.at("carried"));
            round.deltas = ArrayOf<std::int64_t>(saved.at("deltas"));
            round.preview = saved.at("preview").get<bool>();
            round.previewUntil = TimeOf(saved.at("previewUntil"));
            round.deadline = TimeOf(saved.at("deadline"));
            table.round = std::move(round);
        }
        return table;
    } catch (const Json::exception&) {
    } catch (const std::invalid_argument&) {
    }
    // Both handlers above are empty and fall through to here, so broken JSON, a missing key, a
    // wrong type and a refused move all look the same to the caller.
    throw CoinStoreError("online table: the kept table cannot be read");
}

// While a round runs, only its own clock counts and silent seats are ignored. Otherwise the seat
// heard from longest ago decides: with seats last heard at 1000 and 1040, the result is 1120. With
// no seat occupied it stays Never.
double OnlineTable::DueAt() const {
    if (Running()) {
        return round->preview ? round->previewUntil : round->deadline;
    }
    double due = Never;
    for (const Seat& seat : seats) {
        if (seat.occupied) {
            due = std::min(due, seat.heardAt + SilentSeconds);
        }
    }
    return due;
}

}  // namespace SorrelDesktop::Coin
