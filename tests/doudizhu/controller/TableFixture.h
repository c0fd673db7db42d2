#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "doudizhu/audio/AudioCue.h"
#include "doudizhu/controller/TableController.h"
#include "doudizhu/rules/DoudizhuGame.h"

namespace SorrelDesktop {

// Reaches the page cutter, which the controller keeps to itself.
struct TableControllerTestAccess {
    static std::vector<std::string> SplitHelp(const std::string& text) {
        return TableController::SplitHelp(text);
    }
    static void ApplyOnlineState(TableController& table, const CoinState& state) {
        table.ApplyOnlineState(state);
    }
};

namespace Testing {

// UTF-16 code units of a UTF-8 text.
inline std::size_t Units(const std::string& text) {
    std::size_t units = 0;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte & 0xC0) != 0x80) {
            units += byte >= 0xF0 ? 2 : 1;
        }
    }
    return units;
}

// The first seed whose first deal satisfies `wanted`. Rounds are replayed from
// the same seed, so the controller's own deal is that same deal.
inline std::int64_t SeedWhere(const std::function<bool(DoudizhuGame&)>& wanted) {
    for (std::int64_t seed = 1; seed < 5000; ++seed) {
        DoudizhuGame probe(seed);
        probe.start();
        if (wanted(probe)) {
            return seed;
        }
    }
    ADD_FAILURE() << "no seed deals the wanted table";
    return 1;
}

// A table with recording ports and a clock the test moves by hand.
class TableTest : public ::testing::Test {
  protected:
    void Open(std::int64_t seed, bool android = false) {
        spoken.clear();
        notes.clear();
        effects.clear();
        music.clear();
        sequences.clear();
        saved.clear();
        visualReports.clear();
        helpReports.clear();
        exits = menus = speechStops = effectStops = 0;
        table.reset();
        game = std::make_unique<DoudizhuGame>(seed);
        table = std::make_unique<TableController>(*game, android, true,
                                                  [this](bool on) { saved.push_back(on); });
        table->Speak = [this](const std::string& text) { spoken.push_back(text); };
        table->Note = [this](const std::string& text) { notes.push_back(text); };
        table->VoicesUnheard = [this] { return unheard; };
        table->Effect = [this](const std::string& id) { effects.push_back(id); };
        table->Music = [this](const std::string& id) { music.push_back(id); };
        table->Sequence = [this](const std::vector<AudioCue>& plan) { sequences.push_back(plan); };
        table->AudioBusy = [this] { return busy; };
        table->Exit = [this] { ++exits; };
        table->OpenMenu = [this] { ++menus; };
        table->StopSpeech = [this] { ++speechStops; };
        table->StopEffects = [this] { ++effectStops; };
        table->VisualModeChanged = [this](bool on) { visualReports.push_back(on); };
        table->HelpModeChanged = [this](bool on) { helpReports.push_back(on); };
    }

    // Resumed and dealt: the first deal of `seed`, nobody has acted yet.
    void Deal(std::int64_t seed, bool android = false) {
        Open(seed, android);
        Do("resume");
        Do("confirm");
        ASSERT_EQ(game->phase, DoudizhuGame::BID);
    }

    void Do(const std::string& word) { table->Command(word, now); }

    void TickAt(double time) {
        now = time;
        table->Tick(now);
    }

    // Lets the waiting computer seat move at the moment it is due.
    void ComputerMoves() {
        ASSERT_NE(table->NextComputer, TableController::Never);
        TickAt(table->NextComputer);
    }

    std::string Last() const { return spoken.empty() ? std::string() : spoken.back(); }

    // A player who never doubles, bids nothing (or 3 when `bidsThree`), passes
    // whenever allowed and otherwise leads the lowest single card.
    void PlayerActs() {
        if (table->ChoicePhase()) {
            if (table->ChoiceHandBrowsing()) {
                Do("up");
            }
            if (bidsThree && game->phase == DoudizhuGame::BID) {
                Do("left");  // from the first option round to the last, 3
            }
            Do("confirm");
        } else if (game->target) {
            Do("pass");
        } else {
            Do("home");
            Do("up");
            Do("confirm");
        }
    }

    // Moves the round on, player and computers alike, until `reached` holds.
    void PlayUntil(const std::function<bool()>& reached, int steps = 1000) {
        while (!reached()) {
            ASSERT_GT(steps--, 0) << "the round did not get there";
            const int phase = game->phase;
            ASSERT_TRUE(phase == DoudizhuGame::BID || phase == DoudizhuGame::DOUBLE ||
                        phase == DoudizhuGame::PLAY)
                << "phase " << phase;
            if (game->turn == 0) {
                PlayerActs();
            } else {
                ComputerMoves();
            }
        }
    }

    std::unique_ptr<DoudizhuGame> game;
    std::unique_ptr<TableController> table;
    double now = 10.0;
    bool busy = false;
    // The seats' clips cannot be heard: their actions are spoken.
    bool unheard = false;
    bool bidsThree = false;
    std::vector<std::string> spoken;
    std::vector<std::string> notes;
    std::vector<std::string> effects;
    std::vector<std::string> music;
    std::vector<std::vector<AudioCue>> sequences;
    std::vector<bool> saved;
    std::vector<bool> visualReports;
    std::vector<bool> helpReports;
    int exits = 0;
    int menus = 0;
    int speechStops = 0;
    int effectStops = 0;
};

}  // namespace Testing
}  // namespace SorrelDesktop
