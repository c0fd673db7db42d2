/*
 * Turns the text of one JSON request into a checked CoinRequest or a Refusal with a message. Parse
 * limits the length, tries the small PlainObject reader and falls back to the JSON library; both
 * yield the same Value structure, whose strings are views into the request text or the library's
 * tree. It then reads requestId and kind, and the kind decides whether ParseOnline or
 * ParseComputer checks the remaining members. Those checks throw Invalid at the first bad member,
 * which Parse turns into a Refusal.
 */
#include "coin/CoinRequest.h"

#include <array>
#include <limits>
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

#include "coin/CoinRules.h"
#include "coin/SecureToken.h"

namespace SorrelDesktop::Coin {

namespace {

using Json = nlohmann::json;

// A member's value as the checks read it, pointing into the request text or
// into the library's tree of it.
struct Value;
struct Member;
struct Value {
    enum class Type { Integer, String, Array, Object, Other };
    Type type = Type::Other;
    // Integers beyond 64 bits are Other, as fractions, booleans and null.
    std::int64_t integer = 0;
    std::string_view text;
    std::vector<Value> items;
    std::vector<Member> members;
};
struct Member {
    std::string_view key;
    Value value;
};

// The value of a member; of a repeated key the last, as the library keeps it.
const Value* Find(const Value& object, std::string_view key) {
    for (auto at = object.members.rbegin(); at != object.members.rend(); ++at) {
        if (at->key == key) {
            return &at->value;
        }
    }
    return nullptr;
}

// The library's tree of the text, read the same way.
Value FromTree(const Json& tree) {
    Value value;
    // The library counts unsigned numbers as integers too, so this test must come first. A value
    // above the int64 maximum stays Other, which Number later refuses.
    if (tree.is_number_unsigned()) {
        const auto u = tree.get<std::uint64_t>();
        if (u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            value.type = Value::Type::Integer;
            value.integer = static_cast<std::int64_t>(u);
        }
    } else if (tree.is_number_integer()) {
        value.type = Value::Type::Integer;
        value.integer = tree.get<std::int64_t>();
    } else if (tree.is_string()) {
        value.type = Value::Type::String;
        // get_ref gives the tree's own string, so the view does not point at a temporary copy.
        value.text = tree.get_ref<const std::string&>();
    } else if (tree.is_array()) {
        value.type = Value::Type::Array;
        for (const Json& item : tree) {
            value.items.push_back(FromTree(item));
        }
    } else if (tree.is_object()) {
        value.type = Value::Type::Object;
        for (const auto& item : tree.items()) {
            value.members.push_back({item.key(), FromTree(item.value())});
        }
    }
    return value;
}

// Reads the text the client writes (one object of plain ASCII strings, small
// integers and arrays of them) without building the library's tree; any other
// text, valid or not, is left to the library, so that what is taken and what
// is refused stay exactly the library's.
class PlainObject {
  public:
    explicit PlainObject(std::string_view source) : text(source) {}

    // A nullopt says only that this reader gives up, not that the text is bad; Parse then hands
    // the whole text to the library from the start.
    std::optional<Value> Read() {
        Value object;
        object.type = Value::Type::Object;
        object.members.reserve(12);
        Space();
        if (!Take('{')) {
            return std::nullopt;
        }
        Space();
        if (!Take('}')) {
            // The empty object is handled above, so a member must follow each comma: {"a":1,}
            // fails in String at the brace.
            do {
                Space();
                Member member;
                if (!String(member.key) || (Space(), !Take(':')) ||
                    (Space(), !Item(member.value))) {
                    return std::nullopt;
                }
                object.members.push_back(std::move(member));
                Space();
            } while (Take(','));
            if (!Take('}')) {
                return std::nullopt;
            }
        }
        Space();
        if (at != text.size()) {
            return std::nullopt;
        }
        return object;
    }

  private:
    bool Take(char c) {
        if (at < text.size() && text[at] == c) {
            ++at;
            return true;
        }
        return false;
    }

    void Space() {
        while (at < text.size() &&
               (text[at] == ' ' || text[at] == '\t' || text[at] == '\n' || text[at] == '\r')) {
            ++at;
        }
    }

    // Takes a string that needs no decoding, so that out can point straight into the source; a
    // backslash, a control character or a byte from 0x7F up ends the attempt.
    bool String(std::string_view& out) {
        if (!Take('"')) {
            return false;
        }
        const std::size_t begin = at;
        while (at < text.size() && text[at] != '"') {
            const auto byte = static_cast<unsigned char>(text[at]);
            if (byte < 0x20 || byte >= 0x7F || byte == '\\') {
                return false;
            }
            ++at;
        }
        out = text.substr(begin, at - begin);
        return Take('"');
    }

    // Up to 18 digits, which never pass 64 bits; longer ones are the library's.
    bool Integer(std::int64_t& out) {
        constexpr std::size_t MostDigits = 18;
        const bool negative = Take('-');
        const std::size_t begin = at;
        std::int64_t value = 0;
        // Digits past the eighteenth are counted but not added, so value cannot overflow before
        // the length is refused.
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
            if (at - begin < MostDigits) {
                value = 10 * value + (text[at] - '0');
            }
            ++at;
        }
        const std::size_t digits = at - begin;
        // Refuses no digits, too many digits, and a leading zero as in 07, which is no JSON
        // number; 0 itself passes.
        if (digits == 0 || digits > MostDigits || (digits > 1 && text[begin] == '0')) {
            return false;
        }
        // 1.5 or 1e3 must not be taken as the integer 1; the library reads both as floating point,
        // which FromTree leaves as Other.
        if (at < text.size() && (text[at] == '.' || text[at] == 'e' || text[at] == 'E')) {
            return false;
        }
        out = negative ? -value : value;
        return true;
    }

    // Takes a string, an array of integers or a single integer. Anything else, such as true, null
    // or a nested object, fails in Integer for want of a digit, so an online.move with its action
    // object is read by the library.
    bool Item(Value& out) {
        if (at >= text.size()) {
            return false;
        }
        if (text[at] == '"') {
            out.type = Value::Type::String;
            return String(out.text);
        }
        if (Take('[')) {
            out.type = Value::Type::Array;
            // Fifteen is the length CardSet requires.
            out.items.reserve(15);
            Space();
            if (Take(']')) {
                return true;
            }
            do {
                Space();
                Value item;
                item.type = Value::Type::Integer;
                if (!Integer(item.integer)) {
                    return false;
                }
                out.items.push_back(std::move(item));
                Space();
            } while (Take(','));
            return Take(']');
        }
        out.type = Value::Type::Integer;
        return Integer(out.integer);
    }

    std::string_view text;
    std::size_t at = 0;
};

constexpr std::array<std::string_view, 7> ComputerKinds{"start", "bid",      "double", "play",
                                                        "pass",  "computer", "sync"};
constexpr std::array<std::string_view, 7> OnlineKinds{"online.list",  "online.sit",  "online.start",
                                                      "online.move",  "online.poll", "online.leave",
                                                      "online.attend"};
// An unknown key refuses the request, so a new member must be listed here as well as read in
// ParseComputer.
constexpr std::array<std::string_view, 9> ComputerKeys{
    "kind",     "rulesVersion", "pipelineVersion", "requestId", "roundId",
    "revision", "value",        "cards",           "level"};
constexpr std::array<std::string_view, 8> OnlineKeys{
    "kind", "requestId", "tableId", "seatToken", "roundId", "revision", "afterEvent", "action"};
constexpr std::array<std::string_view, 3> ActionKeys{"kind", "value", "cards"};

template <std::size_t N>
bool OneOf(const std::array<std::string_view, N>& names, std::string_view name) {
    for (const std::string_view known : names) {
        if (known == name) {
            return true;
        }
    }
    return false;
}

// Thrown by the checks and caught in Parse. It does not derive from std::exception, and that
// handler lets other exceptions through.
struct Invalid {
    std::string message;
};

std::string FieldMessage(std::string_view key) {
    return "请求字段" + std::string(key) + "无效。";
}

const Value& Field(const Value& object, std::string_view key) {
    const Value* found = Find(object, key);
    if (found == nullptr) {
        throw Invalid{FieldMessage(key)};
    }
    return *found;
}

// Both limits are themselves allowed. The key serves only to name the field in the message, so a
// bad count inside the array is reported as cards.
std::int64_t Number(const Value& value, std::string_view key, std::int64_t low, std::int64_t high) {
    if (value.type != Value::Type::Integer || value.integer < low || value.integer > high) {
        throw Invalid{FieldMessage(key)};
    }
    return value.integer;
}

std::int64_t Integer(const Value& object, std::string_view key, std::int64_t low,
                     std::int64_t high) {
    return Number(Field(object, key), key, low, high);
}

// The cast loses nothing while low and high fit 32 bits, which callers must see to.
std::int32_t Int32(const Value& object, std::string_view key, std::int64_t low, std::int64_t high) {
    return static_cast<std::int32_t>(Integer(object, key, low, high));
}

// An empty string passes, so an identifier may be blank but not left out.
std::string Identifier(const Value& object, std::string_view key) {
    const Value& value = Field(object, key);
    if (value.type != Value::Type::String ||
        (!value.text.empty() && !SecureToken::IsHex(value.text))) {
        throw Invalid{FieldMessage(key)};
    }
    return std::string(value.text);
}

// Reads fifteen counts by rank: 0 to 4 at indexes 0 to 12, and 0 or 1 at the last two, so a 2 at
// index 13 is refused. The total is not limited here, except that mustBeEmpty demands zero.
DoudizhuGame::Cards CardSet(const Value& object, std::string_view key, bool mustBeEmpty) {
    const Value& value = Field(object, key);
    if (value.type != Value::Type::Array || value.items.size() != 15) {
        throw Invalid{FieldMessage(key)};
    }
    DoudizhuGame::Cards cards{};
    for (std::size_t r = 0; r < 15; ++r) {
        cards[r] = static_cast<int>(Number(value.items[r], key, 0, r < 13 ? 4 : 1));
    }
    if (mustBeEmpty && DoudizhuGame::count(cards) != 0) {
        throw Invalid{FieldMessage(key)};
    }
    return cards;
}

template <std::size_t N>
void OnlyKeys(const Value& object, const std::array<std::string_view, N>& keys) {
    for (const Member& member : object.members) {
        if (!OneOf(keys, member.key)) {
            throw Invalid{"请求含有未知字段。"};
        }
    }
}

// The move value allowed for each kind: a bid 0 (no bid) to 3, a double 0 or 1,
// nothing for the others.
int MoveValue(const Value& object, const std::string& kind) {
    const std::int64_t high = kind == "bid" ? 3 : kind == "double" ? 1 : 0;
    // The member is required for the other kinds too, where 0 is the one value accepted: a play
    // with value 1 is refused.
    return static_cast<int>(Integer(object, "value", 0, high));
}

// The first failing check decides the message. The rules version is tested before the other
// fields, so a client with another edition is told to update rather than that some field is
// invalid.
void ParseComputer(const Value& object, CoinRequest& request) {
    OnlyKeys(object, ComputerKeys);
    const Value& rules = Field(object, "rulesVersion");
    if (rules.type != Value::Type::Integer || rules.integer != CoinRules::Edition) {
        throw Invalid{"规则版本不受支持，请更新游戏。"};
    }
    request.pipelineVersion = static_cast<int>(Integer(object, "pipelineVersion", 0, 2));
    request.roundId = Identifier(object, "roundId");
    request.revision = Int32(object, "revision", 0, std::numeric_limits<std::int32_t>::max());
    request.value = MoveValue(object, request.kind);
    // The cards array must be present for the remaining kinds as well, but there it has to be all
    // zeros.
    const bool carriesCards =
        request.kind == "bid" || request.kind == "double" || request.kind == "play";
    request.cards = CardSet(object, "cards", !carriesCards);
    // An absent level leaves request.level as constructed; one that is present must be a string, a
    // known name and part of a start request.
    if (const Value* level = Find(object, "level")) {
        const auto known = level->type == Value::Type::String && request.kind == "start"
                               ? ComputerLevels::FromName(level->text)
                               : std::nullopt;
        if (!known) {
            throw Invalid{"电脑水平无效，只能是普通（normal）或高手（expert）。"};
        }
        request.level = *known;
    }
}

void ParseOnline(const Value& object, CoinRequest& request) {
    OnlyKeys(object, OnlineKeys);
    request.tableId = Int32(object, "tableId", 0, 100);
    const Value& token = Field(object, "seatToken");
    if (token.type != Value::Type::String) {
        throw Invalid{FieldMessage("seatToken")};
    }
    request.seatToken = token.text;
    if (!request.seatToken.empty() && !SecureToken::IsHex(request.seatToken)) {
        throw Invalid{"座位凭证无效。"};
    }
    request.roundId = Identifier(object, "roundId");
    request.revision = Int32(object, "revision", 0, std::numeric_limits<std::int32_t>::max());
    request.afterEvent = Int32(object, "afterEvent", 0, std::numeric_limits<std::int32_t>::max());

    const bool move = request.kind == "online.move";
    const Value* action = Find(object, "action");
    // Works both ways: online.move without an action and another kind with one are refused, so
    // from here on move implies that action is not null.
    if ((action != nullptr) != move) {
        throw Invalid{FieldMessage("action")};
    }
    if (move) {
        if (action->type != Value::Type::Object) {
            throw Invalid{FieldMessage("action")};
        }
        OnlyKeys(*action, ActionKeys);
        const Value& kind = Field(*action, "kind");
        if (kind.type != Value::Type::String ||
            !OneOf(std::array<std::string_view, 4>{"bid", "double", "play", "pass"}, kind.text)) {
            throw Invalid{FieldMessage("action")};
        }
        OnlineAction parsed;
        parsed.kind = kind.text;
        parsed.value = MoveValue(*action, parsed.kind);
        // A pass still has to send its fifteen counts, all zero.
        parsed.cards = CardSet(*action, "cards", parsed.kind == "pass");
        request.action = parsed;
    }
    // The range check above lets 0 through for the online kinds in general; sitting down needs a
    // table from 1 to 100.
    if (request.kind == "online.sit" && request.tableId == 0) {
        throw Invalid{FieldMessage("tableId")};
    }
}

}  // namespace

// A Refusal carries as much as is known when it is made: the requestId once it has been read, and
// the online flag once the kind is recognised.
CoinRequest::Parsed CoinRequest::Parse(std::string_view text) {
    if (text.size() > MaxLength) {
        return Refusal{"", false, "请求过长。"};
    }
    // The tree, when the text needs one, must outlive the values read from it.
    Json tree;
    std::optional<Value> read = PlainObject(text).Read();
    if (!read) {
        // With no callback and exceptions turned off, bad text gives a discarded value instead of
        // a throw.
        tree = Json::parse(text, nullptr, false);
        if (tree.is_discarded() || !tree.is_object()) {
            return Refusal{"", false, "请求格式无效。"};
        }
        read = FromTree(tree);
    }
    const Value& object = *read;

    CoinRequest request;
    // A bad requestId is not refused yet, so that an unsupported kind is reported first; it stays
    // empty and is caught after the kind check.
    if (const Value* id = Find(object, "requestId");
        id != nullptr && id->type == Value::Type::String && SecureToken::IsHex(id->text)) {
        request.requestId = id->text;
    }
    if (const Value* kind = Find(object, "kind");
        kind != nullptr && kind->type == Value::Type::String) {
        request.kind = kind->text;
    }
    request.online = OneOf(OnlineKinds, request.kind);
    if (!request.online && !OneOf(ComputerKinds, request.kind)) {
        return Refusal{request.requestId, false, "不支持的请求类型。"};
    }
    if (request.requestId.empty()) {
        return Refusal{"", request.online, "请求标识无效。"};
    }
    try {
        if (request.online) {
            ParseOnline(object, request);
        } else {
            ParseComputer(object, request);
        }
    } catch (const Invalid& invalid) {
        return Refusal{request.requestId, request.online, invalid.message};
    }
    return request;
}

}  // namespace SorrelDesktop::Coin
