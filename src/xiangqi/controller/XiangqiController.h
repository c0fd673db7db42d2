#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "xiangqi/controller/XiangqiHistory.h"
#include "xiangqi/controller/XiangqiReview.h"
#include "xiangqi/rules/XiangqiGame.h"

namespace SorrelDesktop {

// The chess table's behaviour apart from drawing and platform work: setup,
// cursor, lifting and placing pieces, the engine's turns, menus, help, the
// record browser, questions about the board, hints and the review of a
// game. Everything outward goes through the ports.
class XiangqiController {
  public:
    // Stage values.
    static constexpr int ChoosingLevel = 0;
    static constexpr int ChoosingSide = 1;
    static constexpr int Playing = 2;
    static constexpr int ChoosingEndgame = 3;
    // Think times of the engine's analyses.
    static constexpr int HintMs = 1000;
    static constexpr int ReviewMs = 300;

    static const std::array<std::string, 5> Difficulties;
    static const std::array<int, 5> ThinkMs;

    static const std::vector<std::string> SetupMenu;
    static const std::vector<std::string> SetupMenuCommands;
    static const std::vector<std::string> GameMenu;
    static const std::vector<std::string> GameMenuCommands;
    static const std::vector<std::string> EndMenu;
    static const std::vector<std::string> EndMenuCommands;
    // A menu as the desktop words it: "exit" ends the program, with no tool to go back to.
    static std::vector<std::string> AtTheDesktop(std::vector<std::string> items);

    static const std::string RulesHelp;
    // How strong each level is, as measured against the one below.
    static const std::string LevelsHelp;
    static const std::string DesktopHelp;
    static const std::string AndroidHelp;

    const bool IsAndroid;
    // The phone's engine by its name; at the desktop whichever engine answers.
    std::string EngineName() const { return IsAndroid ? "皮卡鱼" : "象棋引擎"; }

    std::function<void(const std::string&)> Speak = [](const std::string&) {};
    std::function<void(const std::string&)> Sound = [](const std::string&) {};
    std::function<void(const std::string&)> Engine = [](const std::string&) {};
    std::function<void(const std::string&)> Persist = [](const std::string&) {};
    // Left empty: moves and game ends are then spoken through Speak.
    std::function<void(const std::string&)> Narrate;
    std::function<void()> Stop = [] {};
    std::function<void()> CancelEngine = [] {};
    std::function<void()> Exit = [] {};
    // An analysis request ("ticket:milliseconds:moves"); false when the host
    // has none.
    std::function<bool(const std::string&)> Analyse = [](const std::string&) { return false; };
    // The cursor has moved on the board: the point's file (1 to 9 from the
    // player's right) and rank (1 to 10 from the player's back rank).
    std::function<void(int, int)> PositionSound = [](int, int) {};
    // Stores the position sound switch; may throw when it cannot.
    std::function<void(bool)> SavePositionSound = [](bool) {};
    // Writes a record as a plain text file: the id of a stored record, or
    // empty for the current game's.
    std::function<void(const std::string&)> ExportRecord = [](const std::string&) {};

    // Shared so that an owner can tell one game object from the next.
    std::shared_ptr<XiangqiGame> Game;
    int Stage = 0;
    int Selection = 0;
    int Difficulty = 0;
    int Cursor = 0;
    int Held = -1;
    int RecordIndex = 0;
    bool Active = false;
    bool Closed = false;
    bool Thinking = false;
    bool EngineFailed = false;
    bool MenuOpen = false;
    int MenuIndex = 0;
    bool PositionSoundOn = true;
    // A position text the host gave for games from there; empty for none.
    std::string StartPosition;

    std::function<void(std::int64_t)> ReadHistory = [](std::int64_t) {};
    std::function<void(std::int64_t, const std::string&)> ReadHistoryRecord =
        [](std::int64_t, const std::string&) {};
    bool HistoryOpen = false;
    bool HistoryLoading = false;
    // A review is open (over the end menu or the record browser).
    bool ReviewOpen = false;

    std::string Notice = "入门";

    explicit XiangqiController(bool android);

    void Command(const std::string& command);
    void Say(const std::string& text);
    int At(int column, int row) const;
    // The game on the board now: the current game, or the position a move
    // is tried in during a review; none while options are shown.
    const XiangqiGame* ShownGame() const;
    // The options of stage 1 (who moves first, or an endgame) and stage 3.
    std::vector<std::string> SetupOptions() const;
    void Browse(int column, int row);

    void HistoryLoaded(std::int64_t ticket, const std::vector<XiangqiHistory::Entry>& entries,
                       const std::string& error);
    void HistoryRecordLoaded(std::int64_t ticket, const std::string& text,
                             const std::string& error);

    std::vector<std::string> MenuItems() const;
    std::vector<std::string> MenuCommands() const;
    std::string MenuTitle() const;
    const std::string& Help() const;
    std::string Footer() const;
    // What the set-up asks for, with the highlighted option.
    std::string SetupPrompt() const;

  private:
    // What an outstanding analysis is for.
    enum class Analysis { None, Hint, Review, Try };

    std::string historyRecord;
    std::string historyError;
    std::vector<std::string> historyItems;
    std::vector<XiangqiHistory::Entry> historyEntries;
    // The record being viewed, for its review and export.
    std::string historyText;
    std::int64_t generation = 0;
    bool welcomed = false;
    // "resign" asked whether the player really gives up; the next word answers.
    bool resignAsked = false;
    Analysis analysis = Analysis::None;
    // A hint asked for while the computer thinks: sent on the player's turn.
    bool hintWaiting = false;
    // The name of the endgame being played, or empty.
    std::string endgame;

    std::unique_ptr<XiangqiReview> review;
    bool reviewFromHistory = false;
    std::vector<std::string> reviewItems;
    std::vector<XiangqiReview::Mistake> mistakes;
    // The position a mistake's move is tried in, and which mistake.
    std::unique_ptr<XiangqiGame> trying;
    std::size_t tried = 0;
    std::string triedNotation;
    // Where the cursor stood on the game's board before the review.
    int boardCursor = 0;

    bool HumanTurn() const;
    // The record's line naming a start other than the opening position, or "".
    std::string StartLine() const;
    std::string Body(const std::string& closing) const;
    void Tell(const std::string& text);
    // The game the cursor moves on: the tried position during a review.
    XiangqiGame& Board();

    void SetupCommand(const std::string& word);
    bool StartGame(const std::string& position, bool playerFirst);
    void BoardCommand(const std::string& word);
    // Board questions, on whichever game is on the board; false for other words.
    bool Question(const std::string& word);
    void TogglePositionSound();
    void Confirm();
    void Undo();
    void StepRecord(bool forward);
    void MoveCursor(const std::string& direction);
    void PlaceCursor(int square);
    void ReturnPiece();
    void AnswerResignation(const std::string& word);

    void Invalidate();
    void Schedule();
    std::string EngineMoves() const;
    void Answer(const std::string& value);
    bool Apply(const std::string& move, bool human);
    void End(bool announce);

    void Hint();
    void SendHint();
    // Sends an analysis of the moves part; false when the host has none.
    bool SendAnalysis(Analysis purpose, int ms, const std::string& moves);
    void AnalysisAnswer(const std::string& payload);

    void StartReview(std::unique_ptr<XiangqiReview> game, bool fromHistory,
                     const std::string& preface = "");
    void ReviewFromHistory();
    void ReviewAnswer(const std::string& payload);
    void ShowMistakes();
    // Back to the end menu or the record, saying `preface` before its item.
    void CloseReview(const std::string& preface = "");
    void ReviewCommand(const std::string& word);
    void StartTry();
    void TryCommand(const std::string& word);
    void TryConfirm();
    void TryAnswer(const std::string& payload);

    void MenuCommand(const std::string& word);
    void OpenMenu();
    void CloseMenu();
    void ResumePosition();
    void SayMenuItem();

    void OpenHistory();
    void RequestHistory();
    void ShowHistoryList();
    void HistoryBack();
    void HistoryCommand(const std::string& word);
};

}  // namespace SorrelDesktop
