#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "doudizhu/controller/ActionSentences.h"
#include "doudizhu/controller/CoinReplyRules.h"
#include "doudizhu/controller/CoinRequestWriter.h"
#include "doudizhu/controller/TableController.h"

namespace SorrelDesktop {

void TableController::CoinAction(const std::string& kind, double now, int value,
                                 const std::optional<DoudizhuGame::Cards>& cards) {
    if (!CoinTransport) {
        return;
    }
    if (Game.phase == DoudizhuGame::PREVIEW && kind != "sync") {
        Feedback(Game.briefTurn());
        return;
    }
    if (Online) {
        OnlineMove(kind, now, value, cards);
        return;
    }
    coinRequestId = NewRequestId();
    coinKind = kind;
    // The strategy needs no word: a service that knows no levels still starts the round.
    const bool expert = kind == "start" && Level == ComputerLevel::Expert;
    PendingCoinRequest = CoinRequestWriter::Round(
        kind, coinRequestId, RoundId, CoinRevision, value, cards.value_or(DoudizhuGame::Cards{}),
        expert ? ComputerLevels::Name(ComputerLevel::Expert) : "");

    CoinBusy = true;
    CoinRetry = false;
    NextComputer = Never;
    if (kind != "computer" && kind != "sync") {
        // What the table does for the player leaves the speech be.
        if (!automaticMove) {
            CutSpeech(TurnSentence());
        }
        Click();
    }
    CoinTransport(PendingCoinRequest);
}

void TableController::AcceptCoins(const CoinReply& reply, double now) {
    // Only the reply to the one request in flight counts; a late answer to an
    // abandoned request, or anything after leaving, is dropped unheard.
    if (Closed || !CoinBusy || reply.requestId != coinRequestId) {
        return;
    }
    if (coinKind.starts_with("online.")) {
        AcceptOnline(reply, now);
        return;
    }
    AcceptCoinReceipt(reply, reply.computerSteps, now);
}

void TableController::AcceptCoinReceipt(
    const CoinReceipt& reply,
    const std::optional<std::vector<std::optional<CoinReceipt>>>& following, double now) {
    if (Closed || !CoinBusy || reply.requestId != coinRequestId) {
        return;
    }
    if (!reply.ok) {
        CoinBusy = false;
        CoinFailure(reply, now);
        return;
    }
    if (!CoinReplyRules::ValidComputerSteps(reply, following)) {
        CoinBusy = false;
        CoinRetry = true;
        Say("牌局连续回执不完整，请确认重试。");
        return;
    }
    if (reply.pipelineVersion == 2) {
        deferredComputers = true;
    }

    if (fetchingComputer && coinKind == "computer") {
        // Fetched ahead of its time: it waits in the queue for its turn.
        fetchingComputer = false;
        CoinBusy = false;
        CoinRetry = false;
        computerSteps.clear();
        CoinReceipt fetched = reply;
        fetched.pipelineVersion = 0;
        computerSteps.push_back(std::move(fetched));
        if (following) {
            for (const std::optional<CoinReceipt>& step : *following) {
                computerSteps.push_back(*step);
            }
        }
        NextComputer = Active && !Help ? std::max(now, computerPresentAt) : Never;
        return;
    }

    if (reply.pipelineVersion == 1 || reply.pipelineVersion == 2) {
        computerSteps.clear();
        for (const std::optional<CoinReceipt>& step : *following) {
            computerSteps.push_back(*step);
        }
    }
    CoinBusy = false;
    if (!CoinReplyRules::ValidCoinReceipt(reply)) {
        CoinFailure(reply, now);
        return;
    }
    const CoinState& state = *reply.game;

    RoundId = reply.roundId;
    CoinRetry = false;
    CoinBalance = reply.coins;
    CoinRevision = reply.revision;
    Game.networkCounts.reset();
    Game.rulesVersion = state.rulesVersion == 2 ? 2 : 1;
    Game.baseScore = state.baseScore != 0 ? state.baseScore : 100;

    const bool started = coinKind == "start";
    const int oldCursor = Game.cursor;
    const bool cursorMayStay =
        !started && ((Game.phase == DoudizhuGame::PLAY && state.phase == DoudizhuGame::PLAY) ||
                     ChoiceHandBrowsing() || coinKind == "sync");

    // Replaying the move on our own round gives it its sounds and voice; the
    // service has already decided it, so the answer does not matter.
    if (started) {
        Game.start();
    } else if (reply.event) {
        const CoinEvent& event = *reply.event;
        Game.action.reset();
        if (event.kind == "bid") {
            Game.bid(event.player, event.value);
        } else if (event.kind == "double") {
            Game.chooseDouble(event.player, event.value);
        } else if (event.kind == "play") {
            Game.play(event.player, event.cards);
        } else if (event.kind == "pass") {
            Game.pass(event.player);
        }
        if (!Game.action) {
            // Our copy of the round refused it; the service's word still stands.
            Game.action = ActionSentences::FromEvent(event);
        }
    }

    TakeCoinState(state, now);

    Game.selected.fill(0);
    Game.cursor = Game.firstRank();
    if (cursorMayStay && oldCursor >= 0 && oldCursor <= 14 &&
        Game.hands[0][static_cast<std::size_t>(oldCursor)] > 0) {
        Game.cursor = oldCursor;
    }
    SyncChoiceHandBrowsing();
    CoinDelta = state.deltas.empty() ? 0 : state.deltas[0];
    if (started) {
        Track = "normal";
        Game.effect = "deal";
    }

    if (!Active || Help) {
        Game.effect.clear();
        Game.voiceCues.clear();
        NextComputer = Never;
        // Taken silently, yet still in the transcript.
        if (const auto action = std::exchange(Game.action, std::nullopt)) {
            std::vector<Waiting> unsaid;
            TellAction(*action, unsaid);
        }
        return;
    }
    const bool ownMove =
        coinKind == "play" || coinKind == "pass" || coinKind == "bid" || coinKind == "double";
    if (ownMove && reply.event && reply.event->player == 0 && StopEffects) {
        // Sounds still running from before give way to the confirmed move.
        StopEffects();
    }
    if (coinKind == "sync" && Game.phase == DoudizhuGame::PREVIEW) {
        return;
    }
    Act("", now, started);
}

// The round stays as it was; the player hears why and whether "confirm"
// sends the same request again.
void TableController::CoinFailure(const CoinReceipt& reply, double now) {
    CoinRetry = reply.retry || reply.ok;
    const std::string reason = reply.message.empty() ? std::string("金币同步失败") : reply.message;
    Say(reason + (CoinRetry ? "。确认重试或返回。" : "。"));
    Schedule(now, false);
}

}  // namespace SorrelDesktop
