// Speed of the coin service: requests of whole rounds against the computer,
// online polling with many tables running, and one settlement commit. Each
// benchmark reports requests per second and the median and 99th percentile
// of single calls (the counters calls_per_s, p50_us, p99_us). The database lives in the temporary
// directory (set TMPDIR to measure another disk); commits are synchronous, so the disk counts.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "BenchSupport.h"
#include "coin/CoinService.h"
#include "coin/CoinWire.h"
#include "coin/ComputerRound.h"
#include "coin/PackedText.h"
#include "coin/SecureToken.h"
#include "coin/SqliteCoinStore.h"

namespace SorrelDesktop::Coin {
namespace {

using Bench::Json;
using Bench::Latencies;
using Bench::ScratchDirectory;

// Seeded deals: two runs, or two builds, play the same rounds.
CoinServiceOptions SeededRounds(const ScratchDirectory& scratch) {
    CoinServiceOptions options;
    options.databasePath = scratch.File();
    options.dealSeed = [next = 7000u]() mutable { return next++; };
    return options;
}

// Requests of whole rounds against the computer, start to settlement.
void BM_ComputerRoundRequests(benchmark::State& state) {
    ScratchDirectory scratch;
    CoinService service(SeededRounds(scratch));
    Latencies latencies;
    Bench::RoundPlayer player;
    double now = 0;
    for (auto _ : state) {
        const std::string request = player.Next();
        const std::string reply =
            latencies.Time([&] { return service.Handle(request, now += 0.01); });
        state.PauseTiming();
        std::string refused;
        if (!player.Take(reply, &refused)) {
            state.SkipWithError(refused.c_str());
            break;
        }
        state.ResumeTiming();
    }
    latencies.Report(state);
}
BENCHMARK(BM_ComputerRoundRequests)->Iterations(4000)->Unit(benchmark::kMicrosecond);

// The text of one move's reply, the CPU every round request spends on it
// apart from the rules: the state after the move, the move and the receipt.
void BM_MoveReplyText(benchmark::State& state) {
    ComputerRound round("00ff", 7, 1000, ComputerLevel::Normal);
    RoundEvent event;
    // Into the play, with a play on the table to answer.
    while (round.game.phase != DoudizhuGame::PLAY || !round.game.lastPlay) {
        event = RoundAction::Computer(round.game);
    }
    WireReceipt receipt;
    receipt.ok = true;
    receipt.requestId = SecureToken::NewHex();
    receipt.nickname = "玩家";
    receipt.roundId = round.id;
    receipt.coins = 1000;
    receipt.pipelineVersion = 2;
    for (auto _ : state) {
        receipt.game = CoinWire::State(round.game, {});
        receipt.event = CoinWire::Event(event, 0);
        benchmark::DoNotOptimize(CoinWire::Receipt(receipt));
    }
}
BENCHMARK(BM_MoveReplyText)->Iterations(20000)->Unit(benchmark::kMicrosecond);

// Packing the reply a settling request keeps, on the requesting thread: the
// settling replies of a few seeded rounds, packed in turn.
void BM_KeptReplyPacking(benchmark::State& state) {
    ScratchDirectory scratch;
    CoinService service(SeededRounds(scratch));
    Bench::RoundPlayer player;
    std::vector<std::string> settling;
    double now = 0;
    while (settling.size() < 16) {
        const std::string reply = service.Handle(player.Next(), now += 0.01);
        if (!player.Take(reply)) {
            state.SkipWithError(reply.c_str());
            return;
        }
        if (player.Next().find("\"start\"") != std::string::npos) {
            settling.push_back(reply);
        }
    }
    std::size_t next = 0;
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string packed = PackedText::Pack(settling[next++ % settling.size()]);
        bytes += packed.size();
        benchmark::DoNotOptimize(packed.data());
    }
    std::size_t textBytes = 0;
    for (const std::string& text : settling) {
        textBytes += text.size();
    }
    state.counters["text_bytes"] =
        static_cast<double>(textBytes) / static_cast<double>(settling.size());
    state.counters["packed_bytes"] =
        static_cast<double>(bytes) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_KeptReplyPacking)->Iterations(20000)->Unit(benchmark::kMicrosecond);

// Polls of seated players while every table runs a round: each reply carries
// the whole table list, so its cost grows with the number of tables.
void BM_OnlinePolling(benchmark::State& state) {
    const int tableCount = static_cast<int>(state.range(0));
    ScratchDirectory scratch;
    CoinServiceOptions options;
    options.databasePath = scratch.File();
    options.tableCount = tableCount;
    CoinService service(options);
    struct Seat {
        CoinCaller caller;
        int table = 0;
        std::string token;
    };
    std::vector<Seat> seats;
    double now = 0;
    const auto online = [](const std::string& kind, int table, const std::string& token) {
        return "{\"kind\":\"" + kind + "\",\"requestId\":\"" + SecureToken::NewHex() +
               "\",\"tableId\":" + std::to_string(table) + ",\"seatToken\":\"" + token +
               "\",\"roundId\":\"\",\"revision\":0,\"afterEvent\":0}";
    };
    for (int table = 1; table <= tableCount; ++table) {
        for (int s = 0; s < 3; ++s) {
            Seat seat{
                {"player" + std::to_string(table) + "-" + std::to_string(s), "玩家"}, table, ""};
            const Json reply =
                Json::parse(service.Handle(seat.caller, online("online.sit", table, ""), now));
            seat.token = reply["seatToken"].get<std::string>();
            seats.push_back(seat);
        }
        const Seat& host = seats[seats.size() - 3];
        service.Handle(host.caller, online("online.start", table, host.token), now);
    }
    Latencies latencies;
    std::size_t next = 0;
    for (auto _ : state) {
        const Seat& seat = seats[next++ % seats.size()];
        now += 0.001;  // the look at the cards never ends: the tables stay busy
        benchmark::DoNotOptimize(latencies.Time([&] {
            return service.Handle(seat.caller, online("online.poll", seat.table, seat.token), now);
        }));
    }
    latencies.Report(state);
}
BENCHMARK(BM_OnlinePolling)->Arg(20)->Arg(100)->Iterations(5000)->Unit(benchmark::kMicrosecond);

// One settlement: a round marked settled, three balances moved and recorded,
// committed to disk in one transaction.
void BM_SettlementCommit(benchmark::State& state) {
    ScratchDirectory scratch;
    SqliteCoinStore store(scratch.File(), 0);
    const std::vector<std::string> players{"a", "b", "c"};
    for (const std::string& player : players) {
        store.CreateAccount(player, 1000000000, 0, 0);
    }
    Latencies latencies;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string round = SecureToken::NewHex();
        store.BeginRound(round, "online", 0);
        state.ResumeTiming();
        benchmark::DoNotOptimize(latencies.Time([&] {
            return store.Settle(round, {{"a", 40}, {"b", -20}, {"c", -20}}, std::nullopt, 0);
        }));
    }
    latencies.Report(state);
}
BENCHMARK(BM_SettlementCommit)->Iterations(2000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace SorrelDesktop::Coin

BENCHMARK_MAIN();
