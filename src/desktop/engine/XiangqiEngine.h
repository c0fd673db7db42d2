#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "desktop/engine/EngineLevel.h"
#include "desktop/engine/EngineProcess.h"
#include "xiangqi/rules/XiangqiGame.h"

namespace SorrelDesktop::Desktop {

struct XiangqiEngineSettings {
    // The engine program; started with no arguments, never through a shell.
    std::string Path = "/usr/games/fairy-stockfish";
    // How long a silent engine is waited for beyond what it was asked for
    // (start-up, the level's think time, stopping) before it is killed.
    std::chrono::milliseconds Grace{5000};
};

// The desktop host's answer to "requestXiangqiEngine",
// "requestXiangqiAnalysis" and "cancelXiangqiEngine": Debian's fairy-stockfish
// (variant xiangqi, UCI) in a child process.
//
// Wiring, all on the main thread:
//   XiangqiEngine engine([&](const std::string& command) { table.Command(command); });
//   "requestXiangqiEngine" (text)    ->  engine.Request(text)
//   "requestXiangqiAnalysis" (text)  ->  engine.Analyse(text)
//   "cancelXiangqiEngine"            ->  engine.Cancel()
//   every frame                    ->  engine.Poll()
//
// Poll hands each answer to the callback as the whole command,
// "answer:" + ticket + ":" + payload, where the payload is the engine's move,
// a move followed by "|" and a ruling, "terminal|" and a ruling when the
// game is already over ("red", "black" or "draw", see XiangqiArbiter), or
// "error " and a sentence for the player. An analysis is answered with the
// best move at full strength, "|" and the engine's score for the side to
// move, "cp N" (hundredths of a soldier) or "mate N" (moves to mate, negative
// when the side to move is mated); or with "terminal|" and a ruling, or an
// error. Answers are never given inside Request, Analyse or Cancel, only
// inside Poll.
//
// One request is live at a time: a new request abandons the one before, as
// Cancel does; an abandoned request is never answered. The engine starts on
// the first request that needs it, stays up between requests, is started
// again after it died, and is stopped and reaped when this object goes.
class XiangqiEngine {
  public:
    using AnswerHandler = std::function<void(const std::string& command)>;

    explicit XiangqiEngine(AnswerHandler answer, XiangqiEngineSettings settings = {});
    ~XiangqiEngine();
    XiangqiEngine(const XiangqiEngine&) = delete;
    XiangqiEngine& operator=(const XiangqiEngine&) = delete;

    // False when the text has no ticket to answer with ("ticket:..."); the
    // request is then dropped. Every other request gets exactly one answer,
    // unless it is abandoned first.
    bool Request(const std::string& request);
    // "ticket:milliseconds:moves", or with the start position as in Request.
    bool Analyse(const std::string& request);
    void Cancel();
    // Reads a bounded part of the engine's output, gives up on an engine
    // that overran its time or floods its output, and delivers the answers
    // that are ready. Never blocks.
    void Poll();
    // A request is waiting for its answer.
    bool Busy() const;

  private:
    using Clock = std::chrono::steady_clock;

    // A request waiting for the engine: the replayed game, so that the engine's
    // move can be checked and ruled on.
    struct Job {
        std::string Ticket;
        EngineLevel Level;
        XiangqiGame Game;
        // The engine's "position" command.
        std::string Position;
        bool Analysis = false;
    };
    // A "go" the engine owes a "bestmove" for; abandoned ones are not live.
    struct Search {
        Job Work;
        bool Live = true;
        bool Stopped = false;
        Clock::time_point Deadline;
        // The last score the engine gave, for an analysis.
        std::string Score = "cp 0";
    };

    AnswerHandler answer;
    XiangqiEngineSettings settings;
    std::unique_ptr<EngineProcess> process;
    bool ready = false;
    Clock::time_point readyDeadline;
    std::optional<Job> pending;
    std::optional<Search> search;
    std::deque<std::string> answers;

    bool Prepare(const std::string& request, bool analysis);
    void Abandon();
    void Reply(const std::string& ticket, const std::string& payload);
    void Start();
    void Pump();
    void Handle(const std::string& line);
    void Finish(const std::string& bestMove);
    void Lose(const std::string& reason);
};

}  // namespace SorrelDesktop::Desktop
