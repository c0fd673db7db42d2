/*
 * Drives an XiangqiController with command words and records what it asks of its host. Each port
 * callback appends to one log, which keeps the order across ports, and some also store their raw
 * argument in a list of their own. Tests send words through Send or the helpers built on it, then
 * read the log by prefix or answer the newest engine request. ScriptedMove picks moves so that
 * whole games can be played without an engine.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "xiangqi/controller/XiangqiController.h"

namespace SorrelDesktop {

// A controller whose ports write into one ordered log, entries "port:argument".
struct ControllerHarness {
    // The callbacks capture `this`, so a harness must stay where it was built; in a copy they
    // would still write to the old object.
    explicit ControllerHarness(bool android = false, bool narrate = true) : table(android) {
        table.Speak = [this](const std::string& text) { log.push_back("speak:" + text); };
        table.Sound = [this](const std::string& cue) { log.push_back("sound:" + cue); };
        table.Engine = [this](const std::string& request) {
            log.push_back("engine:" + request);
            requests.push_back(request);
        };
        table.Persist = [this](const std::string& body) {
            log.push_back("persist:" + body);
            saved.push_back(body);
        };
        // Left unset otherwise, so that a controller without a narration port can be tested.
        if (narrate) {
            table.Narrate = [this](const std::string& text) { log.push_back("narrate:" + text); };
        }
        table.Stop = [this] { log.push_back("stop"); };
        table.CancelEngine = [this] { log.push_back("cancel"); };
        table.Exit = [this] { log.push_back("exit"); };
        table.ReadHistory = [this](std::int64_t ticket) {
            log.push_back("readHistory:" + std::to_string(ticket));
            listReads.push_back(ticket);
        };
        table.Analyse = [this](const std::string& request) {
            log.push_back("analyse:" + request);
            // Read at the time of the call, so a test can change the host's answer between
            // requests.
            return HostAnalyses;
        };
        table.ReadHistoryRecord = [this](std::int64_t ticket, const std::string& id) {
            log.push_back("readRecord:" + std::to_string(ticket) + ":" + id);
            recordReads.emplace_back(ticket, id);
        };
    }

    void Send(const std::string& word) { table.Command(word); }

    void SendAll(const std::vector<std::string>& words) {
        for (const auto& word : words) {
            table.Command(word);
        }
    }

    // Resumes, picks the level and the first mover, and clears the log.
    void Start(int level, bool humanRed) {
        Send("resume");
        // One "down" for each level, so level 0 confirms the entry the menu starts on.
        for (int i = 0; i < level; ++i) {
            Send("down");
        }
        Send("confirm");
        if (!humanRed) {
            Send("down");
        }
        Send("confirm");
        // Only the log is emptied; `requests` and the other lists keep what the start produced, so
        // Ticket still finds an engine request made during it.
        log.clear();
    }

    // Returns the matching entries in log order with the prefix cut off. The prefix should include
    // the colon, as "speak:" does.
    std::vector<std::string> With(const std::string& prefix) const {
        std::vector<std::string> found;
        for (const auto& entry : log) {
            if (entry.starts_with(prefix)) {
                found.push_back(entry.substr(prefix.size()));
            }
        }
        return found;
    }

    std::vector<std::string> Sounds() const { return With("sound:"); }
    std::vector<std::string> Spoken() const { return With("speak:"); }

    // Gives an empty string when nothing has been spoken since the log was last cleared.
    std::string LastSpoken() const {
        const auto spoken = Spoken();
        return spoken.empty() ? std::string() : spoken.back();
    }

    // The ticket and the move part of the newest engine request.
    std::string Ticket() const { return requests.back().substr(0, requests.back().find(':')); }

    // Everything after the second colon: "5:a:b" gives "b". Like Ticket it needs at least one
    // request, since back() on an empty list is undefined.
    std::string MovesRequested() const {
        const auto& r = requests.back();
        return r.substr(r.find(':', r.find(':') + 1) + 1);
    }

    // Reuses the ticket of the newest request; to send a stale answer, a test has to build the
    // word itself.
    void Answer(const std::string& payload) { Send("answer:" + Ticket() + ":" + payload); }

    // Puts the cursor on a square by pointer browsing and confirms there.
    void PointAndConfirm(int square) {
        // Searches the 9 by 10 board through At, so the helper works whichever way the controller
        // lays out the squares.
        for (int row = 0; row < 10; ++row) {
            for (int column = 0; column < 9; ++column) {
                if (table.At(column, row) == square) {
                    table.Browse(column, row);
                }
            }
        }
        Send("confirm");
    }

    // The move is four characters, two for the square it leaves and two for the one it reaches,
    // each confirmed in turn.
    void PlayerMoves(const std::string& move) {
        PointAndConfirm(XiangqiGame::Square(move[0], move[1]));
        PointAndConfirm(XiangqiGame::Square(move[2], move[3]));
    }

    XiangqiController table;
    // Whether the host has the analysis request.
    bool HostAnalyses = true;
    std::vector<std::string> log;
    std::vector<std::string> requests;
    std::vector<std::string> saved;
    std::vector<std::int64_t> listReads;
    std::vector<std::pair<std::int64_t, std::string>> recordReads;
};

// A reproducible stand-in for both players: mates at once when it can, else
// captures, else any move, chosen by a seeded generator.
inline std::string ScriptedMove(const XiangqiGame& game, std::mt19937& random) {
    XiangqiGame probe = game;
    const auto moves = probe.LegalMoves();
    std::vector<std::string> captures;
    for (const auto& move : moves) {
        // Each move is tried on a fresh copy, so neither the caller's game nor the next trial is
        // affected.
        XiangqiGame trial = game;
        bool capture = false;
        bool check = false;
        trial.Play(move, capture, check);
        // The first move that ends the game is returned at once, without drawing a random number.
        if (trial.Finished) {
            return move;
        }
        if (capture) {
            captures.push_back(move);
        }
    }
    const auto& pool = captures.empty() ? moves : captures;
    // The game must have a legal move, or this would divide by zero. The standard fixes the output
    // of mt19937, so a seed gives the same choices everywhere.
    return pool[random() % pool.size()];
}

}  // namespace SorrelDesktop
