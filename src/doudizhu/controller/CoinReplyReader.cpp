/*
 * Turns the coin service's JSON text into a CoinReply, or throws an error that names the place of
 * the bad value. Read parses the text, then the Value overloads walk the tree: a record overload
 * wraps its object in Fields, which hands each found key to the overload for that field's type,
 * and the optional and vector templates call back into the same set for nested records. The path
 * string grows on the way down solely for the error text. A failure part way discards the
 * half-filled reply.
 */
#include "doudizhu/controller/CoinReplyReader.h"

#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

namespace SorrelDesktop {

namespace {

using Json = nlohmann::json;

// Ends the whole read by throwing, so callers need no return after it. A nested failure reads, for
// example, "coin reply: game.hand0[3] must be an integer"; the path is empty for the outermost
// value alone.
[[noreturn]] void Fail(const std::string& path, const char* expected) {
    throw CoinReplyError("coin reply: " + (path.empty() ? std::string("the reply") : path) +
                         " must be " + expected);
}

// Declared ahead of the templates because a template body finds functions of this unnamed
// namespace only if they are declared before it. A list of optional records needs both templates
// known in advance for the same reason.
void Value(const Json& json, const std::string& path, CoinMove& move);
void Value(const Json& json, const std::string& path, CoinState& state);
void Value(const Json& json, const std::string& path, CoinEvent& event);
void Value(const Json& json, const std::string& path, LobbySeat& seat);
void Value(const Json& json, const std::string& path, LobbyTable& table);
void Value(const Json& json, const std::string& path, LobbyEvent& event);
void Value(const Json& json, const std::string& path, CoinReceipt& receipt);
template <typename Entry>
void Value(const Json& json, const std::string& path, std::optional<Entry>& field);
template <typename Entry>
void Value(const Json& json, const std::string& path, std::vector<Entry>& field);

// Testing the type first makes a wrong one surface as CoinReplyError instead of the library's own
// type error; 0 or 1 is refused, not converted.
void Value(const Json& json, const std::string& path, bool& field) {
    if (!json.is_boolean()) {
        Fail(path, "true or false");
    }
    field = json.get<bool>();
}

// Reads a JSON whole number into the field's type without wrapping. The parser keeps non-negative
// and negative numbers in different 64-bit forms, so each is compared in its own form before the
// cast: for int32, 3000000000 exceeds 2147483647 and fails, while -5 takes the signed path and
// passes. A number written as 3.0 is not an integer here.
template <typename Integer>
Integer InRange(const Json& json, const std::string& path) {
    if (!json.is_number_integer()) {
        Fail(path, "an integer");
    }
    if (json.is_number_unsigned()) {
        const auto value = json.get<std::uint64_t>();
        if (value > static_cast<std::uint64_t>(std::numeric_limits<Integer>::max())) {
            Fail(path, "an integer in range");
        }
        return static_cast<Integer>(value);
    }
    const auto value = json.get<std::int64_t>();
    if (value < std::numeric_limits<Integer>::min() ||
        value > std::numeric_limits<Integer>::max()) {
        Fail(path, "an integer in range");
    }
    return static_cast<Integer>(value);
}

void Value(const Json& json, const std::string& path, std::int32_t& field) {
    field = InRange<std::int32_t>(json, path);
}

void Value(const Json& json, const std::string& path, std::int64_t& field) {
    field = InRange<std::int64_t>(json, path);
}

void Value(const Json& json, const std::string& path, std::string& field) {
    if (!json.is_string()) {
        Fail(path, "a string");
    }
    field = json.get<std::string>();
}

// A null entry of a record list is an absent record; in a list of plain
// values it is a wrong value.
template <typename Entry>
void Value(const Json& json, const std::string& path, std::optional<Entry>& field) {
    // The entry is filled first and moved in at the end, so the field becomes present only once
    // the whole record was read. Null does not arrive here: Fields and the list reader both stop
    // it earlier.
    Entry entry{};
    Value(json, path, entry);
    field = std::move(entry);
}

template <typename Entry>
void Value(const Json& json, const std::string& path, std::vector<Entry>& field) {
    if (!json.is_array()) {
        Fail(path, "an array");
    }
    // Sized up front so that each entry keeps its position in the JSON array and a skipped null
    // stays behind as an empty optional: [null, {}] gives two entries, the first absent, the
    // second a record of defaults.
    std::vector<Entry> entries(json.size());
    for (std::size_t i = 0; i < json.size(); ++i) {
        const Json& entry = json[i];
        const std::string entryPath = path + "[" + std::to_string(i) + "]";
        // Decided at compile time: entry types without has_value, such as integers, pass a null on
        // to Value, which fails.
        if constexpr (requires { entries[i].has_value(); }) {
            if (entry.is_null()) {
                continue;
            }
        }
        Value(entry, entryPath, entries[i]);
    }
    field = std::move(entries);
}

// The keys of one JSON object, read into the fields of one record.
class Fields {
  public:
    // The JSON value is held by reference and must outlive this reader.
    Fields(const Json& json, const std::string& path) : object(json), prefix(path) {
        if (!object.is_object()) {
            Fail(prefix, "an object");
        }
    }

    // The field's type picks the Value overload. An absent or null key returns before that, so no
    // key is mandatory at this stage.
    template <typename Field>
    void operator()(const char* key, Field& field) const {
        const auto found = object.find(key);
        if (found == object.end() || found->is_null()) {
            return;
        }
        Value(*found, prefix.empty() ? std::string(key) : prefix + "." + key, field);
    }

  private:
    const Json& object;
    const std::string prefix;
};

void Value(const Json& json, const std::string& path, CoinMove& move) {
    const Fields read(json, path);
    read("type", move.type);
    read("high", move.high);
    read("span", move.span);
    read("size", move.size);
    read("cards", move.cards);
}

void Value(const Json& json, const std::string& path, CoinState& state) {
    const Fields read(json, path);
    read("previewUntilMs", state.previewUntilMs);
    read("previewRemainingMs", state.previewRemainingMs);
    read("turnRemainingMs", state.turnRemainingMs);
    read("phase", state.phase);
    read("turn", state.turn);
    read("landlord", state.landlord);
    read("bidder", state.bidder);
    read("highBid", state.highBid);
    read("bidCount", state.bidCount);
    read("passCount", state.passCount);
    read("winner", state.winner);
    read("doubleCount", state.doubleCount);
    read("bombCount", state.bombCount);
    read("rocketCount", state.rocketCount);
    read("dealNumber", state.dealNumber);
    read("targetPlayer", state.targetPlayer);
    read("lastPlayer", state.lastPlayer);
    read("spring", state.spring);
    read("rulesVersion", state.rulesVersion);
    read("baseScore", state.baseScore);
    read("remaining", state.remaining);
    read("players", state.players);
    read("voices", state.voices);
    read("hand0", state.hand0);
    read("hand1", state.hand1);
    read("hand2", state.hand2);
    read("bottom", state.bottom);
    read("discarded", state.discarded);
    read("doubleChoices", state.doubleChoices);
    read("playCounts", state.playCounts);
    read("deltas", state.deltas);
    read("target", state.target);
    read("lastPlay", state.lastPlay);
}

void Value(const Json& json, const std::string& path, CoinEvent& event) {
    const Fields read(json, path);
    read("kind", event.kind);
    read("player", event.player);
    read("value", event.value);
    read("remaining", event.remaining);
    read("cards", event.cards);
    read("move", event.move);
    read("feedbackVersion", event.feedbackVersion);
    read("landlord", event.landlord);
    read("winner", event.winner);
    read("multiplierIncreased", event.multiplierIncreased);
    read("landlordChosen", event.landlordChosen);
    read("finished", event.finished);
    read("spring", event.spring);
    read("redeal", event.redeal);
}

void Value(const Json& json, const std::string& path, LobbySeat& seat) {
    const Fields read(json, path);
    read("occupied", seat.occupied);
    read("host", seat.host);
    read("nickname", seat.nickname);
}

void Value(const Json& json, const std::string& path, LobbyTable& table) {
    const Fields read(json, path);
    read("id", table.id);
    read("revision", table.revision);
    read("count", table.count);
    read("playing", table.playing);
    read("turnSeconds", table.turnSeconds);
    read("seats", table.seats);
}

void Value(const Json& json, const std::string& path, LobbyEvent& event) {
    const Fields read(json, path);
    read("seq", event.seq);
    read("player", event.player);
    read("kind", event.kind);
    read("nickname", event.nickname);
    read("reason", event.reason);
    read("roundId", event.roundId);
    read("automatic", event.automatic);
    read("action", event.action);
}

// Serves the reply itself and each computer step. A computerSteps key inside a step is ignored
// like other unknown keys.
void Value(const Json& json, const std::string& path, CoinReceipt& receipt) {
    const Fields read(json, path);
    read("ok", receipt.ok);
    read("retry", receipt.retry);
    read("online", receipt.online);
    read("host", receipt.host);
    read("replayed", receipt.replayed);
    read("requestId", receipt.requestId);
    read("message", receipt.message);
    read("nickname", receipt.nickname);
    read("roundId", receipt.roundId);
    read("seatToken", receipt.seatToken);
    read("coins", receipt.coins);
    read("revision", receipt.revision);
    read("tableId", receipt.tableId);
    read("seat", receipt.seat);
    read("eventSeq", receipt.eventSeq);
    read("pipelineVersion", receipt.pipelineVersion);
    read("autoPlay", receipt.autoPlay);
    read("game", receipt.game);
    read("event", receipt.event);
    read("tables", receipt.tables);
    read("table", receipt.table);
    read("events", receipt.events);
}

}  // namespace

CoinReply CoinReplyReader::Read(std::string_view json) {
    Json document;
    try {
        document = Json::parse(json.begin(), json.end());
    } catch (const Json::parse_error& error) {
        throw CoinReplyError(std::string("coin reply: not JSON: ") + error.what());
    }
    CoinReply reply;
    Value(document, "", static_cast<CoinReceipt&>(reply));
    // Absent stays an empty optional while [] becomes an empty list, a difference
    // CoinReplyRules::ValidComputerSteps relies on.
    Fields(document, "")("computerSteps", reply.computerSteps);
    return reply;
}

}  // namespace SorrelDesktop
