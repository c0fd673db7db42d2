#include "coin/CoinWire.h"

#include "coin/CoinRules.h"

namespace SorrelDesktop::Coin {

namespace {

constexpr std::string_view FreshMark = "\"replayed\":false";
constexpr std::string_view ReplayMark = "\"replayed\":true";

template <typename T>
Json Turned(const std::array<T, 3>& values, int viewer) {
    Json out = Json::array();
    for (int i = 0; i < 3; ++i) {
        out.push_back(values[static_cast<std::size_t>((viewer + i) % 3)]);
    }
    return out;
}

}  // namespace

int CoinWire::Relative(int seat, int viewer) {
    return seat < 0 || seat > 2 ? -1 : (seat - viewer + 3) % 3;
}

Json CoinWire::Cards(const DoudizhuGame::Cards& cards) {
    Json out = Json::array();
    for (const int n : cards) {
        out.push_back(n);
    }
    return out;
}

Json CoinWire::Move(const DoudizhuGame::Move& move) {
    Json out = Json::object();
    out["type"] = move.type;
    out["high"] = move.high;
    out["span"] = move.span;
    out["size"] = move.size;
    out["cards"] = Cards(move.cards);
    return out;
}

Json CoinWire::State(const DoudizhuGame& game, const StateView& view) {
    const int viewer = view.viewer;
    const auto seat = [viewer](int s) { return Relative(s, viewer); };
    const auto hand = [&](int relative) {
        if (view.hideOthers && relative != 0) {
            return Cards({});
        }
        return Cards(game.hands[static_cast<std::size_t>((viewer + relative) % 3)]);
    };
    std::array<int, 3> remaining{};
    for (std::size_t s = 0; s < 3; ++s) {
        remaining[s] = DoudizhuGame::count(game.hands[s]);
    }

    Json out = Json::object();
    out["previewUntilMs"] = view.preview ? view.previewUntilMs : 0;
    out["previewRemainingMs"] = view.preview ? view.previewRemainingMs : 0;
    out["phase"] = view.preview ? DoudizhuGame::PREVIEW : game.phase;
    out["turn"] = seat(game.turn);
    out["landlord"] = seat(game.landlord);
    out["bidder"] = seat(game.bidder);
    out["highBid"] = game.highBid;
    out["bidCount"] = game.bidCount;
    out["passCount"] = game.passCount;
    out["winner"] = seat(game.winner);
    out["doubleCount"] = game.doubleCount;
    out["bombCount"] = game.bombCount;
    out["rocketCount"] = game.rocketCount;
    out["dealNumber"] = game.dealNumber;
    out["targetPlayer"] = game.target ? seat(game.targetPlayer) : -1;
    out["lastPlayer"] = game.lastPlay ? seat(game.lastPlayer) : -1;
    out["spring"] = game.spring;
    out["rulesVersion"] = CoinRules::Edition;
    out["baseScore"] = CoinRules::BaseStake;
    out["remaining"] = Turned(remaining, viewer);
    out["players"] = view.players ? Turned(*view.players, viewer) : Json::array();
    out["voices"] = Json::array();
    out["hand0"] = hand(0);
    out["hand1"] = hand(1);
    out["hand2"] = hand(2);
    // The bottom stays hidden until the bidding has given it to the landlord.
    out["bottom"] = game.landlord >= 0 ? Cards(game.bottom) : Cards({});
    out["discarded"] = Cards(game.discarded);
    out["doubleChoices"] = Turned(game.doubleChoices, viewer);
    out["playCounts"] = Turned(game.playCounts, viewer);
    out["deltas"] = Turned(view.deltas, viewer);
    if (game.target) {
        out["target"] = Move(*game.target);
    }
    if (game.lastPlay) {
        out["lastPlay"] = Move(*game.lastPlay);
    }
    return out;
}

Json CoinWire::Event(const RoundEvent& event, int viewer) {
    Json out = Json::object();
    out["kind"] = event.kind;
    out["player"] = Relative(event.player, viewer);
    out["value"] = event.value;
    out["remaining"] = event.remaining;
    out["cards"] = Cards(event.cards);
    if (event.move) {
        out["move"] = Move(*event.move);
    }
    out["feedbackVersion"] = 1;
    out["landlord"] = Relative(event.landlord, viewer);
    out["winner"] = Relative(event.winner, viewer);
    out["multiplierIncreased"] = event.multiplierIncreased;
    out["landlordChosen"] = event.landlordChosen;
    out["finished"] = event.finished;
    out["spring"] = event.spring;
    out["redeal"] = event.redeal;
    return out;
}

// The table ends a failure's sentence itself ("。" or "。确认重试或返回。"), so the
// message goes without its own full stop.
std::string CoinWire::Message(const std::string& sentence) {
    static const std::string stop = "。";
    return sentence.ends_with(stop) ? sentence.substr(0, sentence.size() - stop.size()) : sentence;
}

Json CoinWire::Receipt(const WireReceipt& r) {
    Json out = Json::object();
    out["ok"] = r.ok;
    out["retry"] = r.retry;
    out["online"] = r.online;
    out["host"] = r.host;
    out["replayed"] = false;
    out["requestId"] = r.requestId;
    out["message"] = Message(r.message);
    out["nickname"] = r.nickname;
    out["roundId"] = r.roundId;
    out["seatToken"] = r.seatToken;
    out["coins"] = r.coins;
    out["revision"] = r.revision;
    out["tableId"] = r.tableId;
    out["seat"] = r.seat;
    out["eventSeq"] = r.eventSeq;
    out["pipelineVersion"] = r.pipelineVersion;
    if (r.game) {
        out["game"] = *r.game;
    }
    if (r.event) {
        out["event"] = *r.event;
    }
    if (r.computerSteps) {
        out["computerSteps"] = *r.computerSteps;
    }
    return out;
}

std::string CoinWire::Text(const Json& reply) {
    return reply.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string CoinWire::Append(std::string reply, std::string_view members) {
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
