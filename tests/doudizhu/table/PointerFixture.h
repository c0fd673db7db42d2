/*
 * Runs a real game and table controller without a window, so tests can make pointer gestures and
 * check what was selected and said. Open comes first in a test: game, table and pointer are null
 * until then, and the helpers use them directly. The helpers turn points in layout units into
 * Down, Move and Up calls with explicit times, so no test waits on a clock. Sentences from the
 * table collect in spoken.
 */
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "doudizhu/controller/TableController.h"
#include "doudizhu/rules/DoudizhuGame.h"
#include "doudizhu/table/TablePointer.h"
#include "support/CardText.h"

namespace SorrelDesktop::Testing {

// A position in layout units.
struct Point {
    float x;
    float y;
};

// A running local table, seat 0 to lead with a given hand, a pointer on it,
// and the sentences spoken since the table was set.
class PointerTest : public ::testing::Test {
  protected:
    const TableLayout layout{720, 1280};

    void Open(const char* hand, bool android = false) {
        game = std::make_unique<DoudizhuGame>(7);
        table = std::make_unique<TableController>(*game, android, false, nullptr);
        table->Speak = [this](const std::string& text) { spoken.push_back(text); };
        table->OpenMenu = [this] { ++menus; };
        table->Command("resume", 0);
        game->start();
        // Set after start, so the given hand, phase and turn replace whatever start left there.
        game->hands[0] = Cards(hand);
        game->phase = DoudizhuGame::PLAY;
        game->turn = game->landlord = 0;
        game->cursor = game->firstRank();
        table->VisualMode = true;
        pointer = std::make_unique<TablePointer>(*table);
        // Drops what setup itself said, so a test counts sentences from zero.
        spoken.clear();
    }

    // Seat 0 to bid, with every bid still open.
    void OpenBidding(bool android) {
        Open("33+5+KKK", android);
        game->phase = DoudizhuGame::BID;
        game->landlord = -1;
        game->highBid = 0;
    }

    static Point Center(const TableArea& a) {
        return {a.X() + a.Width() * 0.5f, a.Y() + a.Height() * 0.5f};
    }
    Point Card(int slot, bool raised = false) const {
        return Center(layout.VisualCard(slot, raised));
    }

    void Press(Point p, double now, bool mouse = false) {
        pointer->Down(layout, p.x, p.y, mouse, now);
    }
    void Release(Point p, double now) { pointer->Up(layout, p.x, p.y, now); }
    void Tap(Point p, double now, bool mouse = false) {
        Press(p, now, mouse);
        Release(p, now);
    }
    void Stroke(Point from, float dx, float dy, double now, bool mouse = false) {
        Press(from, now, mouse);
        // One move at half the distance: a 24-unit stroke reports 12, then 24 on release, all at
        // the same time.
        pointer->Move(layout, from.x + dx * 0.5f, from.y + dy * 0.5f, now);
        Release({from.x + dx, from.y + dy}, now);
    }

    std::string Last() const { return spoken.empty() ? "" : spoken.back(); }

    // Members are destroyed in reverse order: the pointer goes before the table it refers to, and
    // the table before its game.
    std::unique_ptr<DoudizhuGame> game;
    std::unique_ptr<TableController> table;
    std::unique_ptr<TablePointer> pointer;
    std::vector<std::string> spoken;
    int menus = 0;
};

}  // namespace SorrelDesktop::Testing
