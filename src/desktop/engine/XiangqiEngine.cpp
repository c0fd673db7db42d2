/*
 * Turns one request at a time into a UCI search by a child process and queues the answer text.
 * Prepare replays the moves on a game and stores a Job in pending; Pump starts the process if
 * needed and turns the Job into a Search once the engine is ready and idle. Poll feeds the output
 * lines to Handle, applies the deadlines, pumps again and hands the queued answers to the
 * callback. A Search exists only while a process does, so Abandon can send "stop" without testing
 * for one.
 */
#include "desktop/engine/XiangqiEngine.h"

#include <algorithm>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <utility>
#include <vector>

#include "desktop/engine/EngineNotation.h"
#include "desktop/engine/EngineRequest.h"
#include "desktop/engine/XiangqiArbiter.h"

namespace SorrelDesktop::Desktop {

namespace {

// Read to the player after the table's own "could not finish thinking".
const std::string BadRequest = "走棋请求无法识别。";
const std::string IllegalHistory = "走棋记录中有不合规则的着法。";
const std::string Missing = "没有找到象棋引擎，请安装fairy-stockfish。";
const std::string CannotStart = "象棋引擎无法启动。";
const std::string NoResponse = "象棋引擎没有响应。";
const std::string Crashed = "象棋引擎意外退出。";
const std::string TimedOut = "象棋引擎思考超时。";
const std::string Flooded = "象棋引擎输出过多。";
const std::string NoMove = "象棋引擎没有给出着法。";
const std::string BadMove = "象棋引擎返回的着法无效。";
const std::string BadPosition = "局面无效。";

// An analysis thinks at least this long and at most this long.
constexpr int MinAnalysisMs = 50;
constexpr int MaxAnalysisMs = 10000;

}  // namespace

XiangqiEngine::XiangqiEngine(AnswerHandler answerHandler, XiangqiEngineSettings engineSettings)
    : answer(std::move(answerHandler)), settings(std::move(engineSettings)) {}

XiangqiEngine::~XiangqiEngine() = default;

bool XiangqiEngine::Request(const std::string& request) {
    return Prepare(request, false);
}

bool XiangqiEngine::Analyse(const std::string& request) {
    return Prepare(request, true);
}

// The earlier request is given up first, even when this text turns out to have no ticket. A check
// that fails after that queues its answer and returns true: the result says that an answer is due,
// not that a search began.
bool XiangqiEngine::Prepare(const std::string& request, bool analysis) {
    Abandon();
    const auto ticket = EngineRequest::ReadTicket(request);
    if (!ticket) {
        return false;
    }
    const auto parsed = EngineRequest::Parse(request);
    std::optional<EngineLevel> level;
    // The request's number is a think time in milliseconds for an analysis and a playing level
    // otherwise. An analysis of 50 or 10000 is accepted; 49 or 10001 leaves level empty and is
    // answered as a bad request.
    if (parsed && analysis) {
        if (parsed->Level >= MinAnalysisMs && parsed->Level <= MaxAnalysisMs) {
            level = EngineLevel{parsed->Level, EngineLevel::FullStrength};
        }
    } else if (parsed) {
        level = EngineLevel::For(parsed->Level);
    }
    if (!level) {
        Reply(*ticket, "error " + BadRequest);
        return true;
    }
    std::optional<XiangqiGame> game;
    try {
        game.emplace(parsed->Position.empty() ? XiangqiGame(true)
                                              : XiangqiGame(true, parsed->Position));
    } catch (const std::invalid_argument&) {
        Reply(*ticket, "error " + BadPosition);
        return true;
    }
    // The engine gets the start position plus the moves, not just the final board, so it knows the
    // earlier positions too. The text after StartPosition fills the last FEN fields: two dashes,
    // then the counters 0 and 1.
    std::string position = parsed->Position.empty()
                               ? "position startpos"
                               : "position fen " + game->StartPosition() + " - - 0 1";
    std::string moves;
    for (const auto& move : parsed->Moves) {
        bool capture = false;
        bool check = false;
        if (!game->Play(move, capture, check)) {
            Reply(*ticket, "error " + IllegalHistory);
            return true;
        }
        moves += " " + EngineNotation::ToEngine(move);
    }
    if (!moves.empty()) {
        position += " moves" + moves;
    }
    // A game already over is answered here, before Pump could start a process for it.
    if (const auto ruling = XiangqiArbiter::Ruling(*game); !ruling.empty()) {
        Reply(*ticket, "terminal|" + ruling);
        return true;
    }
    pending = Job{*ticket, *level, std::move(*game), std::move(position), analysis};
    Pump();
    return true;
}

void XiangqiEngine::Cancel() {
    Abandon();
}

bool XiangqiEngine::Busy() const {
    return pending || (search && search->Live) || !answers.empty();
}

// The search record outlives its request: after "stop" the engine still sends a bestmove, which
// must be consumed before the next "go", or it would be taken for the new request's move.
void XiangqiEngine::Abandon() {
    pending.reset();
    answers.clear();
    if (!search) {
        return;
    }
    search->Live = false;
    if (!search->Stopped) {
        process->Send("stop");
        search->Stopped = true;
        // This can only shorten the wait. With a Grace of 5 s, a 10 s analysis dropped after 1 s
        // was due by 15 s and is now due by 6 s.
        search->Deadline = std::min(search->Deadline, Clock::now() + settings.Grace);
    }
}

void XiangqiEngine::Reply(const std::string& ticket, const std::string& payload) {
    answers.push_back("answer:" + ticket + ":" + payload);
}

void XiangqiEngine::Start() {
    try {
        process = std::make_unique<EngineProcess>(settings.Path);
    } catch (const std::system_error& error) {
        const bool missing = error.code() == std::errc::no_such_file_or_directory;
        Reply(pending->Ticket, "error " + (missing ? Missing : CannotStart));
        pending.reset();
        return;
    }
    ready = false;
    readyDeadline = Clock::now() + settings.Grace;
    // UCI answers isready after the commands before it, so "readyok" also means that the variant
    // has been dealt with.
    process->Send("uci");
    process->Send("setoption name UCI_Variant value xiangqi");
    process->Send("isready");
}

// Does nothing until a request waits, the engine is ready and no search, live or abandoned, is
// open. A first request starts the process here and then stays in pending until a later Poll has
// read "readyok".
void XiangqiEngine::Pump() {
    if (!pending) {
        return;
    }
    if (!process) {
        Start();
    }
    if (!process || !ready || search) {
        return;
    }
    const EngineLevel level = pending->Level;
    process->Send("setoption name Skill Level value " + std::to_string(level.Skill));
    process->Send(pending->Position);
    process->Send("go movetime " + std::to_string(level.ThinkMs));
    const auto deadline = Clock::now() + std::chrono::milliseconds(level.ThinkMs) + settings.Grace;
    search = Search{std::move(*pending), true, false, deadline};
    pending.reset();
}

void XiangqiEngine::Poll() {
    if (process) {
        std::vector<std::string> lines;
        const bool open = process->Read(lines);
        // Lines are handled before the checks below, so a bestmove printed just before the engine
        // exited or ran out of time still counts.
        for (const auto& line : lines) {
            Handle(line);
        }
        const auto now = Clock::now();
        // One branch at most may run, since Lose destroys the process and clears the search.
        if (!open) {
            Lose(Crashed);
        } else if (process->Flooding()) {
            Lose(Flooded);
        } else if (!ready && now > readyDeadline) {
            Lose(NoResponse);
        } else if (search && now > search->Deadline) {
            Lose(TimedOut);
        }
    }
    Pump();
    // The handler may call Request or Cancel, which replace what is queued.
    while (!answers.empty()) {
        // Taken off the queue before the call, because a handler that calls Request or Cancel
        // clears the queue.
        const std::string command = std::move(answers.front());
        answers.pop_front();
        if (answer) {
            answer(command);
        }
    }
}

void XiangqiEngine::Handle(const std::string& line) {
    if (!ready) {
        ready = line == "readyok";
        return;
    }
    std::istringstream words(line);
    std::string word;
    std::string move;
    words >> word;
    if (word == "info" && search) {
        // "info depth 9 ... score cp 31 ..." or "... score mate -4 ..."
        std::string kind;
        std::string value;
        // Skips past "score". On a line without it the stream runs dry, the read below fails and
        // Score keeps its last value.
        while (words >> kind && kind != "score") {
        }
        if (words >> kind >> value && (kind == "cp" || kind == "mate")) {
            search->Score = kind + " " + value;
        }
    } else if (word == "bestmove" && search) {
        words >> move;
        Finish(move);
    }
}

void XiangqiEngine::Finish(const std::string& bestMove) {
    // The slot is freed whatever the outcome, so that the Pump in Poll can start a waiting
    // request.
    Search done = std::move(*search);
    search.reset();
    if (!done.Live) {
        return;
    }
    Job& job = done.Work;
    if (bestMove == "(none)") {
        // The replayed game still has legal moves, or it would have been ruled on.
        Reply(job.Ticket, "error " + NoMove);
        return;
    }
    const auto move = EngineNotation::FromEngine(bestMove);
    bool capture = false;
    bool check = false;
    // Playing the move both checks that it is legal and brings the game to the position that
    // Ruling judges below.
    if (!move || !job.Game.Play(*move, capture, check)) {
        Reply(job.Ticket, "error " + BadMove);
        return;
    }
    std::string payload = *move;
    if (job.Analysis) {
        Reply(job.Ticket, payload + "|" + done.Score);
        return;
    }
    // A move that ends the game by mate is told by the table's own rules.
    if (!job.Game.Finished) {
        if (const auto ruling = XiangqiArbiter::Ruling(job.Game); !ruling.empty()) {
            payload += "|" + ruling;
        }
    }
    Reply(job.Ticket, payload);
}

void XiangqiEngine::Lose(const std::string& reason) {
    // Read before ready is cleared. An engine that never became ready is reported to the pending
    // request; were that request kept, Pump would launch a program that fails at start-up for it
    // again and again.
    const bool wasStarting = !ready;
    process->Kill();
    process.reset();
    ready = false;
    if (search) {
        if (search->Live) {
            Reply(search->Work.Ticket, "error " + reason);
        }
        search.reset();
    } else if (pending && wasStarting) {
        Reply(pending->Ticket, "error " + reason);
        pending.reset();
    }
    // A request that waited behind an abandoned search gets a fresh engine.
}

}  // namespace SorrelDesktop::Desktop
