#include "coin/CoinRequest.h"

#include <array>
#include <limits>
#include <set>

#include <nlohmann/json.hpp>

#include "coin/CoinRules.h"
#include "coin/SecureToken.h"

namespace SorrelDesktop::Coin {

namespace {

using Json = nlohmann::json;

constexpr std::array<std::string_view, 7> ComputerKinds{"start", "bid",      "double", "play",
                                                        "pass",  "computer", "sync"};
constexpr std::array<std::string_view, 7> OnlineKinds{"online.list",  "online.sit",  "online.start",
                                                      "online.move",  "online.poll", "online.leave",
                                                      "online.attend"};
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

struct Invalid {
    std::string message;
};

std::string FieldMessage(std::string_view key) {
    return "请求字段" + std::string(key) + "无效。";
}

const Json& Field(const Json& object, std::string_view key) {
    const auto found = object.find(key);
    if (found == object.end()) {
        throw Invalid{FieldMessage(key)};
    }
    return *found;
}

std::int64_t Number(const Json& value, std::string_view key, std::int64_t low, std::int64_t high) {
    std::int64_t number = 0;
    if (value.is_number_unsigned()) {
        const auto u = value.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            throw Invalid{FieldMessage(key)};
        }
        number = static_cast<std::int64_t>(u);
    } else if (value.is_number_integer()) {
        number = value.get<std::int64_t>();
    } else {
        throw Invalid{FieldMessage(key)};
    }
    if (number < low || number > high) {
        throw Invalid{FieldMessage(key)};
    }
    return number;
}

std::int64_t Integer(const Json& object, std::string_view key, std::int64_t low,
                     std::int64_t high) {
    return Number(Field(object, key), key, low, high);
}

std::int32_t Int32(const Json& object, std::string_view key, std::int64_t low, std::int64_t high) {
    return static_cast<std::int32_t>(Integer(object, key, low, high));
}

std::string Identifier(const Json& object, std::string_view key) {
    const Json& value = Field(object, key);
    if (!value.is_string()) {
        throw Invalid{FieldMessage(key)};
    }
    const auto& text = value.get_ref<const std::string&>();
    if (!text.empty() && !SecureToken::IsHex(text)) {
        throw Invalid{FieldMessage(key)};
    }
    return text;
}

DoudizhuGame::Cards CardSet(const Json& object, std::string_view key, bool mustBeEmpty) {
    const Json& value = Field(object, key);
    if (!value.is_array() || value.size() != 15) {
        throw Invalid{FieldMessage(key)};
    }
    DoudizhuGame::Cards cards{};
    for (std::size_t r = 0; r < 15; ++r) {
        cards[r] = static_cast<int>(Number(value[r], key, 0, r < 13 ? 4 : 1));
    }
    if (mustBeEmpty && DoudizhuGame::count(cards) != 0) {
        throw Invalid{FieldMessage(key)};
    }
    return cards;
}

template <std::size_t N>
void OnlyKeys(const Json& object, const std::array<std::string_view, N>& keys) {
    for (const auto& item : object.items()) {
        if (!OneOf(keys, item.key())) {
            throw Invalid{"请求含有未知字段。"};
        }
    }
}

// The move value allowed for each kind: a bid 0 (no bid) to 3, a double 0 or 1,
// nothing for the others.
int MoveValue(const Json& object, const std::string& kind) {
    const std::int64_t high = kind == "bid" ? 3 : kind == "double" ? 1 : 0;
    return static_cast<int>(Integer(object, "value", 0, high));
}

void ParseComputer(const Json& object, CoinRequest& request) {
    OnlyKeys(object, ComputerKeys);
    const Json& rules = Field(object, "rulesVersion");
    if (!rules.is_number_integer() || rules.get<std::int64_t>() != CoinRules::Edition) {
        throw Invalid{"规则版本不受支持，请更新游戏。"};
    }
    request.pipelineVersion = static_cast<int>(Integer(object, "pipelineVersion", 0, 2));
    request.roundId = Identifier(object, "roundId");
    request.revision = Int32(object, "revision", 0, std::numeric_limits<std::int32_t>::max());
    request.value = MoveValue(object, request.kind);
    const bool carriesCards =
        request.kind == "bid" || request.kind == "double" || request.kind == "play";
    request.cards = CardSet(object, "cards", !carriesCards);
    if (const auto level = object.find("level"); level != object.end()) {
        const auto known = level->is_string() && request.kind == "start"
                               ? ComputerLevels::FromName(level->get_ref<const std::string&>())
                               : std::nullopt;
        if (!known) {
            throw Invalid{"电脑水平无效，只能是普通（normal）或高手（expert）。"};
        }
        request.level = *known;
    }
}

void ParseOnline(const Json& object, CoinRequest& request) {
    OnlyKeys(object, OnlineKeys);
    request.tableId = Int32(object, "tableId", 0, 100);
    const Json& token = Field(object, "seatToken");
    if (!token.is_string()) {
        throw Invalid{FieldMessage("seatToken")};
    }
    request.seatToken = token.get<std::string>();
    if (!request.seatToken.empty() && !SecureToken::IsHex(request.seatToken)) {
        throw Invalid{"座位凭证无效。"};
    }
    request.roundId = Identifier(object, "roundId");
    request.revision = Int32(object, "revision", 0, std::numeric_limits<std::int32_t>::max());
    request.afterEvent = Int32(object, "afterEvent", 0, std::numeric_limits<std::int32_t>::max());

    const bool move = request.kind == "online.move";
    if (object.contains("action") != move) {
        throw Invalid{FieldMessage("action")};
    }
    if (move) {
        const Json& action = object.at("action");
        if (!action.is_object()) {
            throw Invalid{FieldMessage("action")};
        }
        OnlyKeys(action, ActionKeys);
        const Json& kind = Field(action, "kind");
        if (!kind.is_string() ||
            !OneOf(std::array<std::string_view, 4>{"bid", "double", "play", "pass"},
                   kind.get_ref<const std::string&>())) {
            throw Invalid{FieldMessage("action")};
        }
        OnlineAction parsed;
        parsed.kind = kind.get<std::string>();
        parsed.value = MoveValue(action, parsed.kind);
        parsed.cards = CardSet(action, "cards", parsed.kind == "pass");
        request.action = parsed;
    }
    if (request.kind == "online.sit" && request.tableId == 0) {
        throw Invalid{FieldMessage("tableId")};
    }
}

}  // namespace

CoinRequest::Parsed CoinRequest::Parse(std::string_view text) {
    if (text.size() > MaxLength) {
        return Refusal{"", false, "请求过长。"};
    }
    const Json object = Json::parse(text, nullptr, false);
    if (object.is_discarded() || !object.is_object()) {
        return Refusal{"", false, "请求格式无效。"};
    }

    CoinRequest request;
    const auto id = object.find("requestId");
    if (id != object.end() && id->is_string() &&
        SecureToken::IsHex(id->get_ref<const std::string&>())) {
        request.requestId = id->get<std::string>();
    }
    const auto kind = object.find("kind");
    if (kind != object.end() && kind->is_string()) {
        request.kind = kind->get<std::string>();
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
