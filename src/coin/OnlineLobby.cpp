#include "coin/OnlineLobby.h"

#include <algorithm>

#include "coin/SecureToken.h"

namespace SorrelDesktop::Coin {

namespace {

const std::string StoreFailed = "金币数据保存失败，请稍后重试。";

}  // namespace

OnlineLobby::OnlineLobby(int tableCount, CoinAccounts& coinAccounts,
                         std::function<std::uint32_t()> seeds)
    : accounts(coinAccounts), dealSeed(std::move(seeds)) {
    for (int id = 1; id <= std::clamp(tableCount, 1, 100); ++id) {
        tables.push_back(std::make_unique<OnlineTable>(id, accounts));
    }
}

void OnlineLobby::Tick(double now) {
    for (const auto& table : tables) {
        table->Advance(now);
    }
}

std::string OnlineLobby::CheckSeat(const CoinRequest& request, const std::string& account) const {
    const auto place = places.find(account);
    if (place == places.end()) {
        return "你已不在牌桌上。";
    }
    const OnlineTable& table = *tables[place->second.table];
    if (request.tableId != table.Id() ||
        !SecureToken::Equal(request.seatToken, table.SeatAt(place->second.seat).token)) {
        return "座位凭证无效。";
    }
    return "";
}

std::string OnlineLobby::Handle(const CoinRequest& request, const std::string& account,
                                const std::string& nickname, double now) {
    Tick(now);
    const std::string& kind = request.kind;
    try {
        if (kind == "online.list") {
            return Reply(request, account, nickname, now);
        }
        if (kind == "online.sit") {
            if (const auto place = places.find(account); place != places.end()) {
                return Failure(request, account, nickname,
                               "你已在第" + std::to_string(tables[place->second.table]->Id()) +
                                   "桌就座，请先离席。",
                               false);
            }
            if (request.tableId < 1 || request.tableId > static_cast<int>(tables.size())) {
                return Failure(request, account, nickname, "没有这张牌桌。", false);
            }
            const auto index = static_cast<std::size_t>(request.tableId - 1);
            const int seat = tables[index]->Sit(account, nickname);
            if (seat < 0) {
                return Failure(request, account, nickname, "这张牌桌已满。", false);
            }
            places[account] = Place{index, seat};
            return Reply(request, account, nickname, now);
        }
        if (kind == "online.poll" && places.find(account) == places.end()) {
            // The seat is gone (left elsewhere, or the service restarted): the
            // player learns it from an unseated reply.
            return Reply(request, account, nickname, now);
        }

        if (const std::string refused = CheckSeat(request, account); !refused.empty()) {
            return Failure(request, account, nickname, refused, false);
        }
        const Place place = places.at(account);
        OnlineTable& table = *tables[place.table];

        if (kind == "online.poll") {
            return Reply(request, account, nickname, now);
        }
        if (kind == "online.leave") {
            table.Leave(place.seat);
            places.erase(account);
            return Reply(request, account, nickname, now);
        }
        if (kind == "online.start") {
            std::string refused;
            if (table.Host() != place.seat) {
                refused = "只有房主可以开始游戏。";
            } else if (table.Playing()) {
                refused = "本局正在进行中。";
            } else if (table.Count() < 3) {
                refused = "三人坐齐后才能开始游戏。";
            } else {
                refused = table.Start(now, dealSeed());
            }
            return refused.empty() ? Reply(request, account, nickname, now)
                                   : Failure(request, account, nickname, refused, false);
        }
        // online.move
        std::string refused;
        if (!table.Playing() || !table.InRound(place.seat) || request.roundId != table.RoundId()) {
            refused = "这一局已经结束或不是当前牌局。";
        } else if (request.revision != table.Revision()) {
            refused = "牌局已更新，请稍后再试。";
        } else {
            refused = table.Move(place.seat, *request.action, now);
        }
        return refused.empty() ? Reply(request, account, nickname, now)
                               : Failure(request, account, nickname, refused, false);
    } catch (const CoinStoreError&) {
        return Failure(request, account, nickname, StoreFailed, true);
    }
}

std::string OnlineLobby::Reply(const CoinRequest& request, const std::string& account,
                               const std::string& nickname, double now) {
    WireReceipt reply;
    reply.ok = true;
    reply.online = true;
    reply.requestId = request.requestId;
    reply.nickname = nickname;
    reply.coins = accounts.Balance(account);
    Json events = Json::array();

    if (const auto place = places.find(account); place != places.end()) {
        const OnlineTable& table = *tables[place->second.table];
        const int seat = place->second.seat;
        reply.host = table.Host() == seat;
        reply.seatToken = table.SeatAt(seat).token;
        reply.revision = table.Revision();
        reply.tableId = table.Id();
        reply.seat = seat;
        reply.eventSeq = table.EventSeq();
        events = table.Events(seat, request.afterEvent);
        if (table.InRound(seat)) {
            reply.roundId = table.RoundId();
            reply.game = table.State(seat, now);
        }
    }
    return CoinWire::Append(CoinWire::Text(CoinWire::Receipt(reply)),
                            ",\"tables\":" + Listing() + ",\"events\":" + CoinWire::Text(events));
}

const std::string& OnlineLobby::Listing() {
    // Revisions only grow, so their sum changes whenever any table does.
    std::int64_t key = 0;
    for (const auto& table : tables) {
        key += table->Revision();
    }
    if (key != listedKey) {
        listing = "[";
        for (const auto& table : tables) {
            listing += (listing.size() > 1 ? "," : "") + table->Listing();
        }
        listing += "]";
        listedKey = key;
    }
    return listing;
}

std::string OnlineLobby::Failure(const CoinRequest& request, const std::string& account,
                                 const std::string& nickname, const std::string& message,
                                 bool retry) {
    WireReceipt reply;
    reply.online = true;
    reply.retry = retry;
    reply.requestId = request.requestId;
    reply.message = message;
    reply.nickname = nickname;
    try {
        reply.coins = accounts.Balance(account);
    } catch (const CoinStoreError&) {
        reply.retry = true;
    }
    return CoinWire::Text(CoinWire::Receipt(reply));
}

}  // namespace SorrelDesktop::Coin
