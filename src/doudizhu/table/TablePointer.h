#pragma once

#include <array>
#include <string>

#include "doudizhu/table/TableLayout.h"

namespace SorrelDesktop {

class TableController;

// Turns one pointer on the drawn table into controller calls: taps, double
// taps, long presses and swipes on cards and buttons, and touch browsing over
// the hand. The table can change under a finger (a computer plays, a coin
// reply lands, the screen turns), so every gesture carries a stamp of the
// table taken at its start and is dropped silently once the stamp is stale.
class TablePointer {
  public:
    // Everything a gesture relies on: the hand and lifted cards, the lobby
    // screen, the round's progress and the screen's layout.
    class GestureState {
      public:
        void Capture(const TableController& t, const TableLayout& l);
        bool Matches(const TableController& t, const TableLayout& l) const;

      private:
        bool operator==(const GestureState&) const = default;

        std::array<int, 30> cards{};
        std::string stage;
        int lobby = 0;
        int tableId = 0;
        int phase = 0;
        int turn = 0;
        int deal = 0;
        int bids = 0;
        int doubles = 0;
        int left = 0;
        int right = 0;
        float width = 0;
        float height = 0;
        bool active = false;
        bool closed = false;
        bool help = false;
        bool visual = false;
        bool choiceHand = false;
        int choice = 0;
    };

    // Hit codes besides the card ranks 0..14.
    static constexpr int None = -1;
    static constexpr int ModeButton = 30;
    static constexpr int StartButton = 31;
    static constexpr int PreviousButton = 32;
    static constexpr int NextButton = 33;
    static constexpr int ListBackground = 34;
    static constexpr int HelpExitButton = 35;
    static constexpr int ChoiceSwipe = 36;
    static constexpr int ActionButton = 40;
    static constexpr int ChoiceButton = 50;
    static constexpr int LobbyRow = 100;

    explicit TablePointer(TableController& table);

    int Hit(const TableLayout& layout, float x, float y) const;

    void Down(const TableLayout& layout, float x, float y, bool isMouse, double now);
    void Move(const TableLayout& layout, float x, float y, double now);
    void Up(const TableLayout& layout, float x, float y, double now);
    // Fires the long press; runs once per frame.
    void Tick(const TableLayout& layout, double now);

    void Browse(const TableLayout& layout, float x, float y, double now);
    void EndBrowse();
    void Cancel();

  private:
    bool Valid(const TableLayout& layout);
    bool AndroidChoiceTouch() const;

    TableController& table;
    int pressed = None;
    int focused = None;
    int lastTap = None;
    float downX = 0;
    float downY = 0;
    double downTime = 0;
    double tapTime = 0;
    bool mouse = false;
    bool held = false;
    bool moved = false;
    int browsed = None;
    GestureState browseStamp;
    GestureState stamp;
    GestureState tapStamp;
};

}  // namespace SorrelDesktop
