#include "coin/OnlineLobby.h"

#include <algorithm>

#include "coin/SecureToken.h"

namespace SorrelDesktop::Coin {

namespace {

const std::string StoreFailed = "金币数据保存失败，请稍后重试。";

}  // namespace

OnlineLobby::OnlineLobby(int tableCount, CoinAccounts& coinAccounts,
                         std::function<std::uint32_t()> seeds, const std::vector<int>& turnSeconds)
    : accounts(coinAccounts), dealSeed(std::move(seeds)) {
    for (int id = 1; id <= std::clamp(tableCount, 1, 100); ++id) {
        const int seconds =
            turnSeconds.empty()
                ? OnlineTable::DefaultTurnSeconds
                : turnSeconds[static_cast<std::size_t>(id - 1) % turnSeconds.size()];
        slots.push_back(std::make_unique<Slot>(id, accounts, seconds));
        Publish(*slots.back());
    }
}

void OnlineLobby::Tick(double now) {
    for (const auto& slot : slots) {
        std::unique_lock lock(slot->mutex, std::try_to_lock);
        if (lock) {
            Advance(*slot, now);
        }
    }
}

void OnlineLobby::Advance(Slot& slot, double now) {
    for (const std::string& released : slot.table.Advance(now)) {
        ForgetPlace(released, static_cast<std::size_t>(slot.table.Id() - 1));
    }
    Publish(slot);
}

void OnlineLobby::Publish(Slot& slot) {
    const std::int32_t revision = slot.table.Revision();
    std::lock_guard lock(slot.listedMutex);
    if (slot.listedRevision != revision) {
        slot.listed = slot.table.Listing();
        slot.listedRevision = revision;
    }
}

std::string OnlineLobby::Handle(const CoinRequest& request, const std::string& account,
                                const std::string& nickname, double now) {
    Tick(now);
    try {
        if (request.kind == "online.sit") {
            return Sit(request, account, nickname, now);
        }
        if (const std::optional<Place> place = FindPlace(account)) {
            return Seated(request, account, nickname, now, *place);
        }
        if (request.kind == "online.list" || request.kind == "online.poll") {
            // The seat is gone (left elsewhere, freed, or the service
            // restarted): the player learns it from an unseated reply.
            return Reply(request, account, nickname, now, nullptr, 0);
        }
        return Failure(request, account, nickname, "你已不在牌桌上。", false);
    } catch (const CoinStoreError&) {
        return Failure(request, account, nickname, StoreFailed, true);
    }
}

std::string OnlineLobby::Sit(const CoinRequest& request, const std::string& account,
                             const std::string& nickname, double now) {
    if (const std::optional<Place> place = FindPlace(account)) {
        Slot& slot = *slots[place->table];
        std::lock_guard lock(slot.mutex);
        const OnlineTable::Seat& seat = slot.table.SeatAt(place->seat);
        if (seat.occupied && seat.account == account) {
            return Failure(request, account, nickname,
                           "你已在第" + std::to_string(slot.table.Id()) + "桌就座，请先离席。",
                           false);
        }
        ForgetPlace(account, place->table);
    }
    if (request.tableId < 1 || request.tableId > static_cast<int>(slots.size())) {
        return Failure(request, account, nickname, "没有这张牌桌。", false);
    }
    const auto index = static_cast<std::size_t>(request.tableId - 1);
    Slot& slot = *slots[index];
    std::lock_guard lock(slot.mutex);
    Advance(slot, now);
    const int seat = slot.table.Sit(account, nickname, now);
    if (seat < 0) {
        return Failure(request, account, nickname, "这张牌桌已满。", false);
    }
    SetPlace(account, Place{index, seat});
    Publish(slot);
    return Reply(request, account, nickname, now, &slot.table, seat);
}

std::string OnlineLobby::Seated(const CoinRequest& request, const std::string& account,
                                const std::string& nickname, double now, const Place& place) {
    Slot& slot = *slots[place.table];
    std::lock_guard lock(slot.mutex);
    Advance(slot, now);
    OnlineTable& table = slot.table;
    const OnlineTable::Seat& seat = table.SeatAt(place.seat);
    if (!seat.occupied || seat.account != account) {
        ForgetPlace(account, place.table);
        return request.kind == "online.list" || request.kind == "online.poll"
                   ? Reply(request, account, nickname, now, nullptr, 0)
                   : Failure(request, account, nickname, "你已不在牌桌上。", false);
    }
    table.Heard(place.seat, now);
    if (request.kind == "online.list") {
        return Reply(request, account, nickname, now, &table, place.seat);
    }
    if (request.tableId != table.Id() || !SecureToken::Equal(request.seatToken, seat.token)) {
        return Failure(request, account, nickname, "座位凭证无效。", false);
    }

    const std::string& kind = request.kind;
    std::string refused;
    if (kind == "online.attend") {
        table.Attend(place.seat, now);
        Publish(slot);
        return Reply(request, account, nickname, now, &table, place.seat);
    }
    if (kind == "online.leave") {
        table.Leave(place.seat, now);
        ForgetPlace(account, place.table);
        Publish(slot);
        return Reply(request, account, nickname, now, nullptr, 0);
    }
    if (kind == "online.start") {
        if (table.Host() != place.seat) {
            refused = "只有房主可以开始游戏。";
        } else if (table.Playing()) {
            refused = "本局正在进行中。";
        } else if (table.Count() < 3) {
            refused = "三人坐齐后才能开始游戏。";
        } else {
            refused = table.Start(now, dealSeed());
        }
    } else if (kind == "online.move") {
        if (!table.Playing() || !table.InRound(place.seat) || request.roundId != table.RoundId()) {
            refused = "这一局已经结束或不是当前牌局。";
        } else if (request.revision != table.Revision()) {
            refused = "牌局已更新，请稍后再试。";
        } else {
            refused = table.Move(place.seat, *request.action, now);
        }
    }
    Publish(slot);
    return refused.empty() ? Reply(request, account, nickname, now, &table, place.seat)
                           : Failure(request, account, nickname, refused, false);
}

std::string OnlineLobby::Reply(const CoinRequest& request, const std::string& account,
                               const std::string& nickname, double now, const OnlineTable* table,
                               int seat) {
    WireReceipt reply;
    reply.ok = true;
    reply.online = true;
    reply.requestId = request.requestId;
    reply.nickname = nickname;
    reply.coins = accounts.Balance(account);
    std::string events = "[]";

    if (table != nullptr) {
        reply.host = table->Host() == seat;
        reply.seatToken = table->SeatAt(seat).token;
        reply.revision = table->Revision();
        reply.tableId = table->Id();
        reply.seat = seat;
        reply.autoPlay = table->SeatAt(seat).autoPlay;
        reply.eventSeq = table->EventSeq();
        events = table->Events(seat, request.afterEvent);
        if (table->InRound(seat)) {
            reply.roundId = table->RoundId();
            reply.game = table->State(seat, now);
        }
    }
    return CoinWire::Append(CoinWire::Receipt(reply),
                            ",\"tables\":" + Listing() + ",\"events\":" + events);
}

std::string OnlineLobby::Listing() {
    // Revisions only grow, so their sum changes whenever any table does.
    std::int64_t key = 0;
    for (const auto& slot : slots) {
        std::lock_guard lock(slot->listedMutex);
        key += slot->listedRevision;
    }
    std::lock_guard lock(listingMutex);
    if (key != listedKey) {
        listing = "[";
        for (const auto& slot : slots) {
            std::lock_guard listed(slot->listedMutex);
            listing += (listing.size() > 1 ? "," : "") + slot->listed;
        }
        listing += "]";
        listedKey = key;
    }
    return listing;
}

std::optional<OnlineLobby::Place> OnlineLobby::FindPlace(const std::string& account) {
    std::lock_guard lock(placesMutex);
    const auto found = places.find(account);
    if (found == places.end()) {
        return std::nullopt;
    }
    return found->second;
}

void OnlineLobby::SetPlace(const std::string& account, Place place) {
    std::lock_guard lock(placesMutex);
    places[account] = place;
}

void OnlineLobby::ForgetPlace(const std::string& account, std::size_t table) {
    std::lock_guard lock(placesMutex);
    if (const auto found = places.find(account);
        found != places.end() && found->second.table == table) {
        places.erase(found);
    }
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
    return CoinWire::Receipt(reply);
}

}  // namespace SorrelDesktop::Coin
