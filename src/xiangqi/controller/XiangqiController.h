#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "xiangqi/controller/XiangqiHistory.h"
#include "xiangqi/rules/XiangqiGame.h"

namespace SorrelDesktop {

// The chess table's behaviour apart from drawing and platform work: setup,
// cursor, lifting and placing pieces, the engine's turns, menus, help and the
// record browser. Everything outward goes through the ports.
class XiangqiController {
  public:
    static const std::array<std::string, 5> Difficulties;
    static const std::array<int, 5> ThinkMs;

    static const std::vector<std::string> SetupMenu;
    static const std::vector<std::string> SetupMenuCommands;
    static const std::vector<std::string> GameMenu;
    static const std::vector<std::string> GameMenuCommands;
    static const std::vector<std::string> EndMenu;
    static const std::vector<std::string> EndMenuCommands;

    static const std::string RulesHelp;
    static const std::string DesktopHelp;
    static const std::string AndroidHelp;

    const bool IsAndroid;

    std::function<void(const std::string&)> Speak = [](const std::string&) {};
    std::function<void(const std::string&)> Sound = [](const std::string&) {};
    std::function<void(const std::string&)> Engine = [](const std::string&) {};
    std::function<void(const std::string&)> Persist = [](const std::string&) {};
    // Left empty: moves and game ends are then spoken through Speak.
    std::function<void(const std::string&)> Narrate;
    std::function<void()> Stop = [] {};
    std::function<void()> CancelEngine = [] {};
    std::function<void()> Exit = [] {};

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

    std::function<void(std::int64_t)> ReadHistory = [](std::int64_t) {};
    std::function<void(std::int64_t, const std::string&)> ReadHistoryRecord =
        [](std::int64_t, const std::string&) {};
    bool HistoryOpen = false;
    bool HistoryLoading = false;

    std::string Notice = "入门";

    explicit XiangqiController(bool android);

    void Command(const std::string& command);
    void Say(const std::string& text);
    int At(int column, int row) const;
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
    std::string historyRecord;
    std::string historyError;
    std::vector<std::string> historyItems;
    std::vector<XiangqiHistory::Entry> historyEntries;
    std::int64_t generation = 0;
    bool welcomed = false;
    // "resign" asked whether the player really gives up; the next word answers.
    bool resignAsked = false;

    bool HumanTurn() const;
    std::string Body(const std::string& closing) const;
    void Tell(const std::string& text);

    void SetupCommand(const std::string& word);
    void BoardCommand(const std::string& word);
    void Confirm();
    void Undo();
    void StepRecord(bool forward);
    void MoveCursor(const std::string& direction);
    void ReturnPiece();
    void AnswerResignation(const std::string& word);

    void Invalidate();
    void Schedule();
    void Answer(const std::string& value);
    bool Apply(const std::string& move, bool human);
    void End(bool announce);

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
