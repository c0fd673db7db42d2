/*
 * Plays rounds for three seats on times passed in by the caller, with no timer of its own. Players
 * act through Move and Leave; Advance acts for them once a deadline has passed, and moves and
 * timeouts both end in Act. A round is changed on a copy that replaces it only after the store
 * calls succeed, so a store error leaves the round as it was. Changes raise revision, on which the
 * cached listing and the check for outdated moves depend. Calls must not overlap, as nothing here
 * locks.
 */
#include "coin/OnlineTable.h"

#include <algorithm>
#include <cmath>

#include "coin/CoinRules.h"
#include "coin/JsonText.h"
#include "coin/SecureToken.h"

namespace SorrelDesktop::Coin {

OnlineTable::Round::Round(std::string roundId, std::uint32_t dealSeed)
    : id(std::move(roundId)), seed(dealSeed), game(dealSeed) {
    game.rulesVersion = CoinRules::Edition;
    game.baseScore = CoinRules::BaseStake;
}

OnlineTable::OnlineTable(int tableId, CoinAccounts& coinAccounts, int seconds)
    : id(tableId), turnSeconds(seconds), accounts(coinAccounts) {}

int OnlineTable::Count() const {
    return static_cast<int>(
        std::count_if(seats.begin(), seats.end(), [](const Seat& s) { return s.occupied; }));
}

// A finished round stays in place with phase END, so its players can still be shown the result.
bool OnlineTable::Running() const {
    return round && round->game.phase != DoudizhuGame::END;
}

bool OnlineTable::Playing() const {
    return Running();
}

const std::string& OnlineTable::RoundId() const {
    static const std::string none;
    return round ? round->id : none;
}

// A token is drawn at each sitting, so someone who sits down after the deal does not match the
// round's token, even in the same seat under the same account.
bool OnlineTable::InRound(int seat) const {
    const Seat& s = SeatAt(seat);
    return round && s.occupied && round->tokens[static_cast<std::size_t>(seat)] == s.token;
}

std::string OnlineTable::DisplayName(const std::string& nickname) {
    return nickname.empty() ? "玩家" : nickname;
}

void OnlineTable::Heard(int seat, double now) {
    Seat& heard = seats[static_cast<std::size_t>(seat)];
    // Act passes a missed deadline, which may lie before the last request; the time must not go
    // back.
    heard.heardAt = std::max(heard.heardAt, now);
}

void OnlineTable::Attend(int seat, double now) {
    Seat& back = seats[static_cast<std::size_t>(seat)];
    back.timeouts = 0;
    if (!back.autoPlay) {
        return;
    }
    back.autoPlay = false;
    // The running turn had the auto-play deadline; the returning player gets a full turn from now.
    if (Running() && !round->preview && round->game.turn == seat) {
        round->deadline = now + turnSeconds;
    }
    // A call that finds auto-play off has returned above, so it does not make the moves of others
    // outdated.
    ++revision;
}

// Reads the seat whose turn it is, so the round's turn and that seat's autoPlay must be up to date
// before the call.
double OnlineTable::TurnDeadline(double from) const {
    const Seat& acting = SeatAt(round->game.turn);
    return from + (acting.autoPlay ? AutoPlaySeconds : turnSeconds);
}

int OnlineTable::Sit(const std::string& account, const std::string& nickname, double now) {
    for (int s = 0; s < 3; ++s) {
        Seat& seat = seats[static_cast<std::size_t>(s)];
        if (seat.occupied) {
            continue;
        }
        // nextSeq is the number that the "sat" event below will get. If it is 8, Events shows this
        // player event 8 and later, and nothing from before the sitting.
        seat = Seat{true, account, nickname, SecureToken::NewHex(), nextSeq, now};
        if (host < 0) {
            host = s;
        }
        Record(Event{0, s, "sat", DisplayName(nickname), "", "", false, std::nullopt});
        ++revision;
        return s;
    }
    return -1;
}

// Expects all three seats to be taken. Returns the refusal, or an empty text once the round has
// begun. BeginRound comes after all balances are checked and before the table changes, so neither
// a low balance nor a store error leaves half a round behind.
std::string OnlineTable::Start(double now, std::uint32_t seed) {
    Round next(SecureToken::NewOrderedHex(), seed);
    for (std::size_t s = 0; s < 3; ++s) {
        const std::int64_t balance = accounts.Balance(seats[s].account);
        if (balance < CoinRules::MinimumToStart) {
            return DisplayName(seats[s].nickname) + "的金币不足10，不能开局。";
        }
        // Copied into the round because a seat can be emptied or taken by another while the result
        // is still shown.
        next.accounts[s] = seats[s].account;
        next.tokens[s] = seats[s].token;
        next.names[s] = DisplayName(seats[s].nickname);
        next.carried[s] = CoinRules::Carry(balance);
    }
    accounts.BeginRound(next.id, "online");
    next.game.start();
    Deal(next, now);
    round = std::move(next);
    ++revision;
    return "";
}

// Serves the first deal and a redeal. No turn runs during the preview; Advance sets the first
// deadline when it ends.
void OnlineTable::Deal(Round& next, double at) {
    next.preview = true;
    next.previewUntil = at + PreviewSeconds;
    next.deadline = Never;
}

std::string OnlineTable::Move(int seat, const OnlineAction& action, double now) {
    if (!Running()) {
        return "本局已结束。";
    }
    if (round->preview) {
        return "看牌时间未结束，请稍候。";
    }
    if (round->game.turn != seat) {
        return "还没轮到你。";
    }
    return Act(seat, action, now);
}

// Plays the given action, or without one a move chosen for the seat, which cannot be refused. The
// next turn is timed from `at`, which for a timeout is the missed deadline, not the present.
std::string OnlineTable::Act(int seat, const std::optional<OnlineAction>& action, double at) {
    // Apply may refuse, and Settle may throw after the game has changed; in both cases the table
    // keeps its old round.
    Round next = *round;
    Seat& actor = seats[static_cast<std::size_t>(seat)];
    const bool autoPlaying = !action && actor.autoPlay;
    RoundEvent taken;
    if (action) {
        auto result =
            RoundAction::Apply(next.game, action->kind, seat, action->value, action->cards);
        if (const auto* refusal = std::get_if<std::string>(&result)) {
            return *refusal;
        }
        taken = std::get<RoundEvent>(std::move(result));
    } else {
        // A seat on auto-play gets the computer's choice; a player who merely ran out of time gets
        // the automatic one.
        taken = autoPlaying ? RoundAction::Computer(next.game) : RoundAction::Automatic(next.game);
    }
    next.moves.push_back(Taken{taken.kind, seat, taken.value, taken.cards});
    const bool finished = taken.finished;
    if (finished) {
        next.deadline = Never;
        Settle(next, next.game.winner == next.game.landlord);
        // Silence during the round does not count.
        for (int s = 0; s < 3; ++s) {
            Heard(s, at);
        }
    } else if (taken.redeal) {
        Deal(next, at);
    }
    const std::string name = next.names[static_cast<std::size_t>(seat)];
    round = std::move(next);
    // The first missed turn is only counted; a second with no move in between turns on auto-play.
    // Turns played on auto-play are not counted, and one move by the player clears both.
    if (action) {
        actor.timeouts = 0;
        actor.autoPlay = false;
    } else if (!autoPlaying && ++actor.timeouts >= 2) {
        actor.autoPlay = true;
    }
    // Comes after the round and autoPlay are updated, since both decide the time. A finish or a
    // redeal has already set its own deadline.
    if (!finished && !taken.redeal) {
        round->deadline = TurnDeadline(at);
    }
    // This moves `taken` away, so nothing below may read it; `finished` was copied beforehand.
    Record(Event{0, seat, "action", name, "", round->id, !action, std::move(taken)});
    if (finished) {
        Record(Event{0, round->game.winner, "finished", "", EndReason(round->game), round->id,
                     false, std::nullopt});
    }
    ++revision;
    return "";
}

void OnlineTable::Settle(Round& finished, bool landlordWon) {
    std::array<std::int64_t, 3> carried{};
    for (std::size_t s = 0; s < 3; ++s) {
        // A player can hold fewer coins now than at the deal: with 500 carried and 300 left, 300
        // counts.
        carried[s] = std::min(finished.carried[s], accounts.Balance(finished.accounts[s]));
    }
    finished.deltas = CoinRules::Settle(finished.game, landlordWon, carried);
    std::vector<CoinStore::Entry> entries;
    for (std::size_t s = 0; s < 3; ++s) {
        entries.push_back(CoinStore::Entry{finished.accounts[s], finished.deltas[s]});
    }
    if (!accounts.Settle(finished.id, entries, std::nullopt)) {
        // The store no longer counts this round as running: no coins move.
        finished.deltas = {};
    }
}

void OnlineTable::Leave(int seat, double now) {
    const std::string name = DisplayName(SeatAt(seat).nickname);
    if (Running()) {
        Round next = *round;
        next.preview = false;
        next.deadline = Never;
        DoudizhuGame& game = next.game;
        std::string reason;
        game.phase = DoudizhuGame::END;
        // Once there is a landlord, leaving loses the round for the leaver's side. If the landlord
        // in seat 2 leaves, the winner is seat (2 + 1) % 3 = 0, standing for both farmers; if a
        // farmer leaves, the landlord wins.
        if (game.landlord >= 0) {
            const bool landlordLeft = seat == game.landlord;
            game.winner = landlordLeft ? (game.landlord + 1) % 3 : game.landlord;
            Settle(next, !landlordLeft);
            reason = name + "离席，按认输结算";
        } else {
            // Without a landlord there are no sides to settle, so the round is abandoned, no coins
            // move and winner −1 means nobody.
            accounts.AbandonRound(next.id);
            game.winner = -1;
            reason = name + "离席，本局结束";
        }
        next.leftWinner = game.winner;
        round = std::move(next);
        Record(Event{0, seat, "finished", name, reason, round->id, false, std::nullopt});
        // The others may have been quiet during the round; without this the next Advance could
        // free their seats at once.
        for (int s = 0; s < 3; ++s) {
            Heard(s, now);
        }
    }
    seats[static_cast<std::size_t>(seat)] = Seat{};
    Record(Event{0, seat, "left", name, "", "", false, std::nullopt});
    if (host == seat) {
        host = -1;
        // The host's role passes to the next taken seat: after seat 1 come 2 and 0. With nobody
        // left host stays −1, and the next player to sit gets it.
        for (int step = 1; step < 3; ++step) {
            const int next = (seat + step) % 3;
            if (SeatAt(next).occupied) {
                host = next;
                Record(Event{0, next, "host", DisplayName(SeatAt(next).nickname), "", "", false,
                             std::nullopt});
                break;
            }
        }
    }
    ++revision;
}

// Replays what fell due, each step at its own time, so a late call sets the same deadlines as a
// prompt one. With 30-second turns, no auto-play and a deadline of 100, a call at 135 plays the
// turns due at 100 and 130 and stops before 160, if the round goes on. Returns the accounts whose
// seats it freed.
std::vector<std::string> OnlineTable::Advance(double now) {
    while (Running()) {
        Round& current = *round;
        if (current.preview) {
            if (now < current.previewUntil) {
                return {};
            }
            current.preview = false;
            current.deadline = TurnDeadline(current.previewUntil);
            ++revision;
            continue;
        }
        if (now < current.deadline) {
            return {};
        }
        try {
            Act(current.game.turn, std::nullopt, current.deadline);
        } catch (const CoinStoreError&) {
            // Tried again on the next tick; nothing of the move was kept.
            return {};
        }
    }
    std::vector<std::string> released;
    // Reached only when no round is running, so silence costs no seat during play, and Leave has
    // nothing to settle with the store here.
    for (int s = 0; s < 3; ++s) {
        const Seat& seat = SeatAt(s);
        if (seat.occupied && now - seat.heardAt >= SilentSeconds) {
            // Copied first, since Leave empties the seat.
            released.push_back(seat.account);
            Leave(s, now);
        }
    }
    return released;
}

// Numbers the event here, whatever the caller filled in, and drops the oldest beyond KeptEvents. A
// client that falls further behind misses the dropped ones.
void OnlineTable::Record(Event event) {
    event.seq = nextSeq++;
    events.push_back(std::move(event));
    if (events.size() > KeptEvents) {
        events.pop_front();
    }
}

std::string OnlineTable::EndReason(const DoudizhuGame& game) const {
    if (game.winner == game.landlord) {
        return game.spring ? "地主获胜，春天" : "地主获胜";
    }
    return game.spring ? "农民获胜，反春天" : "农民获胜";
}

const std::string& OnlineTable::Listing() const {
    // The text is reused until revision changes, so a change to anything listed must raise it or
    // stay unseen.
    if (listedRevision == revision && !listing.empty()) {
        return listing;
    }
    Json out = Json::object();
    out["id"] = id;
    out["revision"] = revision;
    out["count"] = Count();
    out["playing"] = Playing();
    out["turnSeconds"] = turnSeconds;
    Json list = Json::array();
    for (int s = 0; s < 3; ++s) {
        const Seat& seat = SeatAt(s);
        Json entry = Json::object();
        entry["occupied"] = seat.occupied;
        entry["host"] = seat.occupied && s == host;
        entry["nickname"] = seat.nickname;
        list.push_back(std::move(entry));
    }
    out["seats"] = std::move(list);
    listing = CoinWire::Text(out);
    listedRevision = revision;
    return listing;
}

// Needs a round to exist; Reply makes sure of it with InRound.
std::string OnlineTable::State(int seat, double now) const {
    const Round& current = *round;
    StateView view;
    view.viewer = seat;
    view.hideOthers = true;
    view.preview = current.preview;
    view.previewUntilMs = std::max<std::int64_t>(
        1, static_cast<std::int64_t>(std::llround(current.previewUntil * 1000)));
    view.previewRemainingMs = static_cast<std::int32_t>(
        std::clamp<long long>(std::llround((current.previewUntil - now) * 1000), 0,
                              static_cast<long long>(PreviewSeconds * 1000)));
    // With 30-second turns, a deadline of 130 and now at 112.5, the time left is 17500 ms; after
    // the deadline it is 0. Never is ruled out here so that it is not converted to milliseconds.
    const bool timed = Running() && !current.preview && current.deadline != Never;
    view.turnRemainingMs = static_cast<std::int32_t>(
        timed ? std::clamp<long long>(std::llround((current.deadline - now) * 1000), 0,
                                      static_cast<long long>(turnSeconds) * 1000)
              : 0);
    view.players = current.names;
    view.deltas = current.deltas;
    return CoinWire::State(current.game, view);
}

std::string OnlineTable::Events(int seat, std::int32_t after) const {
    // A client that asks from 0 but joined at 8 starts after 7, so it sees its own arrival and
    // nothing earlier.
    const std::int32_t from = std::max(after, SeatAt(seat).joinedAt - 1);
    std::string out = "[";
    for (const Event& event : events) {
        if (event.seq <= from) {
            continue;
        }
        if (out.size() > 1) {
            out += ',';
        }
        JsonText entry(out);
        entry.Int("seq", event.seq)
            .Int("player", CoinWire::Relative(event.player, seat))
            .Text("kind", event.kind)
            .Text("nickname", event.nickname)
            .Text("reason", event.reason)
            .Text("roundId", event.roundId)
            .Bool("automatic", event.automatic);
        if (event.action) {
            entry.Raw("action", CoinWire::Event(*event.action, seat));
        }
        entry.Close();
    }
    return out + "]";
}

}  // namespace SorrelDesktop::Coin
