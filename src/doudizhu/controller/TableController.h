#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "doudizhu/audio/AudioCue.h"
#include "doudizhu/controller/CoinRecords.h"
#include "doudizhu/controller/CoinRequestWriter.h"
#include "doudizhu/controller/PlayHistory.h"
#include "doudizhu/rules/DoudizhuGame.h"
#include "doudizhu/search/ComputerLevel.h"
#include "doudizhu/search/SeatView.h"

namespace SorrelDesktop {

// The card table's brain: turns command words, card touches and the frame
// clock into moves of the round and into what the player hears. It reaches
// the outside only through its ports, which default to doing nothing, and
// knows no time but the `now` values it is handed.
class TableController {
  public:
    static const std::string DesktopInstructions;
    static const std::string AndroidInstructions;

    TableController(DoudizhuGame& game, bool android, bool musicEnabled,
                    std::function<void(bool)> saveMusic);

    void EnableModeSelection();

    void Command(const std::string& command, double now);
    void Tick(double now);
    void Pause();
    void Resume(double now);
    void Say(const std::string& text);
    void PointCard(int rank, const std::string& action, double now);
    void ChooseOption(int index, double now);
    bool CardBrowsingAvailable() const;

    // Coin service and online lobby.
    void AcceptCoins(const CoinReply& reply, double now);
    void CoinAction(const std::string& kind, double now, int value,
                    const std::optional<DoudizhuGame::Cards>& cards);
    void LobbyChoose(int index, double now);
    bool LobbyVisible() const;
    std::vector<std::string> LobbyLabels() const;
    std::string LobbyTitle() const;
    std::string LobbyPrompt() const;
    bool OnlinePolling() const;
    // "第" + the table number in Chinese numerals + "桌" + who sits there.
    static std::string TableLabel(const LobbyTable& t);
    // A player's name as the table says it: a blank one reads "玩家".
    static std::string ShownName(const std::string& nickname);

    // Help pages and the fixed prompts, in touch or keyboard wording.
    std::string VisualInstructions() const;
    std::string Instructions() const;
    std::string Welcome() const;
    std::string StartPrompt() const;
    std::string RestartPrompt() const;
    std::string HelpReturnPrompt() const;
    std::string HelpNavigationPrompt() const;
    std::string HelpPrompt() const;
    bool HelpExitSelected() const;

    // Bidding and doubling, and browsing the hand meanwhile.
    bool ChoicePhase() const;
    bool ChoiceHandBrowsing() const;

    static constexpr double Never = std::numeric_limits<double>::infinity();

    bool Online = false;
    bool ModeSelection = false;
    std::string LobbyStage;
    std::string SeatToken;
    int LobbyIndex = 0;
    int TableId = 0;
    int LobbyEventSeq = 0;
    int LobbyRevision = 0;
    bool IsHost = false;
    std::vector<LobbyTable> Tables;

  private:
    double nextOnlinePoll = Never;
    std::string pendingOnlineMoveKind;
    std::string beforeDisconnect;
    int pollFailures = 0;
    bool needsOnlineSync = false;
    int selectedTableIndex = 0;

  public:
    std::function<void(const std::string&)> CoinTransport;
    // Where request identifiers come from; tests put a predictable source here.
    std::function<std::string()> NewRequestId = CoinRequestWriter::NewRequestId;
    std::string RoundId;
    std::string PendingCoinRequest;
    int CoinRevision = 0;
    std::int64_t CoinBalance = 0;
    std::int64_t CoinDelta = 0;
    bool CoinBusy = false;
    bool CoinRetry = false;

  private:
    std::string coinRequestId;
    std::string coinKind;
    std::deque<CoinReceipt> computerSteps;
    bool deferredComputers = false;
    bool fetchingComputer = false;
    double computerPresentAt = 0;
    std::string previewIdentity;
    double previewDeadline = Never;

  public:
    DoudizhuGame& Game;
    std::function<void(const std::string&)> Speak = [](const std::string&) {};
    std::function<void(const std::string&)> Effect = [](const std::string&) {};
    std::function<void(const std::string&)> Music = [](const std::string&) {};
    std::function<void(const std::vector<AudioCue>&)> Sequence = [](const std::vector<AudioCue>&) {
    };
    std::function<bool()> AudioBusy = [] { return false; };
    std::function<void()> Exit = [] {};
    std::function<void()> OpenMenu = [] {};
    std::function<void()> StopSpeech = [] {};
    std::function<void()> StopEffects = [] {};
    // Hands a sentence that tells one seat's action to the host's transcript;
    // it is spoken only when it also goes to Speak.
    std::function<void(const std::string&)> Note = [](const std::string&) {};
    // True when the seats' voice clips cannot be heard (no archive, a clip
    // that failed to load, no sound device), so actions must be said.
    std::function<bool()> VoicesUnheard = [] { return false; };
    bool Active = false;
    bool Help = false;
    bool Closed = false;
    bool MusicEnabled;
    bool EffectsEnabled = true;
    // 简洁播报: the other seats' plays and passes in their brief form
    // ("brief" switches it); kept through the port.
    bool BriefWording = false;
    std::function<void(bool)> SaveBriefWording = [](bool) {};
    // How the computer seats play the rounds started from now on; "level"
    // switches it and stores it through SaveLevel, which may throw.
    ComputerLevel Level = ComputerLevel::Normal;
    std::function<void(ComputerLevel)> SaveLevel;
    int BidIndex = 0;

  private:
    int choiceBrowsePhase = -1;
    int choiceBrowseDeal = 0;
    int choiceBrowseTable = 0;
    int choiceBrowseValue = 0;
    std::string choiceBrowseRound;
    std::string choiceBrowseSeat;

  public:
    std::string Notice;
    std::string Track = "welcome";

  private:
    // Sentences waiting for the audio to fall idle, spoken in order.
    struct Waiting {
        std::string text;
        bool noted = false;
    };
    std::deque<Waiting> waiting;
    int lastMultiplier;
    bool welcomed = false;
    bool leaveAsked = false;

  public:
    const bool IsAndroid;
    bool VisualMode = false;
    std::function<void(bool)> VisualModeChanged = [](bool) {};
    std::function<void(bool)> HelpModeChanged = [](bool) {};
    double NextComputer = Never;
    const std::vector<std::string> HelpPages;
    int HelpIndex = 0;

    // The aids of the card table: the counter, the plays so far, the hint,
    // passing when nothing beats the table (stored by SaveAutoPass, which may
    // throw) and auto-play (托管).
    bool AutoPass = false;
    std::function<void(bool)> SaveAutoPass;
    bool AutoPlay = false;
    // Online: the service plays the player's turns after two of them ran out.
    bool ServiceAutoPlay = false;
    // The computer's choice for the player's hand: the hint's first
    // suggestion and what auto-play plays. It is handed what the player's
    // seat can know and nothing more; by default the computer strategy.
    std::function<DoudizhuGame::Cards(const SeatView&)> ComputerChoice = StrategyChoice;
    static DoudizhuGame::Cards StrategyChoice(const SeatView& view);
    // At 高手 the hint's first suggestion is the search player's choice,
    // which takes longer than a frame: it is asked for with a ticket and its
    // answer given to SearchChoice later. Without this port the hint takes
    // ComputerChoice at every level.
    std::function<void(const SeatView&, int ticket)> AskSearchChoice;
    void SearchChoice(int ticket, const DoudizhuGame::Cards& cards, double now);

  private:
    const std::function<void(bool)> saveMusic;

    PlayHistory played;
    // Each aid acts once per situation of the round (see Situation).
    std::string hintSituation;
    std::size_t hintNext = 0;
    // The search player's choice asked for the hint: for which turn and hand,
    // under which ticket, and its answer once in.
    std::string searchSituation;
    int searchTicket = 0;
    std::optional<DoudizhuGame::Cards> searchAnswer;
    bool hintWaits = false;
    std::string autoPassSituation;
    bool autoPassPending = false;
    double autoPassAt = Never;
    std::string autoPlaySituation;
    double autoPlayAt = Never;
    bool automaticMove = false;
    bool serviceAutoPlayTold = false;
    // Online: the end of the player's turn as the service last told it.
    std::string turnClockIdentity;
    double turnDeadline = Never;
    bool turnWarned = false;

    friend struct TableControllerTestAccess;

    // Speaking and sounds.
    void Queue(const std::string& text, bool noted);
    void SpeakWaiting(double now);
    // Cuts speech short (the player's own move, pausing, help, leaving);
    // what was still waiting goes to the transcript unspoken, except
    // `actedOn`, the turn line the player has just answered.
    void CutSpeech(const std::string& actedOn = {});
    bool VoicesCarry() const;
    // Notes each sentence of the action at once and adds to `told` those its
    // clip will not say.
    void TellAction(const DoudizhuGame::Action& action, std::vector<Waiting>& told);
    // Says the parts in order: a noted sentence on its own, so the host can
    // match it with its note; the others joined.
    void SayAll(const std::vector<Waiting>& parts);
    // Whose turn it is; on the player's own choice, with the option under the cursor.
    std::string TurnSentence() const;
    void Feedback(const std::string& text);
    void Local(const std::string& text, double now);
    void Click();
    void ConsumeEffect();
    void PlayEffect(const std::string& id);

    // Turn flow.
    void Act(const std::string& error, double now, bool newGame);
    // "获得" or "扣除", the change and the balance, for the result.
    std::string CoinChange() const;
    void Schedule(double now, bool query);
    void SubmitPass(double now);
    bool CanPlaySelection() const;
    void PlayingWord(const std::string& command, double now);
    void Announce(const std::string& text, double now);
    // Stores a switch and says its new state, or that storing it failed.
    void AnnounceSetting(const std::string& name, bool on, const std::function<void(bool)>& store,
                         double now);
    void LevelWord(double now);

    // Help pages, cut by their length in UTF-16 code units.
    static std::vector<std::string> SplitHelp(const std::string& text);
    std::string ChoiceHandReturnPrompt() const;
    void OpenHelp();
    void HelpCommand(const std::string& command, double now);
    void LeaveHelp(double now);

    // Choice-phase hand browsing.
    void BeginChoiceHandBrowsing();
    void SyncChoiceHandBrowsing();
    bool HandleChoiceHandBrowsing(const std::string& command, double now);

    // The aids (TableControllerAids.cpp).
    void CountWord(double now);
    void PlayedWord(double now);
    void HintWord(double now);
    // The hint's first suggestion; none while the search player is asked.
    std::optional<DoudizhuGame::Cards> FirstSuggestion(const SeatView& view);
    std::string HintSituation() const;
    void AutoPlayWord(double now);
    void AutoPassWord(double now);
    // "count", "played", "hint" or "autoplay".
    static bool AidWord(const std::string& command);
    // The answer to an aid asked for where it has nothing to do.
    std::string AidAnswer(const std::string& command) const;
    // Every word but those that only tell (turn, last play, status, count,
    // played, help) and the switches acts on the round. It first takes the
    // seat back from auto-play and from a pass the table was about to make.
    static bool ActsOnRound(const std::string& command);
    void TakeSeatBack(const std::string& command, double now);
    void AidsTick(double now);
    void AutoPlayTurn(double now);
    void AutoPassTurn(double now);
    void WarnTurnTime(double now);
    // Sends or plays a move the table makes for the player: like the
    // player's own, but it cuts no speech.
    void AutomaticMove(const std::string& kind, int value, const DoudizhuGame::Cards& cards,
                       double now);
    // Who acts and what lies on the table: a new one means a new turn.
    std::string Situation() const;
    std::string DealName() const;
    void RecordPlay(const DoudizhuGame::Action& action);
    // What the player's seat knows of the round in play.
    SeatView PlayerSeat() const;
    void SyncTurnClock(const std::optional<CoinState>& state, double now);
    void TellServiceAutoPlay(std::vector<Waiting>& text);

    // Closes the table for good and asks the host to leave.
    void LeaveTable();
    // Leaving a round that runs ends it: one question first, which the next
    // word answers ("confirm" leaves, anything else stays).
    void AskToLeave();
    void AnswerLeave(const std::string& command, double now);

    // Coin service and online lobby.
    void Resend();
    void AcceptCoinReceipt(const CoinReceipt& reply,
                           const std::optional<std::vector<std::optional<CoinReceipt>>>& following,
                           double now);
    void CoinFailure(const CoinReceipt& reply, double now);
    void TakeCoinState(const CoinState& state, double now);
    void SyncPreview(const CoinState& state, double now);
    void UpdatePreviewClock(double now);
    void ApplyOnlineState(const CoinState& g);
    bool HandleLobbyBack(double now);
    bool LobbyCommand(const std::string& command, double now);
    void OnlineTick(double now);
    std::string LobbySeatLabel(int seat) const;
    std::string TableTitle() const;
    double PollDelay() const;
    void LobbyConfirm(double now);
    void ReturnToStage(const std::string& stage);
    void OnlineRequest(const std::string& kind, double now, int table, const std::string& action,
                       const std::string& moveKind);
    void OnlineMove(const std::string& kind, double now, int value,
                    const std::optional<DoudizhuGame::Cards>& cards);
    void AcceptOnline(const CoinReply& r, double now);
    void AcceptOnlineCore(CoinReply& r, double now);
    void OnlineUnseated(bool polling, std::size_t oldTableCount, int oldTableId);
    void OnlineFailure(const CoinReply& r, bool polling, double now);
    void AddOnlineAction(const CoinEvent& e, std::vector<AudioCue>& plan,
                         std::vector<Waiting>& text, bool automatic, int seq);
};

}  // namespace SorrelDesktop
