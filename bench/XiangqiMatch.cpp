// sorrel-xiangqi-match: two chess players against each other over many games
// from varied openings, each opening with both colours, and the first
// player's score with its Elo difference. The chess table's levels are told
// by their level table; the plain searchers are our own.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "base/Integers.h"
#include "base/Split.h"
#include "desktop/engine/EngineLevel.h"
#include "desktop/engine/EngineNotation.h"
#include "desktop/engine/EngineProcess.h"
#include "desktop/engine/XiangqiArbiter.h"
#include "xiangqi/rules/XiangqiGame.h"
#include "xiangqi/rules/XiangqiSearch.h"

namespace {

using SorrelDesktop::ParseInt32;
using SorrelDesktop::Split;
using SorrelDesktop::XiangqiGame;
using SorrelDesktop::XiangqiSearch;
using SorrelDesktop::Desktop::EngineLevel;
using SorrelDesktop::Desktop::EngineNotation;
using SorrelDesktop::Desktop::EngineProcess;
using SorrelDesktop::Desktop::XiangqiArbiter;
using Clock = std::chrono::steady_clock;

// Plays a match between two players and prints the first one's score as an Elo difference. The
// command line becomes two player descriptions and the match settings, and worker threads then
// draw game numbers from one shared counter. Each worker owns a pair of movers that it keeps from
// game to game, so an engine process starts once per worker and side. A game keeps the rules board
// and the engine's move text in step, asks the arbiter before every turn, and ends in an outcome
// stored under its game number. The statistics are computed only after all workers have joined,
// and any failure replaces them with an error.
constexpr int MaxJobs = 6;
// Generous: a loaded machine may keep an engine waiting well past its think time.
constexpr auto Patience = std::chrono::seconds(60);

// Common first moves of both sides, so that games do not all repeat one line.
const std::vector<std::vector<std::string>> Openings = {
    {"h2e2", "h9g7", "h0g2", "b9c7"},
    {"h2e2", "h7e7"},
    {"h2e2", "b7e7"},
    {"h2e2", "b9c7", "h0g2", "h7f7"},
    {"h2e2", "h9g7", "h0g2", "i9h9", "i0h0", "b9c7", "h0h6"},
    {"c3c4", "b7c7"},
    {"c3c4", "c9e7"},
    {"c3c4", "c6c5"},
    {"c0e2", "h7f7"},
    {"c0e2", "b7e7"},
    {"g0e2", "h9g7"},
    {"h0g2", "g6g5"},
    {"b0c2", "h9g7"},
    {"h2d2", "h9g7"},
    {"g3g4", "h7g7"},
    {"b2e2", "b9c7", "b0c2", "h9g7"},
};

// Plies decides which kind of player this is. At 0 the engine runs with ThinkMs and Skill; at 1 or
// 2 those two stay 0 and are not read.
struct Player {
    // The text as typed, which the reports and the error messages show.
    std::string Name;
    // 1 or 2 for our searchers; 0 for the engine.
    int Plies = 0;
    int ThinkMs = 0;
    int Skill = 0;
};

// Accepts ply:N, level:N or engine:MS:SKILL and throws for anything else. For example,
// "engine:500:-5" gives Plies 0, ThinkMs 500 and Skill -5.
Player ReadPlayer(const std::string& text) {
    Player player{text};
    const std::vector<std::string> parts = Split(text, ':');
    // Throws on a missing or unreadable part, so a caller gets a usable number or the whole text
    // is refused. The conditions below test the part count and the word first, and && keeps it
    // from running for the other forms.
    const auto number = [&](std::size_t i) {
        const auto value = i < parts.size() ? ParseInt32(parts[i]) : std::nullopt;
        if (!value) {
            throw std::invalid_argument("cannot read the player " + text);
        }
        return *value;
    };
    if (parts.size() == 2 && parts[0] == "ply" && (number(1) == 1 || number(1) == 2)) {
        player.Plies = number(1);
    } else if (parts.size() == 2 && parts[0] == "level" && EngineLevel::For(number(1))) {
        const EngineLevel level = *EngineLevel::For(number(1));
        player.ThinkMs = level.ThinkMs;
        player.Skill = level.Skill;
    } else if (parts.size() == 3 && parts[0] == "engine" && number(1) > 0 && number(2) >= -20 &&
               number(2) <= EngineLevel::FullStrength) {
        player.ThinkMs = number(1);
        player.Skill = number(2);
    } else {
        throw std::invalid_argument("cannot read the player " + text);
    }
    return player;
}

// One player's side of the board in one worker: an engine process kept from
// game to game, or a searcher with its own random choices.
class Mover {
  public:
    // Starts the engine only for an engine player. Waiting for readyok at the end makes sure the
    // variant and the skill are in force before the first game; whatever the engine prints before
    // that is dropped by Await.
    Mover(const Player& who, const std::string& enginePath, std::uint32_t seed)
        : player(who), random(seed) {
        if (player.Plies == 0) {
            engine = std::make_unique<EngineProcess>(enginePath);
            engine->Send("uci");
            engine->Send("setoption name UCI_Variant value xiangqi");
            engine->Send("setoption name Skill Level value " + std::to_string(player.Skill));
            engine->Send("isready");
            Await("readyok", Patience);
        }
    }

    // Must run before the first Move of each game. The wait lets the engine finish its reset here
    // instead of during the first timed search. A searcher has nothing to reset, though its random
    // sequence runs on from the last game.
    void NewGame() {
        if (engine) {
            engine->Send("ucinewgame");
            engine->Send("isready");
            Await("readyok", Patience);
        }
    }

    // Returns the move in the board's own notation and leaves playing it to PlayGame. The engine
    // is sent the whole game each time, so it depends on engineMoves matching the board exactly.
    std::string Move(XiangqiGame& game, const std::string& engineMoves) {
        if (!engine) {
            return XiangqiSearch::Choose(game, player.Plies, random);
        }
        // engineMoves starts with a space whenever it is not empty, so no separator is needed
        // after "moves".
        engine->Send("position startpos" + (engineMoves.empty() ? "" : " moves" + engineMoves));
        engine->Send("go movetime " + std::to_string(player.ThinkMs));
        const std::string line =
            Await("bestmove", std::chrono::milliseconds(player.ThinkMs) + Patience);
        std::istringstream words(line);
        std::string word;
        std::string move;
        // The answer may carry more words after the move, such as a ponder move; only the second
        // word is taken.
        words >> word >> move;
        const auto ours = EngineNotation::FromEngine(move);
        if (!ours) {
            throw std::runtime_error(player.Name + " answered " + line);
        }
        return *ours;
    }

  private:
    // The first line starting with `word`, waiting at most `limit`.
    std::string Await(const std::string& word, Clock::duration limit) {
        // The steady clock keeps the deadline right even when the system time is changed.
        const auto end = Clock::now() + limit;
        while (Clock::now() < end) {
            while (!lines.empty()) {
                std::string line = std::move(lines.front());
                // Lines are removed as they are looked at, so those before the match are lost,
                // while those after it stay for the next call.
                lines.erase(lines.begin());
                if (line.starts_with(word)) {
                    return line;
                }
            }
            if (!engine->Read(lines)) {
                throw std::runtime_error(player.Name + ": the engine has gone");
            }
            if (lines.empty()) {
                // Pauses only when nothing arrived, so that waiting does not keep a core busy that
                // the engines need.
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
        throw std::runtime_error(player.Name + ": no " + word + " in time");
    }

    Player player;
    // Seeded once and never reseeded, so a searcher's choices in one game depend on the games its
    // worker played before.
    std::mt19937 random;
    // Null exactly when the player is a searcher; Move and NewGame branch on this.
    std::unique_ptr<EngineProcess> engine;
    // Output received but not yet looked at, kept between calls of Await.
    std::vector<std::string> lines;
};

struct Outcome {
    // For the first player: 1 won, 0.5 drawn, 0 lost.
    double Points = 0.5;
    // How the game ended, for the verbose line. PlayGame also uses its being empty to tell that
    // the move limit was not the cause.
    std::string Why;
    int Plies = 0;
};

// Plays one game; `firstRed` says whether the first player has Red.
Outcome PlayGame(Mover& first, Mover& second, bool firstRed,
                 const std::vector<std::string>& opening, int maxPlies) {
    XiangqiGame game(true);
    std::string engineMoves;
    // The single way a move enters the game: the board and the engine's text change together, and
    // a refused move ends the match with an exception before the text is touched.
    const auto play = [&](const std::string& move) {
        bool capture = false;
        bool check = false;
        if (!game.Play(move, capture, check)) {
            throw std::runtime_error("refused move " + move + " after" + engineMoves);
        }
        engineMoves += " " + EngineNotation::ToEngine(move);
    };
    // The opening is played in full before anything is judged, and its plies count towards
    // maxPlies.
    for (const std::string& move : opening) {
        play(move);
    }
    first.NewGame();
    second.NewGame();
    Outcome outcome;
    for (;;) {
        std::string ruling = XiangqiArbiter::Ruling(game);
        const int plies = static_cast<int>(game.Moves.size());
        // The arbiter's ruling comes first, so a mate delivered on the very last allowed ply still
        // counts as a win.
        if (ruling.empty() && plies >= maxPlies) {
            ruling = "draw";
            outcome.Why = "move limit";
        }
        if (!ruling.empty()) {
            if (outcome.Why.empty()) {
                outcome.Why = ruling == "draw"            ? "rules draw"
                              : game.LegalMoves().empty() ? "mate"
                                                          : "rules";
            }
            outcome.Plies = plies;
            // A decisive ruling names the winning colour. If black wins and the first player has
            // Black, both comparisons are false, hence equal, and the first player gets 1.
            outcome.Points = ruling == "draw" ? 0.5 : (ruling == "red") == firstRed ? 1.0 : 0.0;
            return outcome;
        }
        // The same equality picks the side to move: with Black to move and firstRed false, it is
        // the first player's turn.
        Mover& mover = game.RedTurn == firstRed ? first : second;
        play(mover.Move(game, engineMoves));
    }
}

struct Options {
    Player First;
    Player Second;
    int Games = 40;
    int Jobs = 1;
    std::uint32_t Seed = 1;
    int MaxPlies = 300;
    std::string EnginePath = "/usr/games/fairy-stockfish";
    bool Verbose = false;
};

// The defaults and ranges here repeat those in Options, ReadOptions, MaxJobs and ReadPlayer, and
// must be changed along with them.
const char* const Usage =
    "Usage: sorrel-xiangqi-match [options] PLAYER PLAYER\n"
    "\n"
    "Plays the two chess players against each other from varied openings, each\n"
    "opening once with either colour, and prints the first player's score and its\n"
    "Elo difference with a 95% interval.\n"
    "\n"
    "Players:\n"
    "  level:N             the chess table's level N (0 to 4): its think time and skill\n"
    "  engine:MS:SKILL     fairy-stockfish thinking MS milliseconds at Skill Level SKILL\n"
    "                      (-20 to 20)\n"
    "  ply:1, ply:2        our plain material searcher, one or two plies deep\n"
    "\n"
    "Options:\n"
    "  --games N           games, rounded up to an even number (default 40)\n"
    "  --jobs N            games played at once, 1 to 6 (default 1)\n"
    "  --seed N            seed of the openings and the searchers (default 1)\n"
    "  --max-plies N       a game still going after N plies is drawn (default 300)\n"
    "  --engine-path PATH  the engine program (default /usr/games/fairy-stockfish)\n"
    "  --verbose           one line per game\n";

// Options and players may come in any order. The players are parsed only after the loop, once
// there are exactly two.
Options ReadOptions(const std::vector<std::string>& arguments) {
    Options options;
    std::vector<std::string> players;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // Consumes the option's value by moving i forward. `argument` still refers to the option
        // itself, so the message names the option and not its value.
        const auto number = [&](int low, int high) {
            const auto value = i + 1 < arguments.size() ? ParseInt32(arguments[++i]) : std::nullopt;
            if (!value || *value < low || *value > high) {
                throw std::invalid_argument(argument + " takes a whole number from " +
                                            std::to_string(low) + " to " + std::to_string(high));
            }
            return *value;
        };
        if (argument == "--games") {
            options.Games = number(1, 100000);
        } else if (argument == "--jobs") {
            options.Jobs = number(1, MaxJobs);
        } else if (argument == "--seed") {
            // The upper limit keeps the opening index in Run within an int: at most 49,999 pairs
            // plus 1,073,741,824.
            options.Seed = static_cast<std::uint32_t>(number(0, 1 << 30));
        } else if (argument == "--max-plies") {
            options.MaxPlies = number(1, 100000);
        } else if (argument == "--engine-path" && i + 1 < arguments.size()) {
            options.EnginePath = arguments[++i];
        } else if (argument == "--verbose") {
            options.Verbose = true;
        } else if (argument.starts_with("--")) {
            throw std::invalid_argument("unknown option " + argument);
        } else {
            players.push_back(argument);
        }
    }
    if (players.size() != 2) {
        throw std::invalid_argument("two players are needed");
    }
    options.First = ReadPlayer(players[0]);
    options.Second = ReadPlayer(players[1]);
    // An odd count such as 7 becomes 8, so that the last opening is also played with both colours.
    options.Games += options.Games % 2;
    return options;
}

// The Elo difference that a score (0 to 1, open) stands for.
double Elo(double score) {
    // A score of 0.5 gives 0 and 0.75 gives about +191. At exactly 0 or 1 the result is not
    // finite, so Report handles those scores itself.
    return -400.0 * std::log10(1.0 / score - 1.0);
}

std::string Signed(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%+.0f", value);
    return text;
}

// Needs at least one outcome, which ReadOptions ensures. For 20 won, 10 drawn and 10 lost, the
// score is 62.5% ± 12.8% and the Elo +89, with an interval from -2 to +194.
void Report(const Options& options, const std::vector<Outcome>& outcomes) {
    const double n = static_cast<double>(outcomes.size());
    int won = 0;
    int drawn = 0;
    double points = 0;
    for (const Outcome& o : outcomes) {
        points += o.Points;
        // Exact comparison is sound here, since 0, 0.5 and 1 are represented exactly in a double.
        won += o.Points == 1.0 ? 1 : 0;
        drawn += o.Points == 0.5 ? 1 : 0;
    }
    const int lost = static_cast<int>(outcomes.size()) - won - drawn;
    const double score = points / n;
    double variance = 0;
    for (const Outcome& o : outcomes) {
        variance += (o.Points - score) * (o.Points - score);
    }
    // The standard error of the mean: the variance per game is the sum over n, and dividing by n
    // again gives the variance of the average.
    const double error = std::sqrt(variance / n / n);
    std::printf("%s against %s: %d games, %d won, %d drawn, %d lost\n", options.First.Name.c_str(),
                options.Second.Name.c_str(), static_cast<int>(outcomes.size()), won, drawn, lost);
    std::printf("score %.1f%% ± %.1f%%, ", 100 * score, 196 * error);
    if (score >= 1.0 || score <= 0.0) {
        // Every game one way: the bound of the score that would give such a
        // run in 5% of matches.
        const double bound = std::pow(0.05, 1.0 / n);
        std::printf("Elo %s (95%%: beyond %s)\n", score >= 1.0 ? "+inf" : "-inf",
                    Signed(score >= 1.0 ? Elo(bound) : Elo(1.0 - bound)).c_str());
        return;
    }
    // The interval can reach past 0 or 1, where Elo has no finite value; one win and one draw
    // already put the upper end near 1.10. The clamp limits the printed bounds to about ±2400.
    const double low = std::max(score - 1.96 * error, 1e-6);
    const double high = std::min(score + 1.96 * error, 1.0 - 1e-6);
    std::printf("Elo %s (95%%: %s to %s)\n", Signed(Elo(score)).c_str(), Signed(Elo(low)).c_str(),
                Signed(Elo(high)).c_str());
}

int Run(const Options& options) {
    // Sized in advance, so each worker writes only the elements of the games it drew and needs no
    // lock; they are read after the joins.
    std::vector<Outcome> outcomes(static_cast<std::size_t>(options.Games));
    std::atomic<int> next{0};
    std::mutex printing;
    // Written under the printing lock; if several workers fail, the last message stays.
    std::string failure;
    std::vector<std::thread> workers;
    for (int job = 0; job < options.Jobs; ++job) {
        workers.emplace_back([&, job] {
            try {
                // Jobs and sides get different seeds, so two equal searchers do not draw the same
                // random sequence.
                const std::uint32_t seed = options.Seed * 7919u + static_cast<std::uint32_t>(job);
                Mover first(options.First, options.EnginePath, seed);
                Mover second(options.Second, options.EnginePath, seed + 104729u);
                // Each index is handed out once. With several jobs, which worker takes a game
                // depends on timing.
                for (int index = next++; index < options.Games; index = next++) {
                    // Games 0 and 1 share pair 0, and with seed 1 both use opening 1 of the 16,
                    // once with each colour. From 34 games on, openings repeat.
                    const int pair = index / 2;
                    const auto& opening =
                        Openings[static_cast<std::size_t>((pair + static_cast<int>(options.Seed)) %
                                                          static_cast<int>(Openings.size()))];
                    const bool firstRed = index % 2 == 0;
                    const Outcome outcome =
                        PlayGame(first, second, firstRed, opening, options.MaxPlies);
                    outcomes[static_cast<std::size_t>(index)] = outcome;
                    if (options.Verbose) {
                        const std::lock_guard lock(printing);
                        std::printf("game %d: %s has %s, %s after %d plies (%s)\n", index + 1,
                                    options.First.Name.c_str(), firstRed ? "red" : "black",
                                    outcome.Points == 1.0   ? "won"
                                    : outcome.Points == 0.0 ? "lost"
                                                            : "drawn",
                                    outcome.Plies, outcome.Why.c_str());
                        std::fflush(stdout);
                    }
                }
            } catch (const std::exception& error) {
                const std::lock_guard lock(printing);
                failure = error.what();
                // Leaves no further games to draw; the other workers finish the one they are
                // playing and then stop.
                next = options.Games;
            }
        });
    }
    for (std::thread& worker : workers) {
        worker.join();
    }
    if (!failure.empty()) {
        std::cerr << "error: " << failure << '\n';
        return 1;
    }
    Report(options, outcomes);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    // Checked before any parsing, so --help works even beside arguments that would be refused.
    if (std::find(arguments.begin(), arguments.end(), "--help") != arguments.end()) {
        std::cout << Usage;
        return 0;
    }
    try {
        return Run(ReadOptions(arguments));
    } catch (const std::exception& error) {
        std::cerr << "error: " << error.what() << "\nTry: sorrel-xiangqi-match --help\n";
        // Unreadable arguments exit with 2, while a failure during the games exits with 1 from
        // Run.
        return 2;
    }
}
