/*
 * Answers requests on an account's round against the computer. Handle works on a copy of the kept
 * round: it applies one move, Follow may add computer moves, and Shot writes each resulting state
 * as text at once. Reply joins these states into one receipt and only then keeps the changed
 * round, or settles it if a move finished it. Start is the exception to working on a copy, as it
 * ends and forgets an unfinished round before the new one is dealt out to the client.
 */
#include "coin/ComputerRounds.h"

#include <algorithm>

#include "coin/CoinRules.h"
#include "coin/SecureToken.h"

namespace SorrelDesktop::Coin {

namespace {

// Leaves ok false and carries no round, state or event. In this class retry is true only together
// with StoreFailed; a refusal by the rules would come out the same again.
std::string Failure(const CoinRequest& request, const std::string& nickname, std::int64_t coins,
                    const std::string& message, bool retry) {
    WireReceipt reply;
    reply.retry = retry;
    reply.requestId = request.requestId;
    reply.message = message;
    reply.nickname = nickname;
    reply.coins = coins;
    return CoinWire::Receipt(reply);
}

const std::string StoreFailed = "金币数据保存失败，请稍后重试。";

}  // namespace

ComputerRounds::ComputerRounds(CoinAccounts& coinAccounts, std::function<std::uint32_t()> seeds,
                               const SearchSettings& search)
    : accounts(coinAccounts), dealSeed(std::move(seeds)), expertSearch(search) {}

void ComputerRounds::Handle(const CoinRequest& request, const std::string& account,
                            const std::string& nickname, KeptRounds& kept, const Answer& answer) {
    // Read once for the whole request, so the settlement limit and the coins in the reply start
    // from the same number.
    const std::int64_t balance = accounts.Balance(account);
    if (request.kind == "start") {
        Start(request, account, nickname, balance, kept, answer);
        return;
    }
    const auto fail = [&](const std::string& message) {
        answer(Failure(request, nickname, balance, message, false));
    };

    std::optional<Round> live = kept.Find(account);
    // A settled round is forgotten, so the request that ended it also arrives here when sent
    // again, and gets its stored reply instead of a failure.
    if (!live || live->id != request.roundId) {
        // The request may have settled a round before a restart.
        if (auto receipt = accounts.FindReceipt(request.roundId, account, request.requestId)) {
            answer(CoinWire::Replayed(*receipt));
            return;
        }
        const std::string status =
            request.roundId.empty() ? std::string() : accounts.RoundStatus(request.roundId);
        // An empty status covers both a request without a round id and an id the store gives no
        // status for; a status other than "aborted" is reported as ended.
        const std::string message =
            status == "aborted" ? "这一局在金币服务停止时已结束，金币没有变化。请返回后重新开始。"
            : status.empty() ? "找不到这一局，请返回后重新开始。"
                             : "这一局已经结束，请返回后重新开始。";
        fail(message);
        return;
    }

    // Comes before the revision check, so that a client with an outdated revision can still fetch
    // the current state. With no event in the snapshot, Reply cannot settle the round a second
    // time.
    if (request.kind == "sync") {
        Round& same = *live;
        std::vector<Snapshot> snapshots;
        snapshots.push_back(Shot(same, std::nullopt, balance));
        Reply(request, account, nickname, balance, same, std::move(snapshots), kept, answer);
        return;
    }
    // Keeps a repeated request from moving twice: one sent at revision 5 and followed by two
    // computer steps leaves the round at 8, so the same request again no longer matches.
    if (request.revision != live->revision) {
        fail("牌局版本不符，请返回后重新开始。");
        return;
    }

    // Find gave a copy: the kept round changes only once the reply can be given.
    Round& working = *live;
    RoundEvent event;
    // Plays a single computer move and gets no following steps, whatever the pipelineVersion; this
    // is how a client at version 0 advances the computer seats.
    if (request.kind == "computer") {
        if (working.game.turn == 0) {
            fail("现在轮到你行动。");
            return;
        }
        event = ComputerMove(working);
    } else {
        // The seat is fixed at 0, so a request can only move for the player.
        auto result =
            RoundAction::Apply(working.game, request.kind, 0, request.value, request.cards);
        if (const auto* refusal = std::get_if<std::string>(&result)) {
            fail(*refusal);
            return;
        }
        event = std::get<RoundEvent>(std::move(result));
        working.Record(event);
    }
    // Raised before Shot, which copies it into the snapshot, and after ComputerMove, which uses
    // the old number in its seed.
    working.revision += 1;
    std::vector<Snapshot> snapshots;
    snapshots.reserve(MaxFollowingSteps + 1);
    snapshots.push_back(Shot(working, std::move(event), balance));
    if (request.kind != "computer") {
        Follow(request, working, balance, snapshots);
    }
    Reply(request, account, nickname, balance, working, std::move(snapshots), kept, answer);
}

void ComputerRounds::Start(const CoinRequest& request, const std::string& account,
                           const std::string& nickname, std::int64_t balance, KeptRounds& kept,
                           const Answer& answer) {
    // The sentence spells the limit out as 10, so a change of MinimumToStart has to be carried
    // into it.
    if (balance < CoinRules::MinimumToStart) {
        answer(Failure(request, nickname, balance, "金币不足10，不能开局。", false));
        return;
    }
    Round round(SecureToken::NewOrderedHex(), dealSeed(), CoinRules::Carry(balance), request.level);
    try {
        // A round left unfinished ends without a coin change.
        if (const std::optional<Round> live = kept.Find(account)) {
            accounts.AbandonRound(live->id);
            kept.Forget(account, live->id);
        }
        accounts.BeginRound(round.id, "computer");
    } catch (const CoinStoreError&) {
        answer(Failure(request, nickname, balance, StoreFailed, true));
        return;
    }
    std::vector<Snapshot> snapshots;
    snapshots.reserve(MaxFollowingSteps + 1);
    snapshots.push_back(Shot(round, std::nullopt, balance));
    // If a computer seat acts first, its opening moves already travel with the start reply.
    Follow(request, round, balance, snapshots);
    Reply(request, account, nickname, balance, round, std::move(snapshots), kept, answer);
}

ComputerRounds::Snapshot ComputerRounds::Shot(Round& round, std::optional<RoundEvent> event,
                                              std::int64_t balance) const {
    // Must run before the state is written, because the deltas go into it. The player's limit is
    // the smaller of the amount carried since the start and the balance now: 500 carried with 300
    // left gives 300.
    if (event && event->finished) {
        const DoudizhuGame& end = round.game;
        // The computer seats bring the most a player may carry.
        round.deltas = CoinRules::Settle(
            end, end.winner == end.landlord,
            {std::min(round.carried, balance), CoinRules::MaxCarry, CoinRules::MaxCarry});
    }
    Snapshot snapshot;
    snapshot.ended = round.game.phase == DoudizhuGame::END;
    StateView view;
    if (snapshot.ended) {
        view.deltas = round.deltas;
    }
    snapshot.state = CoinWire::State(round.game, view);
    snapshot.revision = round.revision;
    snapshot.event = std::move(event);
    return snapshot;
}

void ComputerRounds::Follow(const CoinRequest& request, Round& round, std::int64_t balance,
                            std::vector<Snapshot>& snapshots) const {
    if (request.pipelineVersion == 0) {
        return;
    }
    // The vector already holds the reply's own state, so the loop runs at sizes 1 to 4 and adds at
    // most four steps. It stops earlier when the player's turn comes or no seat is to act; moves
    // beyond the fourth wait for a "computer" request.
    while (snapshots.size() <= MaxFollowingSteps && round.game.turn != 0 &&
           RoundAction::Acting(round.game)) {
        RoundEvent step = ComputerMove(round);
        round.revision += 1;
        snapshots.push_back(Shot(round, std::move(step), balance));
    }
}

RoundEvent ComputerRounds::ComputerMove(Round& round) const {
    RoundEvent event;
    if (round.level == ComputerLevel::Expert) {
        SearchSettings settings = expertSearch;
        // Each decision of a round draws its own deals, the same ones if asked again.
        settings.seed =
            (std::uint64_t{round.seed} << 32) | static_cast<std::uint32_t>(round.revision);
        event = RoundAction::Expert(round.game, round.turns, settings);
    } else {
        event = RoundAction::Computer(round.game);
    }
    // Recorded at once, since the expert's next decision within the same request reads
    // round.turns.
    round.Record(event);
    return event;
}

void ComputerRounds::Reply(const CoinRequest& request, const std::string& account,
                           const std::string& nickname, std::int64_t balance, Round& round,
                           std::vector<Snapshot> snapshots, KeptRounds& kept,
                           const Answer& answer) {
    // Looks for a finishing event in every snapshot, as a following step may end the round and not
    // only the player's own move.
    const bool settles = std::any_of(snapshots.begin(), snapshots.end(), [](const Snapshot& s) {
        return s.event && s.event->finished;
    });
    const std::int64_t after = settles ? balance + round.deltas[0] : balance;

    // Moves the state text out of the snapshot, so each snapshot can be turned into a receipt only
    // once.
    const auto receiptOf = [&](Snapshot& snapshot, int pipelineVersion) {
        const bool ended = snapshot.ended;
        WireReceipt out;
        out.ok = true;
        out.requestId = request.requestId;
        out.nickname = nickname;
        out.roundId = round.id;
        // Only the ended state shows the new balance: with 1000 coins and a loss of 60, earlier
        // steps say 1000 and the last says 940.
        out.coins = ended ? after : balance;
        out.revision = snapshot.revision;
        out.pipelineVersion = pipelineVersion;
        out.game = std::move(snapshot.state);
        if (snapshot.event) {
            out.event = CoinWire::Event(*snapshot.event, 0);
        }
        return out;
    };

    WireReceipt reply = receiptOf(snapshots.front(), request.pipelineVersion);
    // Each following step is a whole receipt inside the array, written with version 0 and without
    // steps of its own. When nothing followed, the client still gets an empty array.
    if (request.pipelineVersion > 0) {
        std::string steps = "[";
        for (std::size_t i = 1; i < snapshots.size(); ++i) {
            if (i > 1) {
                steps += ',';
            }
            steps += CoinWire::Receipt(receiptOf(snapshots[i], 0));
        }
        steps += ']';
        reply.computerSteps = std::move(steps);
    }
    std::string text = CoinWire::Receipt(reply);
    if (!settles) {
        // Kept before answering, so the client does not hear of a move that failed to be kept. The
        // round is moved from here and must not be used afterwards.
        kept.Keep(account, std::move(round));
        answer(std::move(text));
        return;
    }
    // The reply waits for the disk without holding this thread; meanwhile
    // the round stays as it was, so a failed settlement can be tried again.
    const CoinStore::Receipt receipt{account, request.requestId, text};
    // The callback may run after Handle has returned, so both failure replies are written now and
    // the rest is captured by value; only kept is a reference. The receipt took its copy of the
    // text before the text is moved into the callback.
    accounts.SettleLater(
        round.id, {CoinStore::Entry{account, round.deltas[0]}}, receipt,
        [&kept, failed = Failure(request, nickname, balance, StoreFailed, true),
         settledBefore = Failure(request, nickname, balance, "这一局已经结算过。", false), account,
         roundId = round.id, text = std::move(text),
         answer](const CoinStore::Settlement& settlement) {
            if (settlement.error) {
                answer(failed);
            } else if (settlement.settled) {
                // Forgotten only once the settlement has succeeded; from then on a repeat of this
                // request is answered from the stored receipt.
                kept.Forget(account, roundId);
                answer(text);
            } else if (settlement.keptReply) {
                // The same request, sent again while it was being settled.
                answer(CoinWire::Replayed(*settlement.keptReply));
            } else {
                answer(settledBefore);
            }
        });
}

}  // namespace SorrelDesktop::Coin
