/*
 * Times move generation and a play with its take-back on the start position and two opening lines.
 * Position() replays a line through the game's own Play, so the benchmarks start from positions
 * the rules accept. Both benchmarks are registered twice: through PerCall for the spread of single
 * calls, and plainly for an average over many iterations.
 */
#include <benchmark/benchmark.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "xiangqi/rules/XiangqiGame.h"

namespace {

using SorrelDesktop::XiangqiGame;

// Middle games reached by real openings, with most pieces still on open lines.
const std::vector<std::vector<std::string>> Openings = {
    {},
    {"h2e2", "h9g7", "h0g2", "i9h9", "i0h0", "b9c7", "b0c2", "a9b9", "a0b0", "h7i7", "g3g4", "c6c5",
     "b2b6", "g6g5", "g4g5", "g7f5"},
    {"b2e2", "b9c7", "b0c2", "a9b9", "a0b0", "h9g7", "h0g2", "i9h9", "i0i1", "c6c5", "g3g4", "h7h3",
     "c3c4", "c5c4", "c2d4"},
};

XiangqiGame Position(int index, bool humanRed) {
    XiangqiGame game(humanRed);
    for (const auto& move : Openings[index]) {
        bool capture = false;
        bool check = false;
        // A refused move stops the run, since going on would time a different position under the
        // same index.
        if (!game.Play(move, capture, check)) {
            throw std::logic_error("opening move refused: " + move);
        }
    }
    return game;
}

double Percentile99(const std::vector<double>& values) {
    std::vector<double> sorted = values;
    std::sort(sorted.begin(), sorted.end());
    // Rounds down to an existing sample: 2000 repetitions give 0.99 * 1999 = 1979.01, so index
    // 1979.
    const auto index = static_cast<std::size_t>(0.99 * static_cast<double>(sorted.size() - 1));
    return sorted[index];
}

void LegalMoves(benchmark::State& state) {
    XiangqiGame game = Position(static_cast<int>(state.range(0)), true);
    for (auto _ : state) {
        benchmark::DoNotOptimize(game.LegalMoves());
    }
    state.counters["moves"] = static_cast<double>(game.LegalMoves().size());
}

// The player owns the side to move, so one take-back undoes exactly the move played.
void PlayAndTakeBack(benchmark::State& state) {
    const int index = static_cast<int>(state.range(0));
    // Red moves first, so an even number of moves leaves red to move: 16 moves make the player
    // red, 15 make the player black.
    XiangqiGame game = Position(index, Openings[index].size() % 2 == 0);
    // Picked once before the loop; the take-back restores the position, so the same move stays
    // legal in the next iteration.
    const std::string move = game.LegalMoves().front();
    for (auto _ : state) {
        bool capture = false;
        bool check = false;
        benchmark::DoNotOptimize(game.Play(move, capture, check));
        game.UndoHumanMove();
    }
}

// Single calls, so that median and 99th percentile describe one call each.
void PerCall(benchmark::internal::Benchmark* b) {
    b->DenseRange(0, static_cast<int>(Openings.size()) - 1)
        ->Iterations(1)
        ->Repetitions(2000)
        ->ComputeStatistics("p99", Percentile99)
        ->ReportAggregatesOnly(true)
        ->Unit(benchmark::kMicrosecond);
}

BENCHMARK(LegalMoves)->Apply(PerCall);
BENCHMARK(PlayAndTakeBack)->Apply(PerCall);
// The range 0 to 2 is written out and has to follow the number of openings, unlike the one in
// PerCall.
BENCHMARK(LegalMoves)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(PlayAndTakeBack)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
