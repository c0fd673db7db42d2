/*
 * Down resolves the pressed point to a hit code with Hit and stamps the table; Move, Tick and Up
 * first ask Valid whether that stamp still holds, and then turn travel and time into controller
 * calls. Card ranks and button codes share one integer range, so one pressed value covers both.
 * Browse runs beside this with its own stamp and needs no press. The layout passed in must be the
 * one the table was drawn with, or the targets would not match what is on screen.
 */
#include "doudizhu/table/TablePointer.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "doudizhu/controller/TableController.h"

namespace SorrelDesktop {

namespace {

// Measured in layout units, so the swipe threshold scales with the canvas and not with the
// screen's pixels.
constexpr float MoveDistance = 24.0f;
constexpr double LongPress = 0.6;
constexpr double DoubleTap = 0.35;

bool IsCard(int code) {
    return code >= 0 && code <= 14;
}

}  // namespace

// The player's hand fills entries 0 to 14 and the lifted counts 15 to 29. The cursor is left out
// on purpose of the comparison: focusing another card does not by itself make a gesture stale.
void TablePointer::GestureState::Capture(const TableController& t, const TableLayout& l) {
    const DoudizhuGame& game = t.Game;
    for (std::size_t r = 0; r < 15; ++r) {
        cards[r] = game.hands[0][r];
        cards[r + 15] = game.selected[r];
    }
    stage = t.LobbyStage;
    lobby = t.LobbyIndex;
    tableId = t.TableId;
    phase = game.phase;
    turn = game.turn;
    deal = game.dealNumber;
    bids = game.bidCount;
    doubles = game.doubleCount;
    left = game.handCount(1);
    right = game.handCount(2);
    width = l.Width();
    height = l.Height();
    active = t.Active;
    closed = t.Closed;
    help = t.Help;
    visual = t.VisualMode;
    choiceHand = t.ChoiceHandBrowsing();
    choice = t.BidIndex;
}

// Takes a fresh stamp and compares field by field, so a field added to the class joins the check
// as soon as Capture fills it.
bool TablePointer::GestureState::Matches(const TableController& t, const TableLayout& l) const {
    GestureState now;
    now.Capture(t, l);
    return *this == now;
}

TablePointer::TablePointer(TableController& controller) : table(controller) {}

// The tests run from the front screen backwards: help hides the lobby, and the lobby hides the
// table. A miss on help or in the lobby gives ListBackground instead of None, which lets a swipe
// start anywhere there.
int TablePointer::Hit(const TableLayout& layout, float x, float y) const {
    if (!table.Active || table.Closed) {
        return None;
    }
    if (table.Help) {
        if (layout.HelpExit().Contains(x, y)) {
            return HelpExitButton;
        }
        if (layout.HelpPage(0).Contains(x, y)) {
            return PreviousButton;
        }
        if (layout.HelpPage(1).Contains(x, y)) {
            return NextButton;
        }
        return ListBackground;
    }
    if (table.LobbyVisible()) {
        // The lobby shows its labels five to a screen, the cursor's five.
        const std::size_t count = table.LobbyLabels().size();
        // With the cursor on label 7 the screen starts at label 5, so a hit on row 2 returns 100 +
        // 7. TableView::Lobby pages the same way.
        const int first = table.LobbyIndex / 5 * 5;
        for (int row = 0; row < 5; ++row) {
            const int label = first + row;
            if (label >= 0 && static_cast<std::size_t>(label) < count &&
                layout.LobbyChoice(row).Contains(x, y)) {
                return LobbyRow + label;
            }
        }
        if (layout.HelpPage(0).Contains(x, y)) {
            return PreviousButton;
        }
        if (layout.HelpPage(1).Contains(x, y)) {
            return NextButton;
        }
        return ListBackground;
    }
    if (layout.Mode().Contains(x, y)) {
        return ModeButton;
    }
    // Outside the card view only the mode button answers a press; the hand there is reached
    // through Browse.
    if (!table.VisualMode) {
        return None;
    }

    const DoudizhuGame& game = table.Game;
    const int phase = game.phase;
    if (phase == DoudizhuGame::IDLE || phase == DoudizhuGame::END) {
        if (layout.Start().Contains(x, y)) {
            return StartButton;
        }
    } else if (phase == DoudizhuGame::BID || phase == DoudizhuGame::DOUBLE) {
        const int options = static_cast<int>(game.choiceOptions().size());
        for (int k = 0; k < options; ++k) {
            if (layout.Choice(k).Contains(x, y)) {
                return ChoiceButton + k;
            }
        }
    }
    // Outside play only the menu button (the last) is shown.
    for (int i = phase == DoudizhuGame::PLAY ? 0 : 3; i < 4; ++i) {
        if (layout.Action(i).Contains(x, y)) {
            return ActionButton + i;
        }
    }
    // Counts the ranks actually held, just as the drawing does. An empty rank must not advance it,
    // or every later card would answer one place off.
    int slot = 0;
    for (int rank = 0; rank < 15; ++rank) {
        if (game.hands[0][rank] <= 0) {
            continue;
        }
        // A lifted card answers at its raised and at its resting height.
        if (layout.VisualCard(slot, false).Contains(x, y) ||
            (game.selected[rank] > 0 && layout.VisualCard(slot, true).Contains(x, y))) {
            return rank;
        }
        ++slot;
    }
    return None;
}

// A finger on the touch platform during a bid or double swipes between choices, so Move does not
// slide the focus and Up sends a direction.
bool TablePointer::AndroidChoiceTouch() const {
    return table.IsAndroid && !mouse && table.ChoicePhase();
}

void TablePointer::Down(const TableLayout& layout, float x, float y, bool isMouse, double now) {
    pressed = focused = Hit(layout, x, y);
    downX = x;
    downY = y;
    downTime = now;
    mouse = isMouse;
    held = false;
    moved = false;
    stamp.Capture(table, layout);

    // On the touch platform a swipe anywhere chooses a bid or double.
    if (pressed == None && table.IsAndroid && !mouse && table.Active && !table.Closed &&
        !table.Help && !table.LobbyVisible() && table.ChoicePhase()) {
        // Any value but None keeps the gesture alive in Valid. No hit test returns this code, so a
        // release without movement does nothing.
        pressed = ChoiceSwipe;
    }
    if (pressed != lastTap) {
        // A press on another target breaks a pending double tap.
        lastTap = None;
    }
    // A mouse resting on the card has named it already; the click only lifts it.
    const bool named = mouse && pressed == browsed && table.Game.cursor == pressed &&
                       browseStamp.Matches(table, layout);
    if (IsCard(pressed) && !named) {
        table.PointCard(pressed, "focus", now);
    }
    // The focus may begin browsing the hand during a choice; that is part of
    // this gesture, not a change under it.
    stamp.Capture(table, layout);
}

// A stale stamp also clears the press, so the rest of that gesture is ignored until the next Down.
bool TablePointer::Valid(const TableLayout& layout) {
    if (pressed == None) {
        return false;
    }
    if (stamp.Matches(table, layout)) {
        return true;
    }
    browsed = lastTap = pressed = focused = None;
    held = moved = false;
    return false;
}

void TablePointer::Move(const TableLayout& layout, float x, float y, double now) {
    if (!Valid(layout)) {
        return;
    }
    // Travel is measured from the press point, and `moved` stays set even if the pointer comes
    // back.
    const float dx = x - downX;
    const float dy = y - downY;
    if (std::max(std::fabs(dx), std::fabs(dy)) >= MoveDistance) {
        moved = true;
    }
    if (AndroidChoiceTouch() || !IsCard(pressed) || std::fabs(dx) <= std::fabs(dy)) {
        return;
    }
    // Sliding along the hand focuses each card passed.
    const int card = Hit(layout, x, y);
    // `focused` holds the last card named, so jitter within one card does not announce it again.
    if (IsCard(card) && card != focused) {
        focused = card;
        table.PointCard(card, "focus", now);
    }
}

void TablePointer::Tick(const TableLayout& layout, double now) {
    if (!Valid(layout)) {
        return;
    }
    if (!IsCard(pressed) || held || moved || now - downTime < LongPress) {
        return;
    }
    // Set before the call: the long press fires once per press, and Up then does nothing more.
    held = true;
    lastTap = None;
    if (mouse || !table.IsAndroid) {
        table.PointCard(pressed, "group", now);
    } else {
        table.Command("pass", now);
    }
    // The command may have changed the hand or the turn itself; without a new stamp the gesture
    // would count as stale.
    stamp.Capture(table, layout);
}

void TablePointer::Up(const TableLayout& layout, float x, float y, double now) {
    if (!Valid(layout)) {
        return;
    }
    // A release after the hold time is a long press even without a frame
    // between.
    Move(layout, x, y, now);
    Tick(layout, now);

    // The press is cleared before any action, so every path out of here ends the gesture.
    const bool wasHeld = held;
    const int code = pressed;
    pressed = None;
    if (wasHeld) {
        return;
    }

    const float dx = x - downX;
    const float dy = y - downY;
    const float ax = std::fabs(dx);
    const float ay = std::fabs(dy);
    // The longer axis decides and a tie is vertical: dx -30 with dy 10 is "left".
    const std::string direction = ay >= ax ? (dy < 0 ? "up" : "down") : (dx < 0 ? "left" : "right");

    if (AndroidChoiceTouch() && moved) {
        lastTap = None;
        table.Command(direction, now);
        return;
    }
    // This code range includes ListBackground, so a drag over buttons or empty space alike acts as
    // an arrow key.
    if (moved && ((table.Help && code >= PreviousButton && code <= HelpExitButton) ||
                  table.LobbyVisible())) {
        table.Command(direction, now);
        return;
    }

    if (IsCard(code)) {
        std::string action;
        // A mainly vertical swipe counts even if it ends off the card. Sideways slides fall to the
        // next branch, as Move has already focused the cards they passed.
        if (ay >= MoveDistance && ay > ax) {
            action = dy < 0 ? "take" : "lower";
        } else if (moved || Hit(layout, x, y) != code) {
            lastTap = None;
            return;
        } else if (mouse) {
            // A mouse click lifts at once. A finger needs a second tap on the same card within
            // 0.35 of the first, with the table unchanged; the first tap is only remembered, since
            // Down has already focused the card.
            action = "take";
        } else if (code == lastTap && now - tapTime <= DoubleTap &&
                   tapStamp.Matches(table, layout)) {
            action = "take";
        } else {
            lastTap = code;
            tapTime = now;
            tapStamp.Capture(table, layout);
            return;
        }
        lastTap = None;
        table.PointCard(code, action, now);
        return;
    }

    // Buttons act when press and release hit the same target.
    lastTap = None;
    if (moved || Hit(layout, x, y) != code) {
        return;
    }
    // The codes are bases plus an index, so the highest base is tested first: 107 is lobby label 7
    // and 52 is option 2.
    if (code >= LobbyRow) {
        table.LobbyChoose(code - LobbyRow, now);
    } else if (code >= ChoiceButton) {
        table.ChooseOption(code - ChoiceButton, now);
    } else {
        switch (code) {
            case ModeButton:
                table.Command("visual", now);
                break;
            case StartButton:
                table.Command("confirm", now);
                break;
            case PreviousButton:
                table.Command("left", now);
                break;
            case NextButton:
                table.Command("right", now);
                break;
            case HelpExitButton:
                table.Command("help-exit", now);
                break;
            case ActionButton:
                table.Command("confirm", now);
                break;
            case ActionButton + 1:
                table.Command("pass", now);
                break;
            case ActionButton + 2:
                table.Command("clear", now);
                break;
            case ActionButton + 3:
                table.Command("menu", now);
                break;
            default:
                break;
        }
    }
}

// Works in both modes, and tests a lifted card only where it is drawn, unlike Hit.
void TablePointer::Browse(const TableLayout& layout, float x, float y, double now) {
    if (table.Active && !table.Closed && !table.Help && !table.LobbyVisible()) {
        const DoudizhuGame& game = table.Game;
        int slot = 0;
        for (int rank = 0; rank < 15; ++rank) {
            if (game.hands[0][rank] <= 0) {
                continue;
            }
            const bool lifted = game.selected[rank] > 0;
            const TableArea card = table.VisualMode
                                       ? layout.VisualCard(slot, lifted)
                                       : TableArea(layout.CardX(slot), layout.CardY(slot, lifted),
                                                   layout.CardWidth(), layout.CardHeight());
            if (card.Contains(x, y)) {
                // A finger resting on a card announces it once.
                if (rank == browsed && rank == game.cursor && browseStamp.Matches(table, layout)) {
                    return;
                }
                // The stamp is taken after this call so that it includes whatever the focus
                // changed; the next event on the same card then stays silent.
                table.PointCard(rank, "focus", now);
                browsed = rank;
                browseStamp.Capture(table, layout);
                return;
            }
            ++slot;
        }
    }
    // Leaving the cards forgets the last one, so coming back to it announces it again.
    browsed = None;
}

void TablePointer::EndBrowse() {
    browsed = None;
}

void TablePointer::Cancel() {
    held = moved = false;
    browsed = lastTap = pressed = focused = None;
}

}  // namespace SorrelDesktop
