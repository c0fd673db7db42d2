/*
 * Runs a doudizhu table for a player who listens: command words, card touches and clock ticks come
 * in, and sentences, sounds and service requests go out. Command filters a word through the leave
 * question, pause, help and lobby before PlayingWord applies it to the round. Without a coin
 * transport, moves change Game directly and Act presents the result; with one, CoinAction sends a
 * request instead. Sentences wait in one queue while sounds play, and Tick drains it before any
 * computer seat moves. Schedule keeps the time of that move in NextComputer, where Never means
 * none is due.
 */
#include "doudizhu/controller/TableController.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "base/Utf16.h"
#include "doudizhu/audio/AudioPlan.h"
#include "doudizhu/controller/ActionSentences.h"

namespace SorrelDesktop {

// lastMultiplier starts at the game's present multiplier, so the first Act reports a rise only if
// the value has grown since construction.
TableController::TableController(DoudizhuGame& game, bool android, bool musicEnabled,
                                 std::function<void(bool)> saveMusicPort)
    : Game(game),
      MusicEnabled(musicEnabled),
      lastMultiplier(game.multiplier()),
      IsAndroid(android),
      HelpPages(SplitHelp(Instructions())),
      saveMusic(std::move(saveMusicPort)) {}

void TableController::EnableModeSelection() {
    LobbyStage = "modes";
    ModeSelection = true;
    LobbyIndex = 0;
}

bool TableController::CardBrowsingAvailable() const {
    return Active && !Closed && !Help && !LobbyVisible() && DoudizhuGame::count(Game.hands[0]) > 0;
}

// --- Speaking -------------------------------------------------------------

void TableController::Say(const std::string& text) {
    Queue(text, false);
}

// Behind sounds still playing, and behind sentences already waiting, so
// nothing is said out of turn or lost to a later one.
void TableController::Queue(const std::string& text, bool noted) {
    // Notice takes the newest text even when it has to wait; Schedule measures Notice to decide
    // how long the listener needs.
    Notice = text;
    // A non-empty queue is reason enough to wait, even in silence: otherwise a new sentence could
    // overtake older ones that Tick has not yet spoken.
    if (!waiting.empty() || (AudioBusy && AudioBusy())) {
        waiting.push_back({text, noted});
        return;
    }
    if (Speak) {
        Speak(text);
    }
}

// AudioBusy is asked again before each sentence, because speaking one may make the audio busy; the
// rest then stay queued for a later Tick.
void TableController::SpeakWaiting(double now) {
    bool spoke = false;
    while (!waiting.empty() && !(AudioBusy && AudioBusy())) {
        const std::string text = std::move(waiting.front().text);
        waiting.pop_front();
        spoke = true;
        if (Speak) {
            Speak(text);
        }
    }
    // A computer seat gives the last of them time to be heard.
    if (spoke && waiting.empty() && NextComputer != Never) {
        // max can delay the computer but never hurry it: with a move due at 10.0 and the last
        // sentence spoken at 9.5, the move shifts to 10.3, while one due at 12.0 stays.
        NextComputer = std::max(NextComputer, now + 0.8);
    }
}

// Empties the queue and stops the current speech. Unheard lines are passed to Note so they are not
// lost, except those noted earlier and the prompt `actedOn`, which the player has just answered.
void TableController::CutSpeech(const std::string& actedOn) {
    for (const Waiting& cut : std::exchange(waiting, {})) {
        if (!cut.noted && cut.text != actedOn && Note) {
            Note(cut.text);
        }
    }
    if (StopSpeech) {
        StopSpeech();
    }
}

// The noted flag applies to a whole queue entry, so plain parts are merged into one sentence while
// noted parts are queued alone. Parts noted A, plain B, plain C become two entries, A and BC, in
// their original order.
void TableController::SayAll(const std::vector<Waiting>& parts) {
    std::string joined;
    for (const Waiting& part : parts) {
        if (!part.noted) {
            joined += part.text;
            continue;
        }
        if (!joined.empty()) {
            Queue(std::exchange(joined, std::string()), false);
        }
        Queue(part.text, true);
    }
    if (!joined.empty()) {
        Queue(joined, false);
    }
}

bool TableController::VoicesCarry() const {
    // Online, two seats of one voice would sound alike.
    return EffectsEnabled && !(VoicesUnheard && VoicesUnheard()) &&
           !(Online && Game.voices[1] == Game.voices[2]);
}

// Every line of the action goes to Note, but `told` receives just those the recorded voices do not
// carry. They are marked as noted, so CutSpeech will not note them a second time.
void TableController::TellAction(const DoudizhuGame::Action& action, std::vector<Waiting>& told) {
    const bool carried = VoicesCarry();
    RecordPlay(action);
    const auto wording =
        BriefWording ? ActionSentences::Wording::Brief : ActionSentences::Wording::Full;
    for (const ActionSentences::Line& line : ActionSentences::Of(Game, action, wording)) {
        if (Note) {
            Note(line.Text);
        }
        if (!line.Voiced || !carried) {
            told.push_back({line.Text, true});
        }
    }
}

std::string TableController::TurnSentence() const {
    if (!ChoicePhase() || Game.turn != 0 || ChoiceHandBrowsing()) {
        return Game.briefTurn();
    }
    const std::vector<int> options = Game.choiceOptions();
    if (options.empty()) {
        return Game.briefTurn();
    }
    // BidIndex may be left over from a longer list of options, so it is clamped: index 5 with
    // three options reads the last one, index 2.
    const int chosen = options[static_cast<std::size_t>(
        std::clamp(BidIndex, 0, static_cast<int>(options.size()) - 1))];
    return std::string(Game.phase == DoudizhuGame::BID ? "轮到你叫地主，" : "轮到你选择加倍，") +
           Game.choiceLabel(chosen) + "。";
}

// Speaks at once instead of queueing as Say does, since the player expects an immediate answer to
// their own key or touch. Sentences already waiting stay in the queue.
void TableController::Feedback(const std::string& text) {
    Notice = text;
    // The waiting "your turn" line would only repeat what the player is already doing.
    if (Game.phase == DoudizhuGame::PLAY && Game.turn == 0) {
        const std::string turn = Game.briefTurn();
        std::erase_if(waiting, [&turn](const Waiting& w) { return w.text == turn; });
    }
    if (Speak) {
        Speak(text);
    }
}

// The caller's argument, such as Game.browse(1), has run before this body starts, so ConsumeEffect
// picks up the sound that step left in Game.effect and plays it ahead of the words.
void TableController::Local(const std::string& text, double now) {
    ConsumeEffect();
    Feedback(text);
    Schedule(now, false);
}

void TableController::Announce(const std::string& text, double now) {
    Say(text);
    Schedule(now, false);
}

// The switch stays as it is now even when it could not be stored.
void TableController::AnnounceSetting(const std::string& name, bool on,
                                      const std::function<void(bool)>& store, double now) {
    bool saved = true;
    if (store) {
        try {
            store(on);
        } catch (...) {
            saved = false;
        }
    }
    Announce(saved ? name + (on ? "已开启" : "已关闭") : name + "设置保存失败，请重新设置。", now);
}

// The level is switched before it is stored, so a failing store leaves the new level in use and
// only changes what is announced.
void TableController::LevelWord(double now) {
    Click();
    Level = Level == ComputerLevel::Expert ? ComputerLevel::Normal : ComputerLevel::Expert;
    try {
        if (SaveLevel) {
            SaveLevel(Level);
        }
    } catch (...) {
        Announce("电脑水平设置保存失败，请重新设置。", now);
        return;
    }
    // A round keeps the level it was started with.
    const bool playing = Game.phase == DoudizhuGame::BID || Game.phase == DoudizhuGame::DOUBLE ||
                         Game.phase == DoudizhuGame::PLAY;
    // Online comes first: there the level waits for a game against the computer, whatever the
    // phase. Otherwise a running round defers it to the next one.
    const char* when = Online ? "，人机对战时生效" : playing ? "，下一局生效" : "";
    Announce(std::string("电脑水平改为") + ComputerLevels::Label(Level) + when + "。", now);
}

void TableController::PlayEffect(const std::string& id) {
    if (EffectsEnabled && !id.empty() && Effect) {
        Effect(id);
    }
}

void TableController::Click() {
    PlayEffect("click");
}

// Taking the effect out of Game makes it play once. A bomb also changes Track, which is handed to
// Music at a later call, such as the one at the end of Act.
void TableController::ConsumeEffect() {
    const std::string id = std::exchange(Game.effect, std::string());
    if (id == "bomb") {
        Track = "exciting";
    }
    PlayEffect(id);
}

// --- Commands -------------------------------------------------------------

void TableController::Command(const std::string& command, double now) {
    if (Closed) {
        return;
    }
    SyncChoiceHandBrowsing();
    UpdatePreviewClock(now);

    // While the leave question is open, any other word is an answer to it and is not carried out
    // as a command. Pause and resume pass through, and Pause withdraws the question.
    if (leaveAsked && command != "pause" && command != "resume") {
        AnswerLeave(command, now);
        return;
    }
    if (command == "pause") {
        Pause();
        return;
    }
    if (command == "resume") {
        Resume(now);
        return;
    }
    // The lobby gets the first chance to step back. After that, a round in progress on an active
    // table asks for confirmation, and in the remaining cases the table is left directly.
    if (command == "exit" || command == "back") {
        if (HandleLobbyBack(now)) {
            return;
        }
        const int phase = Game.phase;
        if (Active && phase != DoudizhuGame::IDLE && phase != DoudizhuGame::END) {
            AskToLeave();
            return;
        }
        LeaveTable();
        return;
    }
    if (command == "menu") {
        Pause();
        if (OpenMenu) {
            OpenMenu();
        }
        return;
    }
    // A paused table ignores everything below; the words above must work without an active table,
    // as resume is what makes it active again.
    if (!Active) {
        return;
    }

    if (command == "continue") {
        if (Help) {
            LeaveHelp(now);
        }
        return;
    }
    if (command == "visual") {
        VisualMode = !VisualMode;
        if (VisualModeChanged) {
            VisualModeChanged(VisualMode);
        }
        if (VisualMode) {
            Announce("已切换看牌操作。" + VisualInstructions(), now);
        } else {
            Announce(std::string("已切换语音手势操作。") +
                         (IsAndroid ? "单指左右浏览，上滑拿起，双击出牌。"
                                    : "左右浏览，上光标拿起，回车出牌。"),
                     now);
        }
        return;
    }
    if (command == "player0" || command == "player1" || command == "player2") {
        // The last character is the seat number: "player2" gives '2' - '0' = 2.
        Say(Game.playerInfo(command.back() - '0'));
        Schedule(now, true);
        return;
    }
    if (command == "music") {
        Click();
        MusicEnabled = !MusicEnabled;
        if (Music) {
            // With music switched off or help open, an empty track name is sent instead of the
            // current track.
            Music(MusicEnabled && !Help ? Track : std::string());
        }
        AnnounceSetting("背景音乐", MusicEnabled, saveMusic, now);
        return;
    }
    if (command == "brief") {
        BriefWording = !BriefWording;
        AnnounceSetting("简洁播报", BriefWording, SaveBriefWording, now);
        return;
    }
    if (command == "level") {
        LevelWord(now);
        return;
    }
    if (command == "effects") {
        EffectsEnabled = !EffectsEnabled;
        if (EffectsEnabled) {
            Click();
        } else if (StopEffects) {
            // What waited for the sounds is said now rather than dropped.
            StopEffects();
        }
        Announce(std::string("音效") + (EffectsEnabled ? "已开启" : "已关闭"), now);
        return;
    }
    if (command == "autopass") {
        AutoPassWord(now);
        return;
    }
    // Settings and player questions above still work inside help. From here on, help takes every
    // word, and after it the lobby does, so the words further down reach a visible table only.
    if (Help) {
        HelpCommand(command, now);
        return;
    }
    if (command == "help") {
        OpenHelp();
        return;
    }
    if (LobbyVisible()) {
        LobbyCommand(command, now);
        return;
    }

    if (command == "turn") {
        Announce(TurnSentence(), now);
        return;
    }
    if (command == "lastplay") {
        Say(Game.lastPlaySummary());
        Schedule(now, true);
        return;
    }
    if (command == "bottom") {
        Feedback(Game.landlord < 0 ? std::string("确定地主后才能查看底牌。")
                                   : "底牌：" + DoudizhuGame::describeCards(Game.bottom) + "。");
        return;
    }
    if (command == "status") {
        Say(Game.status() + "你的手牌：" + DoudizhuGame::describeCards(Game.hands[0]) +
            "。已拿起：" + DoudizhuGame::describeCards(Game.selected));
        Schedule(now, true);
        return;
    }
    if (command == "count") {
        CountWord(now);
        return;
    }
    if (command == "played") {
        PlayedWord(now);
        return;
    }
    if (command == "autoplay") {
        AutoPlayWord(now);
        return;
    }
    // This does not end the command: once the seat is dealt with, the same word goes on to act on
    // the round below.
    if (ActsOnRound(command)) {
        TakeSeatBack(command, now);
    }

    const int phase = Game.phase;
    if (command == "hint" && phase != DoudizhuGame::PLAY) {
        Feedback(AidAnswer(command));
        return;
    }
    if ((command == "home" || command == "end") &&
        (phase == DoudizhuGame::PREVIEW || phase == DoudizhuGame::PLAY)) {
        Local(Game.browseEnd(command == "end"), now);
        return;
    }
    // No move can be made while the cards are previewed. Browsing works, confirm repeats a failed
    // request, and other words repeat the turn line.
    if (phase == DoudizhuGame::PREVIEW) {
        if (command == "left" || command == "up") {
            Local(Game.browse(-1), now);
        } else if (command == "right" || command == "down") {
            Local(Game.browse(1), now);
        } else if (command == "confirm" && CoinRetry) {
            Resend();
        } else {
            Feedback(Game.briefTurn());
        }
        return;
    }
    if (HandleChoiceHandBrowsing(command, now)) {
        return;
    }
    PlayingWord(command, now);
}

// The playing words, once nothing before them took the word.
void TableController::PlayingWord(const std::string& command, double now) {
    const int phase = Game.phase;
    const bool choice = ChoicePhase();

    // An outstanding or failed request must not be joined by a second move, but browsing the hand
    // during play is still allowed. An online poll also sets CoinBusy without blocking the player,
    // so in that case the words continue below unless a retry is due.
    if (CoinBusy || CoinRetry) {
        if (phase == DoudizhuGame::PLAY && (command == "left" || command == "right")) {
            Local(Game.browse(command == "left" ? -1 : 1), now);
            return;
        }
        if (CoinBusy && !OnlinePolling()) {
            if (command == "confirm") {
                Feedback("正在同步牌局，请稍候。");
            }
            return;
        }
    }
    // After a failure the sole way forward is to send the same request again; other words are
    // swallowed so that no different move replaces it.
    if (CoinRetry) {
        if (command == "confirm") {
            Resend();
        }
        return;
    }

    if (command == "clear") {
        Local(Game.lower(), now);
        return;
    }
    if (command == "hint") {
        HintWord(now);
        return;
    }
    if (command == "confirm" && (phase == DoudizhuGame::END || phase == DoudizhuGame::IDLE)) {
        // The result sounds are heard out before a new deal.
        if (AudioBusy && AudioBusy()) {
            return;
        }
        // With a service the deal comes from there, so Game.start must not run here.
        if (CoinTransport) {
            CoinAction("start", now, 0, std::nullopt);
            return;
        }
        CutSpeech();
        Click();
        Game.start();
        BidIndex = 0;
        Track = "normal";
        Act("", now, true);
        return;
    }
    if (command == "left" || command == "right" ||
        (choice && (command == "up" || command == "down"))) {
        const int direction = command == "left" || command == "up" ? -1 : 1;
        if (choice) {
            const std::vector<int> options = Game.choiceOptions();
            const int n = static_cast<int>(options.size());
            if (n > 0) {
                // The extra `+ n` keeps the index in range when stepping left: from 0 with three
                // options, (-1 % 3 + 3) % 3 = 2, the last option. Stepping right from 2 gives 0.
                BidIndex = ((BidIndex + direction) % n + n) % n;
                PlayEffect("browse");
                Feedback(Game.choiceLabel(options[static_cast<std::size_t>(BidIndex)]));
            }
            Schedule(now, false);
        } else {
            Local(Game.browse(direction), now);
        }
        return;
    }
    if (command == "up" || command == "group") {
        Local(Game.lift(command == "group"), now);
        return;
    }
    if (command == "down") {
        Local(Game.lower(), now);
        return;
    }
    if (command == "pass") {
        SubmitPass(now);
        return;
    }
    if (command != "confirm") {
        return;
    }

    const std::vector<int> options = choice ? Game.choiceOptions() : std::vector<int>();
    // Outside a choice phase the options are empty and `chosen` stays 0, which the play branches
    // do not use.
    const int chosen = options.empty() ? 0
                                       : options[static_cast<std::size_t>(std::clamp(
                                             BidIndex, 0, static_cast<int>(options.size()) - 1))];
    // With a service, turn and selection are checked here first, so an obviously wrong confirm is
    // answered at once and costs no request. The game itself is not changed on this path.
    if (CoinTransport) {
        if (Game.turn != 0) {
            Feedback("还没轮到你。");
            return;
        }
        if (phase == DoudizhuGame::BID || phase == DoudizhuGame::DOUBLE) {
            CoinAction(phase == DoudizhuGame::BID ? "bid" : "double", now, chosen, Game.selected);
            return;
        }
        if (!CanPlaySelection()) {
            Feedback("选牌无效或不能压过上一手，请重新选牌。");
            PlayEffect("invalid");
            return;
        }
        CoinAction("play", now, 0, Game.selected);
        return;
    }
    // play() clears the selection it is handed, so hand it a copy.
    const DoudizhuGame::Cards cards = Game.selected;
    // Must be read before the move: afterwards the turn has changed, and CutSpeech could no longer
    // recognise the waiting prompt the player has just answered.
    const std::string turnLine = TurnSentence();
    const std::string refusal = choice ? Game.choose(0, chosen) : Game.play(0, cards);
    // A refused move leaves the queue alone, so sentences still waiting are heard.
    if (refusal.empty()) {
        CutSpeech(turnLine);
    }
    Act(refusal, now, false);
}

// --- Turn flow ------------------------------------------------------------

void TableController::Act(const std::string& error, double now, bool newGame) {
    if (!error.empty()) {
        PlayEffect("invalid");
        Feedback(error);
        Schedule(now, false);
        return;
    }

    const std::string effect = std::exchange(Game.effect, std::string());
    const std::optional<DoudizhuGame::Action> action = std::exchange(Game.action, std::nullopt);
    // Zero stands for an empty table here, when there is no move to beat.
    const int tableType = Game.target ? Game.target->type : 0;
    // A round won with a bomb or rocket on the table carries the effect "win" or "lose" rather
    // than "bomb", so the table's move is checked as well.
    if (effect == "bomb" ||
        ((effect == "win" || effect == "lose") &&
         (tableType == DoudizhuGame::BOMB || tableType == DoudizhuGame::ROCKET))) {
        Track = "exciting";
    }

    SyncChoiceHandBrowsing();
    if (!ChoiceHandBrowsing()) {
        BidIndex = 0;
    }

    // Schedule keeps a time that is already set. Clearing it here gives the next computer seat a
    // fresh delay counted from this step.
    NextComputer = Never;

    const std::vector<std::string> cues = std::exchange(Game.voiceCues, {});
    const int multiplier = Game.multiplier();
    const std::vector<AudioCue> plan =
        AudioPlan::Create(effect, cues, lastMultiplier < multiplier, Game.spring, tableType);
    // Updated after the plan is made, which needs the old value: going from 2 to 4 counts as a
    // rise once, and the next step compares 4 with 4.
    lastMultiplier = multiplier;
    if (EffectsEnabled && !plan.empty() && Sequence) {
        Sequence(plan);
    }

    // Has to happen before TellAction, which records the new action.
    if (newGame) {
        played.Clear();
    }
    std::vector<Waiting> told;
    if (action) {
        TellAction(*action, told);
    }
    std::string sentence = TurnSentence();
    if (newGame) {
        sentence = Game.name(1) + "，" + Game.name(2) + "。" + sentence;
    }
    if (Game.phase == DoudizhuGame::END) {
        // The player wins if the landlord won and is seat 0, or if a different seat won and the
        // landlord is not seat 0. With landlord 1 and winner 2 this is false != true, a win; with
        // landlord 0 and winner 1 it is false != false, a loss.
        const bool won = (Game.winner == Game.landlord) != (Game.landlord != 0);
        sentence = std::string("你") + (won ? "赢了" : "输了") + "。";
        if (CoinTransport) {
            sentence += CoinChange();
        }
        sentence += RestartPrompt();
    }
    told.push_back({sentence, false});

    SayAll(told);
    if (Music) {
        Music(MusicEnabled ? Track : std::string());
    }
    Schedule(now, false);
}

std::string TableController::CoinChange() const {
    // Through unsigned arithmetic: the magnitude of the lowest int64 has no int64.
    const std::uint64_t magnitude = CoinDelta < 0 ? 0 - static_cast<std::uint64_t>(CoinDelta)
                                                  : static_cast<std::uint64_t>(CoinDelta);
    return std::string(CoinDelta < 0 ? "扣除" : "获得") + std::to_string(magnitude) + "金币，余额" +
           std::to_string(CoinBalance) + "金币。";
}

// Decides whether a computer seat may move and when. If the table is online, paused, in help, in
// the lobby, awaiting an answer or on the player's own turn, the pending time is dropped.
void TableController::Schedule(double now, bool query) {
    const int phase = Game.phase;
    const bool computerMayAct = !Online && !LobbyVisible() && Active && !Help && !leaveAsked &&
                                !CoinBusy && !CoinRetry && Game.turn != 0 &&
                                (phase == DoudizhuGame::BID || phase == DoudizhuGame::PLAY ||
                                 phase == DoudizhuGame::DOUBLE);
    if (!computerMayAct) {
        NextComputer = Never;
        return;
    }
    if (query) {
        // Time to hear the answer out before the next seat speaks.
        const double listen = 0.11 * static_cast<double>(Utf16::Units(Notice));
        NextComputer = now + std::max(0.8, std::min(20.0, listen));
    } else if (NextComputer == Never) {
        NextComputer = now + 0.8;
    }
    // The computer's move is requested ahead, while the delay is still running. fetchingComputer
    // is set before the call so that a nested Schedule cannot send a second request, and the
    // planned time is put back afterwards in case CoinAction altered it.
    if (deferredComputers && computerSteps.empty() && !fetchingComputer && CoinTransport) {
        computerPresentAt = NextComputer;
        fetchingComputer = true;
        CoinAction("computer", now, 0, std::nullopt);
        NextComputer = computerPresentAt;
    }
}

void TableController::Tick(double now) {
    SyncChoiceHandBrowsing();
    UpdatePreviewClock(now);
    // Runs before the check below, so the online side is called even while the table is paused, in
    // help or closed.
    OnlineTick(now);

    if (!Active || Help || Closed) {
        return;
    }
    // Speaking never waits for the coin service.
    SpeakWaiting(now);
    AidsTick(now);
    if (CoinBusy || CoinRetry) {
        return;
    }
    if (Game.phase == DoudizhuGame::PREVIEW) {
        // Once the preview time is over, the service is asked for the current state. The CoinBusy
        // check above keeps this from repeating on every tick while the answer is awaited.
        if (!Online && CoinTransport && now >= previewDeadline) {
            CoinAction("sync", now, 0, std::nullopt);
        }
        return;
    }
    // No seat moves before what the last one did has been said.
    if (!waiting.empty() || now < NextComputer) {
        return;
    }
    // Cleared before acting so the same move cannot fire again on the next tick; the step's own
    // handling sets the next time.
    NextComputer = Never;
    // A step fetched earlier is presented as if its answer had just arrived. The receipt and
    // coinRequestId get the same new identifier, and the kind and CoinBusy are set to match,
    // before AcceptCoinReceipt takes it.
    if (!computerSteps.empty()) {
        CoinReceipt receipt = std::move(computerSteps.front());
        computerSteps.pop_front();
        coinKind = "computer";
        coinRequestId = NewRequestId();
        receipt.requestId = coinRequestId;
        CoinBusy = true;
        AcceptCoinReceipt(receipt, std::nullopt, now);
    } else if (!CoinTransport) {
        Game.stepComputer();
        Act("", now, false);
    } else {
        CoinAction("computer", now, 0, std::nullopt);
    }
}

void TableController::AskToLeave() {
    leaveAsked = true;
    NextComputer = Never;
    // Leaving may cut speech short; the question must be heard now.
    CutSpeech();
    Feedback(IsAndroid ? "确定退出吗？退出将结束本局。单指双击确认，双指长按取消。"
                       : "确定退出吗？退出将结束本局。回车确认，Esc取消。");
}

void TableController::AnswerLeave(const std::string& command, double now) {
    // Cleared first, because Schedule would refuse to set a computer's move while the question is
    // open. A second back asks again, and any word except confirm cancels the exit.
    leaveAsked = false;
    if (command == "confirm") {
        LeaveTable();
    } else if (command == "exit" || command == "back") {
        AskToLeave();
    } else {
        Feedback("已取消退出。" + TurnSentence());
        Schedule(now, false);
    }
}

void TableController::LeaveTable() {
    // Pausing first silences speech, effects and music and notes unheard lines. Closed then makes
    // Command and Resume return at once, and Exit is called last, when the session is finished.
    Pause();
    Closed = true;
    computerSteps.clear();
    Game.finishSession();
    if (Exit) {
        Exit();
    }
}

void TableController::Pause() {
    Active = false;
    leaveAsked = false;
    NextComputer = Never;
    // Sentences cut here are not repeated on resuming; they survive through Note, and Resume
    // speaks a new prompt for the present state.
    CutSpeech();
    if (StopEffects) {
        StopEffects();
    }
    if (Music) {
        Music("");
    }
}

void TableController::Resume(double now) {
    // A second resume must not repeat the prompt, and a closed table cannot be reopened.
    if (Active || Closed) {
        return;
    }
    Active = true;
    UpdatePreviewClock(now);
    if (Music) {
        Music(MusicEnabled && !Help ? Track : std::string());
    }
    // The welcome is spoken on the first resume and left out of later ones.
    std::string sentence = welcomed ? std::string() : Welcome();
    welcomed = true;
    if (Help) {
        sentence += HelpPrompt();
    } else if (LobbyVisible()) {
        sentence += LobbyPrompt();
    } else if (Game.phase == DoudizhuGame::IDLE) {
        sentence += StartPrompt();
    } else {
        sentence += TurnSentence();
    }
    // Active is already true here, so the Schedule inside Announce can give a waiting computer
    // seat a new time.
    Announce(sentence, now);
}

void TableController::SubmitPass(double now) {
    // Passing needs a move to pass on, so a player who leads the round, with no target, is refused
    // below.
    if (Game.phase == DoudizhuGame::PLAY && Game.turn == 0 && Game.target) {
        if (CoinTransport) {
            CoinAction("pass", now, 0, std::nullopt);
        } else {
            // TurnSentence is read before Game.pass hands the turn on, so the waiting prompt is
            // matched and not noted.
            CutSpeech(TurnSentence());
            Act(Game.pass(0), now, false);
        }
        return;
    }
    Feedback(Game.turn != 0 ? "还没轮到你。" : "本轮领出不能过牌。");
    PlayEffect("invalid");
}

bool TableController::CanPlaySelection() const {
    // Checks the lifted cards against the hand rank by rank. The same cards may be read as more
    // than one kind of move, and a single reading that beats the target is enough.
    for (std::size_t r = 0; r < Game.selected.size(); ++r) {
        if (Game.selected[r] > Game.hands[0][r]) {
            return false;
        }
    }
    const std::vector<DoudizhuGame::Move> readings = DoudizhuGame::classify(Game.selected);
    return std::any_of(readings.begin(), readings.end(), [this](const DoudizhuGame::Move& move) {
        return DoudizhuGame::beats(move, Game.target);
    });
}

// --- Touches --------------------------------------------------------------

void TableController::PointCard(int rank, const std::string& action, double now) {
    if (!Active || Closed || Help || LobbyVisible()) {
        return;
    }
    const bool blocked = (CoinBusy && !OnlinePolling()) || CoinRetry;
    // Focusing a card stays possible during a blocking request, while touches that lift or lower
    // cards are ignored.
    if (blocked && action != "focus") {
        return;
    }
    // Outside visual mode a touch can focus a card but not move it. The rank check also protects
    // the array indexing below.
    if ((!VisualMode && action != "focus") || rank < 0 || rank > 14) {
        return;
    }
    const auto r = static_cast<std::size_t>(rank);
    if (Game.hands[0][r] <= 0) {
        return;
    }
    TakeSeatBack("point", now);
    Game.cursor = rank;
    SyncChoiceHandBrowsing();

    // While bidding or doubling, any touch on a card just reads it out, since cards cannot be
    // lifted yet.
    if (ChoicePhase()) {
        BeginChoiceHandBrowsing();
        Feedback(Game.currentCard());
        Schedule(now, false);
        return;
    }
    if (Game.phase == DoudizhuGame::PREVIEW) {
        UpdatePreviewClock(now);
        Feedback(Game.currentCard() + "。" + Game.briefTurn());
        return;
    }
    if (action == "focus") {
        PlayEffect("browse");
        Feedback(DoudizhuGame::RANKS[r] + "，共" + std::to_string(Game.hands[0][r]) + "张，已拿起" +
                 std::to_string(Game.selected[r]) + "张。");
        Schedule(now, false);
    } else if (action == "take" || action == "group") {
        Local(Game.lift(action == "group"), now);
    } else if (action == "lower") {
        if (Game.phase != DoudizhuGame::PLAY || Game.turn != 0) {
            // The text is passed as an error, so Act plays the refusal sound, speaks it and leaves
            // the game as it was.
            Act("轮到你出牌时才能放下牌。", now, false);
        } else if (Game.selected[r] > 0) {
            Game.selected[r] -= 1;
            // Local plays this through ConsumeEffect, so it must be set before the call. With two
            // cards lifted, one is put back and the sentence names the one that remains.
            Game.effect = "put";
            Local("放下一张" + DoudizhuGame::RANKS[r] + "，还拿起" +
                      std::to_string(Game.selected[r]) + "张。",
                  now);
        }
    }
}

void TableController::ChooseOption(int index, double now) {
    // A touch can arrive after the options have gone, so the phase, the turn and, below, the index
    // are checked again before it counts as a choice.
    if (!Active || Closed || Help || LobbyVisible() || !ChoicePhase() || Game.turn != 0) {
        return;
    }
    if (index < 0 || index >= static_cast<int>(Game.choiceOptions().size())) {
        return;
    }
    choiceBrowsePhase = -1;
    // Must be set before the call, because confirm reads the choice from BidIndex.
    BidIndex = index;
    Command("confirm", now);
}

// --- Requests -----------------------------------------------------------

// A failed request goes out again unchanged, with its own identifier, so the
// service can tell a repeat from a new move.
void TableController::Resend() {
    // The flags change before the transport is called, so an answer delivered during the call
    // finds a request under way and not one still waiting for a retry.
    CoinBusy = true;
    CoinRetry = false;
    if (CoinTransport) {
        CoinTransport(PendingCoinRequest);
    }
}

}  // namespace SorrelDesktop
