/*
 * Carries out the spoken aids of the card table and the moves it makes for the player in seat 0.
 * The word handlers answer at once or change a switch; the moves themselves come from AidsTick,
 * which the clock drives and which hands a turn to auto-play or to the automatic pass. Both
 * remember the Situation string they last acted on, so one turn is handled once however many ticks
 * it lasts. Hints share the SeatView built by PlayerSeat with auto-play, and may wait for a search
 * answer that comes back through SearchChoice. Online, the same clock also guards the turn
 * deadline.
 */
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "doudizhu/controller/TableController.h"
#include "doudizhu/rules/CardCounter.h"
#include "doudizhu/rules/DoudizhuStrategy.h"
#include "doudizhu/rules/PlaySuggestions.h"

namespace SorrelDesktop {

namespace {

// The moment auto-play lets pass after a turn has come round and been told.
constexpr double AutoPlayDelay = 1.0;
// How long "要不起。" is left to be heard before the table passes.
constexpr double AutoPassDelay = 1.0;
// Online, the warning comes at ten seconds left, and only while it still holds.
constexpr double WarnAt = 10.0;
constexpr double WarnUntil = 8.0;

// The phases in which a seat owes a decision. Auto-play, the turn clock and taking the seat back
// all depend on this test, so a phase added here would reach all of them.
bool Acting(int phase) {
    return phase == DoudizhuGame::BID || phase == DoudizhuGame::DOUBLE ||
           phase == DoudizhuGame::PLAY;
}

// How the hint names a play: as the round does, the rocket without its jokers.
std::string Said(const DoudizhuGame::Move& move) {
    return move.type == DoudizhuGame::ROCKET ? DoudizhuGame::TYPES[DoudizhuGame::ROCKET]
                                             : move.describe();
}

// The hand holds the cards and one of their readings beats the table.
bool Playable(const DoudizhuGame::Cards& hand, const DoudizhuGame::Cards& cards,
              const std::optional<DoudizhuGame::Move>& target) {
    // Cards are counts per rank, so holding them is a comparison rank by rank. A negative count is
    // refused too, since it would otherwise pass as fewer than the hand has.
    for (std::size_t r = 0; r < cards.size(); ++r) {
        if (cards[r] < 0 || cards[r] > hand[r]) {
            return false;
        }
    }
    // One set of cards can have several readings, and a single one that beats the target is
    // enough. With no reading at all any_of is false, so cards that form no play are refused.
    const std::vector<DoudizhuGame::Move> readings = DoudizhuGame::classify(cards);
    return std::any_of(readings.begin(), readings.end(), [&target](const DoudizhuGame::Move& m) {
        return DoudizhuGame::beats(m, target);
    });
}

}  // namespace

// Adds the three seats' plays into one count per rank, because the strategy takes the discards as
// a whole and not by seat. The {} matters: the sums start from zero.
DoudizhuGame::Cards TableController::StrategyChoice(const SeatView& view) {
    DoudizhuGame::Cards discarded{};
    for (const DoudizhuGame::Cards& seat : view.played) {
        for (std::size_t r = 0; r < seat.size(); ++r) {
            discarded[r] += seat[r];
        }
    }
    return DoudizhuStrategy::Choose(view.hand, view.target, view.targetPlayer, view.seat,
                                    view.landlord, view.counts, discarded);
}

SeatView TableController::PlayerSeat() const {
    // The view is copied from the game for seat 0, but its plays by seat come from the history
    // under the current deal's name. The rest of the method fills the gaps in that history, so
    // that the plays by seat agree with Game.discarded as far as the card counts allow.
    SeatView view = SeatView::Of(Game, 0);
    view.played = played.Played(DealName());
    // Plays the table was not told (from before a seat was taken back) go to
    // the seats that must have made them, by how many cards each has let go.
    std::array<int, 3> owed{};
    // A farmer starts with 17 cards and the landlord with 20. What is neither still held nor
    // recorded is owed: a farmer with 12 cards left and 3 recorded has 17 - 12 - 3 = 2 plays'
    // cards unaccounted for.
    for (int s = 0; s < 3; ++s) {
        const auto seat = static_cast<std::size_t>(s);
        owed[seat] = 17 + (s == Game.landlord ? 3 : 0) - view.counts[seat] -
                     DoudizhuGame::count(view.played[seat]);
    }
    for (std::size_t r = 0; r < view.hand.size(); ++r) {
        // Cards of this rank that are on the discard pile but in no seat's record.
        int missing = Game.discarded[r];
        for (const DoudizhuGame::Cards& seat : view.played) {
            missing -= seat[r];
        }
        // The other two seats are filled first and the player's own last. With 2 cards missing,
        // seat 1 owed 1 and seat 2 owed 3, seat 1 gets one and seat 2 the other. Which seat truly
        // played a given rank is not known here; only the totals are kept right.
        for (const std::size_t seat : {std::size_t{1}, std::size_t{2}, std::size_t{0}}) {
            // The outer max keeps a negative debt or a negative gap from taking recorded cards
            // away again.
            const int given = std::max(0, std::min(missing, owed[seat]));
            view.played[seat][r] += given;
            owed[seat] -= given;
            missing -= given;
        }
    }
    return view;
}

bool TableController::ActsOnRound(const std::string& command) {
    // The hint acts once it lifts cards (HintWord).
    static const std::vector<std::string> words = {"left", "right", "up",    "down", "home",
                                                   "end",  "group", "clear", "pass", "confirm"};
    return std::find(words.begin(), words.end(), command) != words.end();
}

std::string TableController::Situation() const {
    // The colons keep neighbouring numbers apart: without them 1 and 12 would read the same as 11
    // and 2. The string is only compared for equality and never parsed.
    return DealName() + ":" + std::to_string(Game.phase) + ":" + std::to_string(Game.turn) + ":" +
           std::to_string(DoudizhuGame::count(Game.discarded)) + ":" +
           std::to_string(Game.bidCount) + ":" + std::to_string(Game.doubleCount) + ":" +
           std::to_string(Game.passCount) + ":" + std::to_string(Game.targetPlayer);
}

std::string TableController::DealName() const {
    // The deal number is part of the key, so a new deal under the same RoundId starts with an
    // empty record and a new situation.
    return RoundId + ":" + std::to_string(Game.dealNumber);
}

void TableController::RecordPlay(const DoudizhuGame::Action& action) {
    // Bids, doubles and passes are left out, as is a play that carries no move.
    if (action.kind == "play" && action.move) {
        played.Record(DealName(), action.player, *action.move);
    }
}

// --- Words ----------------------------------------------------------------

bool TableController::AidWord(const std::string& command) {
    return command == "count" || command == "played" || command == "hint" || command == "autoplay";
}

std::string TableController::AidAnswer(const std::string& command) const {
    // The order decides the answer: an open help page hides the lobby, and the lobby hides
    // whatever phase the game is in.
    if (Help) {
        return "请先退出说明。" + HelpReturnPrompt();
    }
    if (LobbyVisible()) {
        return command == "count"    ? "牌局开始后才能记牌。"
               : command == "played" ? "牌局开始后才能查看出牌记录。"
               : command == "hint"   ? "牌局开始后才有提示。"
                                     : "牌局开始后才能托管。";
    }
    const int phase = Game.phase;
    if (phase == DoudizhuGame::IDLE) {
        return "尚未开始对局。" + StartPrompt();
    }
    if (phase == DoudizhuGame::END) {
        return "本局已结束。" + RestartPrompt();
    }
    // Whatever is neither bidding nor doubling by this point is named as the viewing stage, so a
    // caller should not come here during play.
    const std::string stage = phase == DoudizhuGame::BID      ? "叫分阶段"
                              : phase == DoudizhuGame::DOUBLE ? "加倍阶段"
                                                              : "看牌阶段";
    return stage + (command == "hint" ? "没有提示。" : "还没有人出牌。");
}

void TableController::CountWord(double now) {
    if (Game.phase == DoudizhuGame::IDLE) {
        Feedback(AidAnswer("count"));
        return;
    }
    Say(CardCounter::Sentence(CardCounter::Out(Game)));
    Schedule(now, true);
}

void TableController::PlayedWord(double now) {
    const int phase = Game.phase;
    if (phase == DoudizhuGame::PLAY || phase == DoudizhuGame::END) {
        Say(played.Sentence(DealName(), Game));
    } else {
        Say(AidAnswer("played"));
    }
    Schedule(now, true);
}

void TableController::HintWord(double now) {
    // Only the turn is checked here, not the phase.
    if (Game.turn != 0) {
        PlayEffect("invalid");
        Feedback("轮到你出牌时才有提示。");
        return;
    }
    const SeatView view = PlayerSeat();
    // Asked with no preferred cards, just to learn whether anything beats the table. Doing this
    // first spares a search whose answer could not be used.
    if (PlaySuggestions::For(view.hand, view.target, {}).empty()) {
        Feedback("要不起。");
        Schedule(now, false);
        return;
    }
    const std::optional<DoudizhuGame::Cards> first = FirstSuggestion(view);
    if (!first) {
        // Said once the answer is in.
        return;
    }
    const std::vector<DoudizhuGame::Move> suggestions =
        PlaySuggestions::For(view.hand, view.target, *first);
    // The same turn and hand go on through the list; anything new starts it again.
    const std::string situation = HintSituation();
    // hintNext grows past the end and is wrapped by the remainder: with 3 suggestions, repeated
    // hints show 0, 1, 2 and then 0 again. The hand is part of the situation, so a changed hand
    // starts from 0.
    if (situation != hintSituation) {
        hintSituation = situation;
        hintNext = 0;
    }
    // Comes only after a suggestion is certain, so a hint that finds nothing or is still being
    // searched leaves auto-play running.
    TakeSeatBack("hint", now);
    const std::size_t shown = hintNext % suggestions.size();
    hintNext = shown + 1;
    const DoudizhuGame::Move& move = suggestions[shown];
    // Replaces whatever the player had lifted; nothing is added to an earlier selection.
    Game.selected = move.cards;
    Game.effect = "select";
    Local("提示：" + Said(move) + "。", now);
}

std::string TableController::HintSituation() const {
    return Situation() + ":" + DoudizhuGame::setKey(Game.hands[0]);
}

std::optional<DoudizhuGame::Cards> TableController::FirstSuggestion(const SeatView& view) {
    // Online tables have no computer seats, and so no level.
    if (Level != ComputerLevel::Expert || Online || !AskSearchChoice) {
        return ComputerChoice ? ComputerChoice(view) : DoudizhuGame::Cards{};
    }
    const std::string situation = HintSituation();
    // A finished search serves all further hints for the same turn and hand without a new request.
    if (situation == searchSituation && searchAnswer) {
        return searchAnswer;
    }
    hintWaits = true;
    // Asking again while the search runs only renews the wish for an answer. The situation and the
    // ticket are stored before the port is called, so an answer given during that very call is
    // already recognised.
    if (situation != searchSituation) {
        searchSituation = situation;
        searchAnswer.reset();
        searchTicket += 1;
        AskSearchChoice(view, searchTicket);
    }
    return std::nullopt;
}

void TableController::SearchChoice(int ticket, const DoudizhuGame::Cards& cards, double now) {
    // Only the newest ticket counts: once ticket 4 is out, an answer to ticket 3 is dropped.
    if (ticket != searchTicket || Closed) {
        return;
    }
    searchAnswer = cards;
    // A hint asked for a turn that has passed is not given late.
    if (std::exchange(hintWaits, false) && HintSituation() == searchSituation && Active && !Help &&
        !LobbyVisible()) {
        HintWord(now);
    }
}

void TableController::AutoPlayWord(double now) {
    const int phase = Game.phase;
    if (phase == DoudizhuGame::IDLE || phase == DoudizhuGame::END) {
        Feedback(AidAnswer("autoplay"));
        return;
    }
    if (ServiceAutoPlay) {
        // The service plays for the player: asking again takes the seat back.
        TakeSeatBack("autoplay", now);
        return;
    }
    AutoPlay = !AutoPlay;
    // Forgetting the situation lets a turn already under way count as new, so its delay is
    // measured from now.
    autoPlaySituation.clear();
    autoPlayAt = Never;
    autoPassPending = false;
    autoPassAt = Never;
    Feedback(AutoPlay ? "已托管。" : "已取消托管。");
    Schedule(now, false);
}

void TableController::AutoPassWord(double now) {
    AutoPass = !AutoPass;
    // autoPassSituation is kept, so switching off and on again within one turn does not revive a
    // pass already prepared for it.
    if (!AutoPass) {
        autoPassPending = false;
        autoPassAt = Never;
    }
    AnnounceSetting("要不起自动过", AutoPass, SaveAutoPass, now);
}

void TableController::TakeSeatBack(const std::string& command, double now) {
    // The remembered situation stays, which is why a pass called off here is not tried again in
    // the same turn.
    autoPassPending = false;
    autoPassAt = Never;
    if (AutoPlay) {
        AutoPlay = false;
        autoPlayAt = Never;
        Feedback("已取消托管。");
    }
    if (!Online || !ServiceAutoPlay) {
        return;
    }
    // A move of the player's own tells the service as much; anything else asks.
    const bool movesNow = (command == "confirm" || command == "pass") && Game.turn == 0 &&
                          Acting(Game.phase) && !(CoinBusy && !OnlinePolling()) && !CoinRetry;
    if (!movesNow) {
        OnlineRequest("online.attend", now, 0, "", "");
    }
}

// --- The clock ------------------------------------------------------------

void TableController::AidsTick(double now) {
    const int phase = Game.phase;
    if (AutoPlay && (phase == DoudizhuGame::END || phase == DoudizhuGame::IDLE)) {
        // Auto-play ends with the round.
        AutoPlay = false;
        autoPlayAt = Never;
        Say("已取消托管。");
    }
    // Stands before the blocking test, so a request under way does not hold back the time warning.
    WarnTurnTime(now);
    const bool blocked = (CoinBusy && !OnlinePolling()) || CoinRetry || leaveAsked ||
                         needsOnlineSync || LobbyVisible();
    if (blocked || !Acting(phase) || Game.turn != 0) {
        return;
    }
    // Auto-play goes first; with both switched on, the automatic pass has no part in the turn.
    if (AutoPlay) {
        AutoPlayTurn(now);
    } else if (AutoPass) {
        AutoPassTurn(now);
    }
}

void TableController::AutoPlayTurn(double now) {
    const std::string situation = Situation();
    // The situation is stored only once the table is quiet, so until then each tick comes back
    // here. If silence falls at 20.0, the move is due from 21.0.
    if (situation != autoPlaySituation) {
        // The moment starts once the turn has been told.
        if (!waiting.empty() || (AudioBusy && AudioBusy())) {
            return;
        }
        autoPlaySituation = situation;
        autoPlayAt = now + AutoPlayDelay;
    }
    if (now < autoPlayAt) {
        return;
    }
    // Set before the move, so a refused one is not repeated on every tick while the situation
    // stays the same.
    autoPlayAt = Never;
    if (Game.phase == DoudizhuGame::BID) {
        AutomaticMove("bid", Game.aiBid(0), Game.selected, now);
        return;
    }
    if (Game.phase == DoudizhuGame::DOUBLE) {
        AutomaticMove("double", Game.aiDouble(0), Game.selected, now);
        return;
    }
    const SeatView view = PlayerSeat();
    const DoudizhuGame::Cards chosen =
        ComputerChoice ? ComputerChoice(view) : DoudizhuGame::Cards{};
    // The choice is checked against the real hand and target before it is used. An empty or unfit
    // one becomes a pass when there is something to beat.
    if (DoudizhuGame::count(chosen) > 0 && Playable(view.hand, chosen, view.target)) {
        AutomaticMove("play", 0, chosen, now);
    } else if (Game.target) {
        AutomaticMove("pass", 0, {}, now);
    } else {
        // A lead must play something: the first lead the hand has.
        const std::vector<DoudizhuGame::Move> leads =
            DoudizhuGame::legalMoves(view.hand, std::nullopt);
        if (!leads.empty()) {
            AutomaticMove("play", 0, leads.front().cards, now);
        }
    }
}

void TableController::AutoPassTurn(double now) {
    if (Game.phase != DoudizhuGame::PLAY || !Game.target ||
        !DoudizhuGame::legalMoves(Game.hands[0], Game.target).empty()) {
        return;
    }
    const std::string situation = Situation();
    // The pass takes three steps over several ticks: note the new turn, say the line once the
    // audio is idle, then pass after the delay.
    if (situation != autoPassSituation) {
        autoPassSituation = situation;
        autoPassPending = true;
        autoPassAt = Never;
    }
    const bool quiet = waiting.empty() && !(AudioBusy && AudioBusy());
    if (autoPassPending && quiet) {
        autoPassPending = false;
        Say("要不起。");
        autoPassAt = now + AutoPassDelay;
        return;
    }
    // Only queued sentences hold the pass back here, not audio still playing. Said at 30.0, the
    // line is followed by the pass at 31.0 or, with sentences waiting, once they are gone.
    if (autoPassAt != Never && now >= autoPassAt && waiting.empty()) {
        autoPassAt = Never;
        AutomaticMove("pass", 0, {}, now);
    }
}

void TableController::AutomaticMove(const std::string& kind, int value,
                                    const DoudizhuGame::Cards& cards, double now) {
    automaticMove = true;
    // With a transport the move goes out as a request; without one it is made on the game directly
    // and its answer handed to Act.
    if (CoinTransport) {
        if (kind == "play") {
            Game.selected = cards;
        }
        CoinAction(kind, now, value,
                   kind == "pass" ? std::nullopt : std::optional<DoudizhuGame::Cards>(cards));
    } else {
        const std::string refusal = kind == "pass"   ? Game.pass(0)
                                    : kind == "play" ? Game.play(0, cards)
                                                     : Game.choose(0, value);
        Act(refusal, now, false);
    }
    automaticMove = false;
}

// --- Online ---------------------------------------------------------------

void TableController::SyncTurnClock(const std::optional<CoinState>& state, double now) {
    // Without a deciding phase and time left there is no turn to time, and forgetting the identity
    // makes the next one start afresh.
    if (!state || !Acting(state->phase) || state->turnRemainingMs <= 0) {
        turnClockIdentity.clear();
        turnDeadline = Never;
        turnWarned = false;
        return;
    }
    // One turn is one revision of the table; the same turn seen again never
    // gets longer.
    const std::string identity = RoundId + ":" + std::to_string(LobbyRevision);
    // Example: 15000 ms told at 100 gives 115. The same revision seen at 102 with 14000 ms would
    // give 116, and the minimum keeps 115. LobbyRevision must already match the state when this
    // runs.
    double deadline = now + state->turnRemainingMs / 1000.0;
    if (identity == turnClockIdentity) {
        deadline = std::min(deadline, turnDeadline);
    } else {
        turnWarned = false;
    }
    turnClockIdentity = identity;
    turnDeadline = deadline;
}

void TableController::WarnTurnTime(double now) {
    if (!Online || LobbyVisible() || turnWarned || turnDeadline == Never || Game.turn != 0 ||
        !Acting(Game.phase) || AutoPlay || ServiceAutoPlay) {
        return;
    }
    const double left = turnDeadline - now;
    if (left > WarnAt) {
        return;
    }
    // Marked before the lower limit is tested: first noticed at 9.4 seconds it is spoken, first
    // noticed at 7 it is used up in silence, as the sentence would no longer be true.
    turnWarned = true;
    if (left > WarnUntil) {
        Say("还剩10秒。");
    }
}

void TableController::TellServiceAutoPlay(std::vector<Waiting>& text) {
    // Speaks of changes only, so repeated states with the same flag add nothing to the text.
    if (ServiceAutoPlay == serviceAutoPlayTold) {
        return;
    }
    serviceAutoPlayTold = ServiceAutoPlay;
    text.push_back(
        {ServiceAutoPlay ? "你连续两次超时，已由系统托管，任意操作即可取消。" : "已取消托管。"});
}

}  // namespace SorrelDesktop
