#pragma once

// What the coin benchmarks share: a scratch directory, latencies as counters,
// and the moves of a player in rounds against the computer.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/SecureRandom.h"
#include "doudizhu/rules/DoudizhuGame.h"
#include "doudizhu/rules/DoudizhuStrategy.h"

namespace SorrelDesktop::Bench {

using Json = nlohmann::json;
using Cards = DoudizhuGame::Cards;
using Clock = std::chrono::steady_clock;

class ScratchDirectory {
  public:
    ScratchDirectory() {
        path = std::filesystem::temp_directory_path() / ("sorrel-bench-" + SecureRandom::Hex(8));
        std::filesystem::create_directories(path);
    }
    ~ScratchDirectory() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    std::string File(const std::string& name = "coins.sqlite") const {
        return (path / name).string();
    }

    std::filesystem::path path;
};

// Latencies of single calls in microseconds.
class Latencies {
  public:
    template <typename Call>
    auto Time(Call&& call) {
        const auto start = Clock::now();
        auto result = call();
        Add(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        return result;
    }
    void Add(double micros) { samples.push_back(micros); }
    void Merge(const Latencies& other) {
        samples.insert(samples.end(), other.samples.begin(), other.samples.end());
    }
    std::size_t Count() const { return samples.size(); }

    double Quantile(double q) {
        if (samples.empty()) {
            return 0;
        }
        std::sort(samples.begin(), samples.end());
        return samples[std::min(samples.size() - 1,
                                static_cast<std::size_t>(q * static_cast<double>(samples.size())))];
    }

    // Calls per second of the timed calls alone, and their median and 99th percentile.
    void Report(benchmark::State& state, const std::string& prefix = "") {
        if (samples.empty()) {
            return;
        }
        double total = 0;
        for (const double sample : samples) {
            total += sample;
        }
        state.counters[prefix + "calls_per_s"] = static_cast<double>(samples.size()) * 1e6 / total;
        state.counters[prefix + "p50_us"] = Quantile(0.50);
        state.counters[prefix + "p99_us"] = Quantile(0.99);
    }

  private:
    std::vector<double> samples;
};

inline std::string CardsText(const Cards& cards) {
    std::string out = "[";
    for (std::size_t r = 0; r < cards.size(); ++r) {
        out += (r == 0 ? "" : ",") + std::to_string(cards[r]);
    }
    return out + "]";
}

inline std::string RoundRequest(const std::string& kind, const std::string& roundId, int revision,
                                int value, const Cards& cards) {
    return "{\"kind\":\"" + kind + "\",\"rulesVersion\":2,\"pipelineVersion\":2,\"requestId\":\"" +
           SecureRandom::Hex(16) + "\",\"roundId\":\"" + roundId +
           "\",\"revision\":" + std::to_string(revision) + ",\"value\":" + std::to_string(value) +
           ",\"cards\":" + CardsText(cards) + "}";
}

inline Cards CardsOf(const Json& counts) {
    Cards cards{};
    for (std::size_t r = 0; r < cards.size(); ++r) {
        cards[r] = counts[r].get<int>();
    }
    return cards;
}

// A player of rounds against the computer: reads each reply and writes the
// next request, the computer's own choice for seat 0.
class RoundPlayer {
  public:
    // The next request: a new round once the last has ended.
    std::string Next() const {
        if (game.is_null() || game["phase"].get<int>() == DoudizhuGame::END) {
            return RoundRequest("start", roundId, revision, 0, {});
        }
        const int phase = game["phase"].get<int>();
        if (game["turn"].get<int>() != 0) {
            return RoundRequest("computer", roundId, revision, 0, {});
        }
        if (phase == DoudizhuGame::BID) {
            return RoundRequest("bid", roundId, revision, game["highBid"].get<int>() < 1 ? 1 : 0,
                                {});
        }
        if (phase == DoudizhuGame::DOUBLE) {
            return RoundRequest("double", roundId, revision, 1, {});
        }
        std::optional<DoudizhuGame::Move> target;
        if (game["targetPlayer"].get<int>() >= 0) {
            const Json& t = game["target"];
            target = DoudizhuGame::Move(CardsOf(t["cards"]), t["type"].get<int>(),
                                        t["high"].get<int>(), t["span"].get<int>());
        }
        const Cards hand = CardsOf(game["hand0"]);
        const std::array<int, 3> counts{DoudizhuGame::count(hand),
                                        DoudizhuGame::count(CardsOf(game["hand1"])),
                                        DoudizhuGame::count(CardsOf(game["hand2"]))};
        const Cards play = DoudizhuStrategy::Choose(hand, target, game["targetPlayer"].get<int>(),
                                                    0, game["landlord"].get<int>(), counts,
                                                    CardsOf(game["discarded"]));
        if (DoudizhuGame::count(play) == 0) {
            return RoundRequest("pass", roundId, revision, 0, {});
        }
        return RoundRequest("play", roundId, revision, 0, play);
    }

    // Takes a reply; false, with the message, when it was refused.
    bool Take(const std::string& reply, std::string* message = nullptr) {
        const Json parsed = Json::parse(reply, nullptr, false);
        if (!parsed.is_object() || !parsed.value("ok", false)) {
            if (message != nullptr) {
                *message = parsed.is_object() ? parsed.value("message", "") : reply;
            }
            return false;
        }
        roundId = parsed["roundId"].get<std::string>();
        revision = parsed["revision"].get<int>();
        game = parsed["game"];
        for (const Json& step : parsed["computerSteps"]) {
            revision = step["revision"].get<int>();
            game = step["game"];
        }
        if (game["phase"].get<int>() == DoudizhuGame::END) {
            ++rounds;
        }
        return true;
    }

    int rounds = 0;

  private:
    std::string roundId;
    int revision = 0;
    Json game;
};

}  // namespace SorrelDesktop::Bench
