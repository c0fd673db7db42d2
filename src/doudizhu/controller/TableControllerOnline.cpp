/*
 * Drives an online table through one awaited request at a time. OnlineTick polls when the timer is
 * due and OnlineMove sends the player's moves, both through OnlineRequest, which records the kind
 * and id before handing over to the transport. AcceptOnline takes the reply and passes it to
 * AcceptOnlineCore, which branches to a failure, to the table list or to the seated round. There
 * the table state is updated first, then events newer than LobbyEventSeq become sounds and
 * sentences, so a muted or inactive table still stays current.
 */
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "doudizhu/audio/AudioPlan.h"
#include "doudizhu/controller/ActionSentences.h"
#include "doudizhu/controller/CoinReplyRules.h"
#include "doudizhu/controller/CoinRequestWriter.h"
#include "doudizhu/controller/TableController.h"
#include "doudizhu/rules/CardVoice.h"

namespace SorrelDesktop {

namespace {

bool Polls(const std::string& kind) {
    return kind == "online.poll" || kind == "online.list";
}

// The player's side won: as landlord when the landlord won, as a farmer when
// the landlord lost.
bool PlayerWon(int winner, int landlord) {
    // With landlord 1, winner 2 gives false != true, so seat 0 wins as the other farmer; winner 1
    // gives true != true, a loss. With landlord 0 the right side is false and only winner 0 counts
    // as won.
    return (winner == landlord) != (landlord != 0);
}

}  // namespace

// --- Requests -------------------------------------------------------------

void TableController::OnlineRequest(const std::string& kind, double now, int table,
                                    const std::string& action, const std::string& moveKind) {
    // The player's own request goes out at once; the poll it overtakes is
    // forgotten, and its reply will no longer match.
    if (OnlinePolling() && !Polls(kind)) {
        CoinBusy = false;
    }
    // A request made while another is awaited is dropped, not queued. Only a poll can be
    // overtaken, because the check above has already cleared the busy flag for it.
    if (!CoinTransport || CoinBusy || Closed) {
        return;
    }
    // Remembered so that AcceptOnlineCore can tell the confirmation of this move from other
    // events; any other request clears it.
    pendingOnlineMoveKind = kind == "online.move" ? moveKind : std::string();
    coinKind = kind;
    coinRequestId = NewRequestId();
    // A table of 0 stands for the current one, which is what moves and polls pass.
    PendingCoinRequest =
        CoinRequestWriter::Online(kind, coinRequestId, table > 0 ? table : TableId, SeatToken,
                                  RoundId, LobbyRevision, LobbyEventSeq, action);
    CoinBusy = true;
    CoinRetry = false;
    NextComputer = Never;
    if (kind == "online.move" || kind == "online.start") {
        // A move made automatically does not interrupt what is being spoken, though it still
        // clicks.
        if (!automaticMove) {
            CutSpeech(TurnSentence());
        }
        Click();
    }
    nextOnlinePoll = now + PollDelay();
    // Comes last, so that the busy flag, the request id and the next poll time are already set if
    // a reply arrives during the call.
    CoinTransport(PendingCoinRequest);
}

void TableController::OnlineMove(const std::string& kind, double now, int value,
                                 const std::optional<DoudizhuGame::Cards>& cards) {
    // A round is started from the seated screen, and the service moves for
    // the other seats itself.
    if (kind == "computer" || kind == "start") {
        return;
    }
    // Set by OnlineFailure after a refusal that cannot be retried and cleared by the next valid
    // reply, so no move is built on a round whose state is in doubt.
    if (needsOnlineSync) {
        Feedback("正在刷新最新牌局，请稍后确认。");
        return;
    }
    // Moves without cards, such as a bid, are written with an all-zero card set.
    const std::string action =
        CoinRequestWriter::OnlineAction(kind, value, cards.value_or(DoudizhuGame::Cards{}));
    OnlineRequest("online.move", now, 0, action, kind);
}

// Runs every frame, paused or not, so the other players are never held up.
void TableController::OnlineTick(double now) {
    // CoinRetry also holds polling back: a failed request of the player's waits for its retry, and
    // a poll would replace PendingCoinRequest and clear the flag.
    if (!Online || Closed || CoinBusy || CoinRetry || now < nextOnlinePoll) {
        return;
    }
    OnlineRequest(TableId > 0 ? "online.poll" : "online.list", now, 0, "", "");
}

// --- Replies --------------------------------------------------------------

// Behind the leave-while-syncing dialog a reply is taken without a sound, and
// the dialog then returns to wherever the reply led.
void TableController::AcceptOnline(const CoinReply& reply, double now) {
    // The destructor runs on each way out of AcceptOnlineCore, early returns included. It stores
    // the stage the reply led to as the one to return to, then puts the dialog and its cursor
    // back.
    struct Restore {
        TableController& table;
        bool dialog;
        int cursor;
        bool active;
        ~Restore() {
            table.Active = active;
            if (dialog) {
                table.beforeDisconnect = table.LobbyStage;
                table.LobbyStage = "disconnect";
                table.LobbyIndex = cursor;
            }
        }
    };
    // Taken before the stage and Active are changed below; reading them later would save the
    // temporary values.
    const Restore restore{*this, LobbyStage == "disconnect", LobbyIndex, Active};
    if (restore.dialog) {
        LobbyStage = beforeDisconnect;
        // AcceptOnlineCore and its helpers check Active before they play or speak, so this is what
        // keeps the reply silent while its state is still applied.
        Active = false;
    }
    CoinReply r = reply;
    AcceptOnlineCore(r, now);
}

void TableController::AcceptOnlineCore(CoinReply& r, double now) {
    // coinKind still names the request being answered, since nothing new is sent before the reply
    // is handled.
    const bool polling = Polls(coinKind);
    CoinBusy = false;
    // A reply that is ok but has an invalid lobby fails too; OnlineFailure sees r.ok and offers a
    // retry.
    if (!r.ok || !CoinReplyRules::ValidLobby(r)) {
        OnlineFailure(r, polling, now);
        return;
    }
    CoinRetry = false;
    pollFailures = 0;
    needsOnlineSync = false;

    // The old values are kept because everything below overwrites them, and news is recognised by
    // comparing the two.
    const std::size_t oldTableCount = Tables.size();
    const int oldTableId = TableId;
    const int oldRevision = LobbyRevision;
    int oldSequence = LobbyEventSeq;
    const int oldPhase = Game.phase;
    const int oldMultiplier = Game.multiplier();
    const std::string oldRound = RoundId;

    // Revisions are compared only within one table. An equal revision passes on, so the turn clock
    // and preview are still synchronised although nothing changed.
    if (oldTableId > 0 && r.tableId == oldTableId && r.revision < oldRevision) {
        // Overtaken by a newer reply already applied.
        nextOnlinePoll = now + PollDelay();
        return;
    }

    Tables.clear();
    for (const std::optional<LobbyTable>& t : r.tables) {
        Tables.push_back(*t);
    }
    CoinBalance = r.coins;
    TableId = r.tableId;
    SeatToken = r.seatToken;
    IsHost = r.host;
    LobbyRevision = r.revision;
    CoinRevision = r.revision;
    RoundId = r.roundId;
    ServiceAutoPlay = TableId > 0 && r.autoPlay;
    nextOnlinePoll = now + PollDelay();

    if (TableId == 0) {
        OnlineUnseated(polling, oldTableCount, oldTableId);
        return;
    }

    bool announce = true;
    const bool tableChanged = TableId != oldTableId;
    if (tableChanged) {
        // Event numbers of the previous table mean nothing here. After sitting down, each event
        // above 0 is told; for a restored seat the count starts at the reply's own.
        oldSequence = 0;
        LobbyStage = "waiting";
        LobbyIndex = 0;
        if (coinKind != "online.sit") {
            // A seat restored rather than taken: its history is not news.
            announce = false;
            oldSequence = r.eventSeq;
        }
    }

    // A new round id, a game where none was running, or another deal number within the same round,
    // as after a redeal, each count as a fresh deal.
    const bool fresh = r.game && (RoundId != oldRound || Game.phase == DoudizhuGame::IDLE ||
                                  r.game->dealNumber != Game.dealNumber);
    const bool changed = fresh || r.revision != oldRevision || tableChanged;
    if (fresh) {
        // Lifted cards belong to the old hand. An update within the same deal does not clear them
        // here.
        Game.selected.fill(0);
        ApplyOnlineState(*r.game);
    } else if (changed && r.game) {
        ApplyOnlineState(*r.game);
    } else if (changed) {
        // The table changed and carries no game, so the local session ends as well.
        Game.finishSession();
    }

    if (r.game) {
        SyncPreview(*r.game, now);
    }
    SyncTurnClock(r.game, now);
    // An open leave dialog survives the reply. Otherwise a running game shows the table itself,
    // the empty stage, and a finished or absent one shows the waiting room.
    if (LobbyStage != "leave") {
        LobbyStage = r.game && r.game->phase != DoudizhuGame::END ? "" : "waiting";
    }
    SyncChoiceHandBrowsing();

    std::vector<AudioCue> plan;
    std::vector<Waiting> text;
    bool ownMove = false;
    bool eventsFinished = false;
    bool eventsRedealt = false;
    bool eventsCarryFeedback = false;
    bool landlordTold = false;
    // Starts at the old count so that a reply without new events cannot lower it.
    int toldUpTo = oldSequence;
    for (const std::optional<LobbyEvent>& event : r.events) {
        if (!announce || !event || event->seq <= oldSequence) {
            continue;
        }
        toldUpTo = std::max(toldUpTo, event->seq);
        // Such events bring their own sounds, so the ones derived further down from comparing
        // states are left out.
        if (event->action && event->action->feedbackVersion == 1) {
            eventsCarryFeedback = true;
        }
        const std::string& kind = event->kind;
        if (kind == "sat") {
            text.push_back({ShownName(event->nickname) + "坐下。"});
            if (EffectsEnabled) {
                plan.emplace_back("", "seat");
            }
        } else if (kind == "left") {
            text.push_back({ShownName(event->nickname) + "离开牌桌。"});
        } else if (kind == "host") {
            text.push_back({ShownName(event->nickname) + "成为房主。"});
        } else if (kind == "finished") {
            // Action events are told only with a game present and only for this round; an empty
            // round id is accepted as current.
            text.push_back({event->reason + "。"});
        } else if (kind == "action" && event->action && r.game &&
                   (event->roundId.empty() || event->roundId == RoundId)) {
            const CoinEvent& action = *event->action;
            // Polls and automatic moves are excluded, so an event of seat 0 learned in passing
            // does not wipe out the news before it. The clearing comes before AddOnlineAction,
            // which then adds the confirmed move to the empty lists.
            if (!polling && !event->automatic && action.player == 0 && coinKind == "online.move" &&
                action.kind == pendingOnlineMoveKind) {
                // The confirmation of the player's own move: what came before
                // it has been overtaken by what the player just did.
                plan.clear();
                text.clear();
                ownMove = true;
            }
            AddOnlineAction(action, plan, text, event->automatic, event->seq);
            eventsFinished = eventsFinished || action.finished;
            eventsRedealt = eventsRedealt || action.redeal;
            landlordTold = landlordTold || action.landlordChosen;
        }
    }
    if (!fresh && changed && r.game && oldPhase == DoudizhuGame::BID && Game.landlord >= 0 &&
        !landlordTold) {
        // The state shows a landlord that no event named.
        DoudizhuGame::Action chosen;
        chosen.landlordChosen = true;
        chosen.landlord = Game.landlord;
        TellAction(chosen, text);
    }
    // Also past anything told beyond the reply's own count, so a later reply
    // that repeats it cannot tell it twice.
    LobbyEventSeq = std::max(toldUpTo, r.eventSeq);

    // The state is applied and the events are counted by now, so what happens while the table is
    // inactive or help is open is not told later.
    if (!Active || Help) {
        return;
    }
    // Fallback for events without feedback: a landlord appearing after the bidding or a risen
    // multiplier is read off the difference between old and new state.
    if (!fresh && changed && r.game && !eventsCarryFeedback && EffectsEnabled) {
        if (oldPhase == DoudizhuGame::BID && Game.landlord >= 0) {
            plan.emplace_back("", "landlord");
        }
        if (Game.multiplier() > oldMultiplier) {
            plan.emplace_back("", "multiply");
        }
    }
    // Must precede Sequence, or it would cut off the very sounds it makes room for.
    if (ownMove && StopEffects) {
        // The click of sending gives way to the confirmed move's sounds.
        StopEffects();
    }
    if (EffectsEnabled && !plan.empty() && Sequence) {
        Sequence(plan);
    }

    if (fresh && Game.phase != DoudizhuGame::END) {
        Track = "normal";
        // A redeal event has already put the deal sound into the plan, so it is not played a
        // second time.
        if (EffectsEnabled && announce && !eventsRedealt && Sequence) {
            Sequence(AudioPlan::Create("deal", {}, false, false, 0));
        }
        if (!announce) {
            text.push_back({"已恢复第" + std::to_string(TableId) + "桌。"});
        }
        text.push_back({Game.name(1) + "，" + Game.name(2) + "。" + TurnSentence()});
    } else if (r.game && r.game->phase == DoudizhuGame::END &&
               (fresh || oldPhase != DoudizhuGame::END)) {
        if (Game.winner < 0) {
            text.push_back({"本局未确定地主，金币不变。"});
        } else {
            const bool won = PlayerWon(Game.winner, Game.landlord);
            // The finishing event already played the result.
            if (EffectsEnabled && !eventsFinished && announce && Sequence) {
                std::vector<AudioCue> result;
                if (Game.spring) {
                    result.emplace_back("", "spring");
                }
                result.emplace_back("", won ? "win" : "lose");
                Sequence(result);
            }
            text.push_back({std::string("你") + (won ? "赢了" : "输了") + "。" + CoinChange()});
        }
        text.push_back({RestartPrompt()});
        // On the first seat entry, so that "confirm" does not start at once;
        // a leave dialog keeps its cursor on staying.
        if (LobbyStage == "waiting") {
            LobbyIndex = 2;
        }
    } else if (r.game && changed) {
        text.push_back({TurnSentence()});
    }
    if (tableChanged) {
        text.push_back({IsHost ? "你是房主，三人坐齐后选择开始游戏。" : "等待房主开始游戏。"});
    }
    // Track may have been switched by the events above, so the music is set after them; with music
    // off an empty name is passed.
    if (changed && Music) {
        Music(MusicEnabled ? Track : std::string());
    }
    TellServiceAutoPlay(text);
    SayAll(text);
}

// Handles a reply without a seat. The event count and the turn clock are reset, since both
// belonged to the table that was left.
void TableController::OnlineUnseated(bool polling, std::size_t oldTableCount, int oldTableId) {
    SyncChoiceHandBrowsing();
    LobbyEventSeq = 0;
    serviceAutoPlayTold = false;
    SyncTurnClock(std::nullopt, 0);
    if (oldTableId > 0 || coinKind == "online.leave") {
        Game.finishSession();
        LobbyStage = "tables";
        // Puts the cursor on the table just left: table 3 gives index 2, and no former table gives
        // 0.
        LobbyIndex = std::max(0, oldTableId - 1);
    }
    if (LobbyStage == "waiting" || LobbyStage.empty()) {
        LobbyStage = "tables";
    }
    if (!Active || Help) {
        return;
    }
    // The answer to the player's own request is always spoken, while list polls speak only when no
    // tables were known before, so the list is not read out again on each refresh.
    if (!polling) {
        Say("已离席。" + LobbyPrompt());
    } else if (oldTableCount == 0) {
        // The first list after "正在读取牌桌".
        Say(LobbyPrompt());
    }
}

// The round, the seat and the events stay as they were.
void TableController::OnlineFailure(const CoinReply& r, bool polling, double now) {
    const std::string reason = r.message.empty() ? std::string("联网同步暂未完成") : r.message;
    if (polling) {
        CoinRetry = false;
        const int failures = pollFailures;
        pollFailures = failures + 1;
        // 0.5, 1, 2, 4, 4 … seconds.
        nextOnlinePoll = now + std::min(4.0, 0.5 * (1 << std::min(3, failures)));
        // Only the first failure of a series is spoken; a valid reply resets the count.
        if (Active && !Help && failures == 0) {
            Say(reason + "。正在重新连接，牌桌已保留。");
        }
        return;
    }
    CoinRetry = r.retry || r.ok;
    if (!CoinRetry) {
        // The next move waits for a poll that shows where the round stands.
        needsOnlineSync = true;
    }
    // The next tick may poll at once, unless CoinRetry holds it back.
    nextOnlinePoll = now;
    if (Active && !Help) {
        Say(reason + (CoinRetry ? "。确认重试。" : "。"));
    }
}

void TableController::AddOnlineAction(const CoinEvent& e, std::vector<AudioCue>& plan,
                                      std::vector<Waiting>& text, bool automatic, int seq) {
    // The seat indexes the voices below, so anything outside 0 to 2 is dropped whole, without text
    // or sound.
    if (e.player < 0 || e.player > 2) {
        return;
    }
    const std::string& voice = Game.voices[static_cast<std::size_t>(e.player)];
    std::vector<std::string> clips;
    // Later checks override earlier ones: the sound of the move gives way to a redeal or landlord,
    // and those to the final result.
    std::string effect = "click";
    const std::optional<DoudizhuGame::Move> reading = ActionSentences::ReadingOf(e);
    if (e.kind == "bid") {
        clips = CardVoice::WithVoice(voice, {e.value != 0 ? "order" : "noorder"});
    } else if (e.kind == "double") {
        clips = CardVoice::WithVoice(voice, {e.value != 0 ? "jiabei1" : "jiabei0"});
    } else if (e.kind == "pass") {
        // The event number picks the wording, so every client says the same.
        const auto pick = static_cast<std::size_t>(std::llabs(static_cast<long long>(seq))) %
                          CardVoice::Passes.size();
        clips = CardVoice::WithVoice(voice, {CardVoice::Passes[pick]});
        effect = "put";
    } else if (reading) {
        clips = CardVoice::Play(voice, *reading, e.remaining);
        if (reading->type == DoudizhuGame::BOMB || reading->type == DoudizhuGame::ROCKET) {
            effect = "bomb";
            // Stays in force for later replies until a redeal or a fresh deal sets it back to
            // normal.
            Track = "exciting";
        } else {
            effect = "play";
        }
    }
    if (e.redeal) {
        Track = "normal";
        effect = "deal";
    } else if (e.landlordChosen) {
        effect = "landlord";
    }
    if (e.finished && e.winner >= 0) {
        effect = PlayerWon(e.winner, e.landlord) ? "win" : "lose";
    }
    // The text is added even with effects switched off; only the sounds depend on that setting.
    TellAction(ActionSentences::FromEvent(e), text);
    if (automatic) {
        text.push_back({DoudizhuGame::seat(e.player) + "超时托管。", false});
    }
    if (EffectsEnabled) {
        const std::vector<AudioCue> cues = AudioPlan::Create(effect, clips, e.multiplierIncreased,
                                                             e.spring, e.move ? e.move->type : 0);
        plan.insert(plan.end(), cues.begin(), cues.end());
    }
}

}  // namespace SorrelDesktop
