#pragma once

// What the coin benchmarks share: a scratch directory, latencies as counters,
// and the moves of a player in rounds against the computer.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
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

// Reads the few fields a player acts on straight from a reply's text: a
// load generator must cost little beside the server it measures (a whole
// JSON tree per reply took as much processor time as the server's answer).
class ReplyScan {
  public:
    explicit ReplyScan(std::string_view reply) : text(reply) {}

    // Where the first `"key":` at or after `from` begins; npos when absent.
    std::size_t Find(std::string_view key, std::size_t from = 0) const {
        return text.find(Quoted(key), from);
    }
    std::size_t FindLast(std::string_view key) const { return text.rfind(Quoted(key)); }

    int Int(std::string_view key, std::size_t from) const {
        const std::size_t at = Find(key, from);
        return at == std::string_view::npos ? 0 : std::atoi(text.data() + at + key.size() + 3);
    }
    std::string Text(std::string_view key, std::size_t from) const {
        const std::size_t at = Find(key, from);
        if (at == std::string_view::npos) {
            return {};
        }
        const std::size_t begin = at + key.size() + 4;
        return std::string(text.substr(begin, text.find('"', begin) - begin));
    }
    Cards Counts(std::string_view key, std::size_t from) const {
        Cards cards{};
        std::size_t at = Find(key, from);
        if (at == std::string_view::npos) {
            return cards;
        }
        at += key.size() + 4;
        for (int& count : cards) {
            count = std::atoi(text.data() + at);
            at = text.find_first_of(",]", at) + 1;
        }
        return cards;
    }

  private:
    static std::string Quoted(std::string_view key) { return "\"" + std::string(key) + "\":"; }

    std::string_view text;
};

// A player of rounds against the computer: reads each reply and writes the
// next request, the computer's own choice for seat 0.
class RoundPlayer {
  public:
    // The next request: a new round once the last has ended.
    std::string Next() const {
        if (!game || game->phase == DoudizhuGame::END) {
            return RoundRequest("start", roundId, revision, 0, {});
        }
        const State& g = *game;
        if (g.turn != 0) {
            return RoundRequest("computer", roundId, revision, 0, {});
        }
        if (g.phase == DoudizhuGame::BID) {
            return RoundRequest("bid", roundId, revision, g.highBid < 1 ? 1 : 0, {});
        }
        if (g.phase == DoudizhuGame::DOUBLE) {
            return RoundRequest("double", roundId, revision, 1, {});
        }
        const std::array<int, 3> counts{DoudizhuGame::count(g.hands[0]),
                                        DoudizhuGame::count(g.hands[1]),
                                        DoudizhuGame::count(g.hands[2])};
        const Cards play = DoudizhuStrategy::Choose(g.hands[0], g.target, g.targetPlayer, 0,
                                                    g.landlord, counts, g.discarded);
        if (DoudizhuGame::count(play) == 0) {
            return RoundRequest("pass", roundId, revision, 0, {});
        }
        return RoundRequest("play", roundId, revision, 0, play);
    }

    // Takes a reply; false, with the message, when it was refused. The state
    // after the last following step is the last one in the text.
    bool Take(const std::string& reply, std::string* message = nullptr) {
        const ReplyScan scan(reply);
        if (reply.rfind("{\"ok\":true", 0) != 0) {
            if (message != nullptr) {
                *message = reply.rfind("{\"ok\":false", 0) == 0 ? scan.Text("message", 0) : reply;
            }
            return false;
        }
        const std::size_t at = scan.FindLast("game");
        roundId = scan.Text("roundId", 0);
        revision = scan.Int("revision", reply.rfind("\"revision\":", at));
        State g;
        g.phase = scan.Int("phase", at);
        g.turn = scan.Int("turn", at);
        g.highBid = scan.Int("highBid", at);
        g.landlord = scan.Int("landlord", at);
        g.targetPlayer = scan.Int("targetPlayer", at);
        g.hands = {scan.Counts("hand0", at), scan.Counts("hand1", at), scan.Counts("hand2", at)};
        g.discarded = scan.Counts("discarded", at);
        if (g.targetPlayer >= 0) {
            const std::size_t target = scan.Find("target", at);
            g.target = DoudizhuGame::Move(scan.Counts("cards", target), scan.Int("type", target),
                                          scan.Int("high", target), scan.Int("span", target));
        }
        game = g;
        if (g.phase == DoudizhuGame::END) {
            ++rounds;
        }
        return true;
    }

    // In the middle of a round.
    bool Playing() const { return game && game->phase != DoudizhuGame::END; }
    const std::string& Round() const { return roundId; }

    int rounds = 0;

  private:
    struct State {
        int phase = 0;
        int turn = 0;
        int highBid = 0;
        int landlord = -1;
        int targetPlayer = -1;
        std::array<Cards, 3> hands{};
        Cards discarded{};
        std::optional<DoudizhuGame::Move> target;
    };

    std::string roundId;
    int revision = 0;
    std::optional<State> game;
};

}  // namespace SorrelDesktop::Bench
