/*
 * Turns one online request into one reply text. Handle first catches up the due tables if the
 * store asks for it, then looks up the account's place and goes on to Sit, Seated or an unseated
 * answer. Sit and Seated work inside tables->At with one table held at a time: they check the
 * seat, act and build the reply before letting go. A seat taken or given up must also be reported
 * to Seating, or the index of places would disagree with the table.
 */
#include "coin/OnlineLobby.h"

#include <algorithm>

#include "coin/MemoryTables.h"
#include "coin/SecureToken.h"

namespace SorrelDesktop::Coin {

namespace {

const std::string StoreFailed = "金币数据保存失败，请稍后重试。";

bool Unseated(const CoinRequest& request) {
    return request.kind == "online.list" || request.kind == "online.poll";
}

}  // namespace

OnlineLobby::OnlineLobby(int tableCount, CoinAccounts& coinAccounts,
                         std::function<std::uint32_t()> seeds, const std::vector<int>& turnSeconds)
    : accounts(coinAccounts), dealSeed(std::move(seeds)) {
    std::vector<OnlineTable> fresh;
    // A tableCount of 0 still makes one table, and 500 makes 100. With turnSeconds {30, 15},
    // tables 1, 2 and 3 get 30, 15 and 30 seconds.
    for (int id = 1; id <= std::clamp(tableCount, 1, 100); ++id) {
        const int seconds =
            turnSeconds.empty()
                ? OnlineTable::DefaultTurnSeconds
                : turnSeconds[static_cast<std::size_t>(id - 1) % turnSeconds.size()];
        fresh.emplace_back(id, accounts, seconds);
    }
    tables = accounts.KeepTables(fresh);
    // Null means that the store does not keep tables; only then do the fresh ones move into
    // memory.
    if (!tables) {
        tables = std::make_unique<MemoryTables>(std::move(fresh));
    }
}

void OnlineLobby::Tick(double now) {
    try {
        tables->Due(now,
                    [now](OnlineTable& table, Seating& seating) { Advance(table, seating, now); });
    } catch (const CoinStoreError&) {
        // The store failed (a seat's release, or the database is away): the
        // same work is due again at the next tick.
    }
}

void OnlineLobby::Advance(OnlineTable& table, Seating& seating, double now) {
    // The table has already emptied these seats. This drops the accounts from the index of places,
    // so that their next request finds no seat.
    for (const std::string& released : table.Advance(now)) {
        seating.Freed(released);
    }
}

std::string OnlineLobby::Handle(const CoinRequest& request, const std::string& account,
                                const std::string& nickname, double now) {
    try {
        if (tables->DueOnEveryRequest()) {
            Tick(now);
        }
        // Comes before the lookup because Sit deals with an existing place itself.
        if (request.kind == "online.sit") {
            return Sit(request, account, nickname, now);
        }
        // Found without the table held, so the place may be outdated by the time Seated gets the
        // table; it is checked again there.
        if (const std::optional<OnlineTables::Place> place = tables->Find(account)) {
            return Seated(request, account, nickname, now, *place);
        }
        if (Unseated(request)) {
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
    // The index may name a seat that is now empty or another account's. Then the entry is dropped
    // and the player may sit; a seat still held refuses the request. This table is let go before
    // the requested one is taken, so Sit never holds two.
    if (const std::optional<OnlineTables::Place> place = tables->Find(account)) {
        std::string refused;
        tables->At(
            place->table,
            [&](OnlineTable& table, Seating& seating) {
                const OnlineTable::Seat& seat = table.SeatAt(place->seat);
                if (seat.occupied && seat.account == account) {
                    refused = "你已在第" + std::to_string(table.Id()) + "桌就座，请先离席。";
                } else {
                    refused.clear();
                    seating.Freed(account);
                }
            },
            true);
        if (!refused.empty()) {
            return Failure(request, account, nickname, refused, false);
        }
    }
    // Checked before the id goes to At, which expects 1 to Count().
    if (request.tableId < 1 || request.tableId > tables->Count()) {
        return Failure(request, account, nickname, "没有这张牌桌。", false);
    }
    std::string reply;
    tables->At(
        request.tableId,
        [&](OnlineTable& table, Seating& seating) {
            // May free the seat of a silent player, which this newcomer can then take.
            Advance(table, seating, now);
            const int seat = table.Sit(account, nickname, now);
            if (seat < 0) {
                reply = Failure(request, account, nickname, "这张牌桌已满。", false);
                return;
            }
            seating.Took(account, seat);
            reply = Reply(request, account, nickname, now, &table, seat);
        },
        true);
    return reply;
}

std::string OnlineLobby::Seated(const CoinRequest& request, const std::string& account,
                                const std::string& nickname, double now,
                                const OnlineTables::Place& place) {
    std::string reply;
    tables->At(
        place.table,
        [&](OnlineTable& table, Seating& seating) {
            // Runs before Take calls Heard, so a player silent for too long can lose the seat here
            // although this request has just arrived. The seat is therefore checked afterwards,
            // and by account, as someone else may have sat down there since the lookup.
            Advance(table, seating, now);
            const OnlineTable::Seat& seat = table.SeatAt(place.seat);
            if (!seat.occupied || seat.account != account) {
                seating.Freed(account);
                // A list or poll gets a normal reply without a seat. The table is passed as held
                // so that the listing shows what Advance changed.
                reply = Unseated(request)
                            ? Reply(request, account, nickname, now, nullptr, 0, &table)
                            : Failure(request, account, nickname, "你已不在牌桌上。", false);
                return;
            }
            reply = Take(request, account, nickname, now, table, seating, place.seat);
        },
        !Unseated(request));
    return reply;
}

std::string OnlineLobby::Take(const CoinRequest& request, const std::string& account,
                              const std::string& nickname, double now, OnlineTable& table,
                              Seating& seating, int seat) {
    table.Heard(seat, now);
    // Answered before the token is compared: the reply carries seatToken, and this is how a
    // returning client gets it back.
    if (request.kind == "online.list") {
        return Reply(request, account, nickname, now, &table, seat);
    }
    if (request.tableId != table.Id() ||
        !SecureToken::Equal(request.seatToken, table.SeatAt(seat).token)) {
        return Failure(request, account, nickname, "座位凭证无效。", false);
    }

    const std::string& kind = request.kind;
    std::string refused;
    if (kind == "online.attend") {
        table.Attend(seat, now);
        return Reply(request, account, nickname, now, &table, seat);
    }
    if (kind == "online.leave") {
        // Leave may settle a round and throw, so the place is dropped only after it succeeds. The
        // seat is empty by then, and the reply is built without one.
        table.Leave(seat, now);
        seating.Freed(account);
        return Reply(request, account, nickname, now, nullptr, 0, &table);
    }
    if (kind == "online.start") {
        if (table.Host() != seat) {
            refused = "只有房主可以开始游戏。";
        } else if (table.Playing()) {
            refused = "本局正在进行中。";
        } else if (table.Count() < 3) {
            refused = "三人坐齐后才能开始游戏。";
        } else {
            // Start can still refuse when a balance is too low; an empty text means the round
            // began. A seed is drawn only once the checks above have passed.
            refused = table.Start(now, dealSeed());
        }
    } else if (kind == "online.move") {
        if (!table.Playing() || !table.InRound(seat) || request.roundId != table.RoundId()) {
            refused = "这一局已经结束或不是当前牌局。";
        } else if (request.revision != table.Revision()) {
            // Each play raises the revision, so a move chosen on an older view is refused: a
            // client that saw 12 while a timeout took the table to 13 needs the new state first.
            refused = "牌局已更新，请稍后再试。";
        } else {
            refused = table.Move(seat, *request.action, now);
        }
    }
    // A poll matches no branch above, so refused is still empty and it gets the current view.
    return refused.empty() ? Reply(request, account, nickname, now, &table, seat)
                           : Failure(request, account, nickname, refused, false);
}

// The table must still be held, as its state is read here. Without one the reply names no seat or
// game, and its events are an empty list.
std::string OnlineLobby::Reply(const CoinRequest& request, const std::string& account,
                               const std::string& nickname, double now, const OnlineTable* table,
                               int seat, const OnlineTable* held) {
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
        // A player who took a seat after the deal gets the table and its events, but not that
        // round's game.
        if (table->InRound(seat)) {
            reply.roundId = table->RoundId();
            reply.game = table->State(seat, now);
        }
    }
    return CoinWire::Append(
        CoinWire::Receipt(reply),
        ",\"tables\":" + tables->Listing(held != nullptr ? held : table) + ",\"events\":" + events);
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
    // Handle also comes here after the store has failed, outside its own try block. A second
    // failure must not escape: the player still gets the message, with retry set.
    try {
        reply.coins = accounts.Balance(account);
    } catch (const CoinStoreError&) {
        reply.retry = true;
    }
    return CoinWire::Receipt(reply);
}

}  // namespace SorrelDesktop::Coin
