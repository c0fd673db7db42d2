// Speed of the move generator and of the computer's move choice on positions
// taken from whole seeded rounds played by the strategy at every seat.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <vector>

#include "doudizhu/rules/DoudizhuGame.h"
#include "doudizhu/rules/DoudizhuStrategy.h"

namespace SorrelDesktop {
namespace {

using Game = DoudizhuGame;
using Cards = Game::Cards;
using Move = Game::Move;

// One seat's view of the round just before it moves, holding the arguments that choose() passes on
// to DoudizhuStrategy::Choose, so a recorded turn can be timed again without a live game.
struct Position {
    Cards hand;
    std::optional<Move> target;
    int targetPlayer;
    int player;
    int landlord;
    std::array<int, 3> counts;
    Cards discarded;
};

struct Positions {
    std::vector<Cards> dealt;        // 17 cards, as dealt
    std::vector<Cards> landlords;    // 20 cards, bottom taken
    std::vector<Move> firstLeads;    // the landlord's opening plays
    std::vector<Position> leads;     // free leads with 20 cards
    std::vector<Position> answers;   // a play to beat
    std::vector<Position> endgames;  // under 11 cards
};

constexpr int Rounds = 400;

// Plays all the rounds on the first call and keeps the result in a function-local static, so later
// benchmarks reuse the same lists. The benchmarks fetch their list before timeEach starts its
// loop, which keeps the playing out of the measured time.
const Positions& positions() {
    static const Positions collected = [] {
        Positions p;
        for (int round = 0; round < Rounds; ++round) {
            Game g(500000 + round);
            g.start();
            while (g.phase == Game::BID) {
                g.bid(g.turn, g.aiBid(g.turn));
            }
            // Runs once bidding is over, when the landlord's hand has grown to 20 cards; the test
            // for 17 therefore keeps the other two hands of the round.
            for (const auto& hand : g.hands) {
                if (Game::count(hand) == 17) {
                    p.dealt.push_back(hand);
                }
            }
            p.landlords.push_back(g.hands[g.landlord]);
            while (g.phase == Game::DOUBLE) {
                g.chooseDouble(g.turn, g.aiDouble(g.turn));
            }
            while (g.phase == Game::PLAY) {
                std::array<int, 3> counts{};
                for (int seat = 0; seat < 3; ++seat) {
                    counts[seat] = Game::count(g.hands[seat]);
                }
                // Copied before the move is chosen and played, as both play and pass change the
                // game this snapshot describes.
                const Position here{g.hands[g.turn], g.target, g.targetPlayer, g.turn,
                                    g.landlord,      counts,   g.discarded};
                const int size = counts[g.turn];
                // The order of the tests matters: an answer with 10 cards counts as an endgame,
                // not as an answer, and so does a free lead with 10. A free lead with 11 to 19
                // cards goes into no list.
                if (!g.target && size == 20) {
                    p.leads.push_back(here);
                } else if (size < 11) {
                    p.endgames.push_back(here);
                } else if (g.target) {
                    p.answers.push_back(here);
                }
                const Cards cards = g.chooseAiCards(g.turn);
                // An empty choice stands for passing.
                if (Game::count(cards) > 0) {
                    g.play(g.turn, cards);
                    // Tells the opening play from later ones: size was read before the play, and
                    // the discards equal this play only if nothing was discarded earlier. An
                    // opening of 5 cards gives 5 == 5 and is kept.
                    if (size == 20 && Game::count(g.discarded) == Game::count(cards)) {
                        p.firstLeads.push_back(*g.lastPlay);
                    }
                } else {
                    g.pass(g.turn);
                }
            }
        }
        return p;
    }();
    return collected;
}

// Per-call times in microseconds, reported as median, 99th percentile and maximum.
void report(benchmark::State& state, std::vector<double>& micros) {
    std::sort(micros.begin(), micros.end());
    auto at = [&](double q) {
        // Sorting first lets a quantile be read by index. With 800 samples, 0.5 reads index 400
        // and 0.99 reads index 792; the clamp keeps a q near 1 inside the vector. At least one
        // sample is required.
        return micros[std::min(micros.size() - 1,
                               static_cast<std::size_t>(q * static_cast<double>(micros.size())))];
    };
    state.counters["p50_us"] = at(0.5);
    state.counters["p99_us"] = at(0.99);
    state.counters["max_us"] = micros.back();
    // Samples pile up over all iterations, so dividing gives the list length again: 2400 samples
    // from 3 iterations are 800 positions.
    state.counters["positions"] =
        static_cast<double>(micros.size()) /
        static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
}

// One benchmark iteration is a sweep over the whole list, while each call inside it is timed by
// itself. The library's own time therefore covers the sweep with its clock reads, and the counters
// set by report() describe single calls.
template <typename Call>
void timeEach(benchmark::State& state, std::size_t count, Call call) {
    std::vector<double> micros;
    for (auto _ : state) {
        for (std::size_t i = 0; i < count; ++i) {
            const auto begin = std::chrono::steady_clock::now();
            call(i);
            const auto end = std::chrono::steady_clock::now();
            // Stored after the end time is read, so growth of the vector stays out of the sample.
            micros.push_back(std::chrono::duration<double, std::micro>(end - begin).count());
        }
    }
    report(state, micros);
}

void legalMoves(benchmark::State& state, const std::vector<Cards>& hands, bool withTarget) {
    const auto& leads = positions().firstLeads;
    timeEach(state, hands.size(), [&](std::size_t i) {
        // Pairs hands with opening plays in turn, wrapping around when there are more hands than
        // plays: with 400 plays, hand 401 meets play 1. Building the target is part of the timed
        // call.
        const std::optional<Move> target =
            withTarget ? std::optional<Move>(leads[i % leads.size()]) : std::nullopt;
        benchmark::DoNotOptimize(Game::legalMoves(hands[i], target));
    });
}

void BM_LegalMoves17(benchmark::State& state) {
    legalMoves(state, positions().dealt, false);
}
void BM_LegalMoves17Target(benchmark::State& state) {
    legalMoves(state, positions().dealt, true);
}
void BM_LegalMoves20(benchmark::State& state) {
    legalMoves(state, positions().landlords, false);
}
void BM_LegalMoves20Target(benchmark::State& state) {
    legalMoves(state, positions().landlords, true);
}

void choose(benchmark::State& state, const std::vector<Position>& list) {
    timeEach(state, list.size(), [&](std::size_t i) {
        const Position& p = list[i];
        benchmark::DoNotOptimize(DoudizhuStrategy::Choose(
            p.hand, p.target, p.targetPlayer, p.player, p.landlord, p.counts, p.discarded));
    });
}

void BM_ChooseLead20(benchmark::State& state) {
    choose(state, positions().leads);
}
void BM_ChooseAnswer(benchmark::State& state) {
    choose(state, positions().answers);
}
void BM_ChooseEndgame(benchmark::State& state) {
    choose(state, positions().endgames);
}

// Milliseconds suit the sweep over a whole list; the p50, p99 and max counters stay in
// microseconds.
BENCHMARK(BM_LegalMoves17)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LegalMoves17Target)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LegalMoves20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LegalMoves20Target)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChooseLead20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChooseAnswer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChooseEndgame)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace SorrelDesktop

BENCHMARK_MAIN();
