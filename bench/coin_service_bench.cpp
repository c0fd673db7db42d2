// Speed of the coin service: requests of whole rounds against the computer,
// online polling with many tables running, and one settlement commit. Each
// benchmark reports requests per second and the median and 99th percentile
// of single calls (the counters calls_per_s, p50_us, p99_us). The database lives in the temporary
// directory (set TMPDIR to measure another disk); commits are synchronous, so the disk counts.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "coin/CoinService.h"
#include "coin/SecureToken.h"
#include "coin/SqliteCoinStore.h"
#include "doudizhu/rules/DoudizhuGame.h"
#include "doudizhu/rules/DoudizhuStrategy.h"

namespace SorrelDesktop::Coin {
namespace {

using Json = nlohmann::json;
using Cards = DoudizhuGame::Cards;
using Clock = std::chrono::steady_clock;

class ScratchDirectory {
  public:
    ScratchDirectory() {
        std::random_device device;
        path = std::filesystem::temp_directory_path() /
               ("sorrel-coin-bench-" + std::to_string(device()));
        std::filesystem::create_directories(path);
    }
    ~ScratchDirectory() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    std::string File() const { return (path / "coins.sqlite").string(); }

  private:
    std::filesystem::path path;
};

// Latencies of single calls, reported as counters in microseconds.
class Latencies {
  public:
    template <typename Call>
    auto Time(Call&& call) {
        const auto start = Clock::now();
        auto result = call();
        samples.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        return result;
    }

    // Calls per second of the timed calls alone, and their median and 99th percentile.
    void Report(benchmark::State& state) {
        if (samples.empty()) {
            return;
        }
        double total = 0;
        for (const double sample : samples) {
            total += sample;
        }
        std::sort(samples.begin(), samples.end());
        const auto at = [this](double q) {
            return samples[std::min(
                samples.size() - 1,
                static_cast<std::size_t>(q * static_cast<double>(samples.size())))];
        };
        state.counters["calls_per_s"] = static_cast<double>(samples.size()) * 1e6 / total;
        state.counters["p50_us"] = at(0.50);
        state.counters["p99_us"] = at(0.99);
    }

  private:
    std::vector<double> samples;
};

std::string CardsText(const Cards& cards) {
    std::string out = "[";
    for (std::size_t r = 0; r < cards.size(); ++r) {
        out += (r == 0 ? "" : ",") + std::to_string(cards[r]);
    }
    return out + "]";
}

std::string RoundRequest(const std::string& kind, const std::string& roundId, int revision,
                         int value, const Cards& cards) {
    return "{\"kind\":\"" + kind + "\",\"rulesVersion\":2,\"pipelineVersion\":2,\"requestId\":\"" +
           SecureToken::NewHex() + "\",\"roundId\":\"" + roundId +
           "\",\"revision\":" + std::to_string(revision) + ",\"value\":" + std::to_string(value) +
           ",\"cards\":" + CardsText(cards) + "}";
}

Cards CardsOf(const Json& counts) {
    Cards cards{};
    for (std::size_t r = 0; r < cards.size(); ++r) {
        cards[r] = counts[r].get<int>();
    }
    return cards;
}

// The player's next request from the last state: the computer's own choices.
std::string NextRequest(const Json& game, const std::string& roundId, int revision) {
    const int phase = game["phase"].get<int>();
    if (game["turn"].get<int>() != 0) {
        return RoundRequest("computer", roundId, revision, 0, {});
    }
    if (phase == DoudizhuGame::BID) {
        return RoundRequest("bid", roundId, revision, game["highBid"].get<int>() < 1 ? 1 : 0, {});
    }
    if (phase == DoudizhuGame::DOUBLE) {
        return RoundRequest("double", roundId, revision, 1, {});
    }
    std::optional<DoudizhuGame::Move> target;
    if (game["targetPlayer"].get<int>() >= 0) {
        const Json& t = game["target"];
        target = DoudizhuGame::Move(CardsOf(t["cards"]), t["type"].get<int>(), t["high"].get<int>(),
                                    t["span"].get<int>());
    }
    const Cards hand = CardsOf(game["hand0"]);
    const std::array<int, 3> counts{DoudizhuGame::count(hand),
                                    DoudizhuGame::count(CardsOf(game["hand1"])),
                                    DoudizhuGame::count(CardsOf(game["hand2"]))};
    const Cards play =
        DoudizhuStrategy::Choose(hand, target, game["targetPlayer"].get<int>(), 0,
                                 game["landlord"].get<int>(), counts, CardsOf(game["discarded"]));
    if (DoudizhuGame::count(play) == 0) {
        return RoundRequest("pass", roundId, revision, 0, {});
    }
    return RoundRequest("play", roundId, revision, 0, play);
}

// Requests of whole rounds against the computer, start to settlement.
void BM_ComputerRoundRequests(benchmark::State& state) {
    ScratchDirectory scratch;
    CoinServiceOptions options;
    options.databasePath = scratch.File();
    CoinService service(options);
    Latencies latencies;
    std::string roundId;
    int revision = 0;
    Json game;
    double now = 0;
    for (auto _ : state) {
        const bool ended = game.is_null() || game["phase"].get<int>() == DoudizhuGame::END;
        const std::string request = ended ? RoundRequest("start", roundId, revision, 0, {})
                                          : NextRequest(game, roundId, revision);
        const std::string reply =
            latencies.Time([&] { return service.Handle(request, now += 0.01); });
        state.PauseTiming();
        const Json parsed = Json::parse(reply);
        if (!parsed["ok"].get<bool>()) {
            state.SkipWithError(parsed["message"].get<std::string>().c_str());
            break;
        }
        roundId = parsed["roundId"].get<std::string>();
        revision = parsed["revision"].get<int>();
        game = parsed["game"];
        for (const Json& step : parsed["computerSteps"]) {
            revision = step["revision"].get<int>();
            game = step["game"];
        }
        state.ResumeTiming();
    }
    latencies.Report(state);
}
BENCHMARK(BM_ComputerRoundRequests)->Iterations(4000)->Unit(benchmark::kMicrosecond);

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
