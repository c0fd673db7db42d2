/*
 * Boils a match result down to averages with error margins and to decision times, and prints them
 * as text or JSON. Report::Of does all the arithmetic, through figures and estimate for wins and
 * points and through times for the durations. Text and Json only lay out the stored numbers, so
 * both show the same match. The figures are A's; B appears by name, times and stopped count.
 */
#include "doudizhu/arena/ArenaReport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <nlohmann/json.hpp>

namespace SorrelDesktop::Arena {

namespace {

// Gives the mean and the half-width of its 95% interval. For 1, 0.5, 0 and 0.5 the mean is 0.5,
// the squares add up to 0.5, and the margin is 1.96 * sqrt(0.5 / 3 / 4), about 0.40. An empty list
// returns the default Estimate, and a single value leaves the margin at its default, as n - 1
// would be zero.
Estimate estimate(const std::vector<double>& values) {
    Estimate e;
    if (values.empty()) {
        return e;
    }
    const double n = static_cast<double>(values.size());
    double sum = 0;
    for (double v : values) {
        sum += v;
    }
    e.mean = sum / n;
    if (values.size() > 1) {
        double squares = 0;
        for (double v : values) {
            squares += (v - e.mean) * (v - e.mean);
        }
        e.margin = 1.96 * std::sqrt(squares / (n - 1) / n);
    }
    return e;
}

// A's figures over the chosen games of each deal (0: A the landlord, 1: A the farmers).
SideFigures figures(const MatchResult& result, std::initializer_list<int> games) {
    // Holds one value per deal, not per game. Both games of a deal use the same cards and are not
    // independent, so counting them apart would misstate the margin. A deal with one win in two
    // games adds 0.5.
    std::vector<double> won;
    std::vector<double> scored;
    for (const auto& deal : result.deals) {
        double w = 0;
        double p = 0;
        for (int g : games) {
            w += deal[static_cast<std::size_t>(g)].AWon() ? 1 : 0;
            p += deal[static_cast<std::size_t>(g)].APoints();
        }
        won.push_back(w / static_cast<double>(games.size()));
        scored.push_back(p / static_cast<double>(games.size()));
    }
    return {estimate(won), estimate(scored)};
}

// Takes the list by value because it sorts it; the match result keeps its order.
DecisionTimes times(std::vector<double> micros) {
    DecisionTimes t;
    if (micros.empty()) {
        return t;
    }
    std::sort(micros.begin(), micros.end());
    const auto at = [&](double q) {
        // With ten values, 0.5 picks index 5, the sixth smallest, and 0.99 gives 9.9, cut to index
        // 9, the largest. The min below keeps the index inside the list.
        const auto i = static_cast<std::size_t>(q * static_cast<double>(micros.size()));
        return micros[std::min(micros.size() - 1, i)];
    };
    t.p50 = at(0.5);
    t.p99 = at(0.99);
    t.max = micros.back();
    return t;
}

// The pattern has to take exactly two doubles. Text beyond 63 characters would be cut off.
std::string format(const char* pattern, double a, double b) {
    char text[64];
    std::snprintf(text, sizeof text, pattern, a, b);
    return text;
}

// Switches unit at one millisecond: 1500 becomes "1.5 ms" and 250 stays "250.0 us".
std::string duration(double micros) {
    char text[32];
    if (micros >= 1000) {
        std::snprintf(text, sizeof text, "%.1f ms", micros / 1000);
    } else {
        std::snprintf(text, sizeof text, "%.1f us", micros);
    }
    return text;
}

nlohmann::ordered_json side(const SideFigures& f) {
    return {{"wp", f.wp.mean},
            {"wp_ci95", f.wp.margin},
            {"adp", f.adp.mean},
            {"adp_ci95", f.adp.margin}};
}

nlohmann::ordered_json timesJson(const DecisionTimes& t) {
    return {{"p50", t.p50}, {"p99", t.p99}, {"max", t.max}};
}

}  // namespace

Report Report::Of(const std::string& a, const std::string& b, std::uint64_t seed,
                  const MatchResult& result) {
    Report report;
    report.a = a;
    report.b = b;
    report.deals = static_cast<int>(result.deals.size());
    report.seed = seed;
    // Game 0 of a deal has A as the landlord and game 1 as the farmers, the order in which
    // PlayMatch stores them.
    report.total = figures(result, {0, 1});
    report.landlord = figures(result, {0});
    report.farmers = figures(result, {1});
    report.aTimes = times(result.aMicros);
    report.bTimes = times(result.bMicros);
    report.aStoppedByTime = result.aStoppedByTime;
    report.bStoppedByTime = result.bStoppedByTime;
    return report;
}

std::string Report::Text() const {
    std::string text = a + " (A) against " + b + " (B): " + std::to_string(deals) +
                       " deals, each played twice with the sides swapped, seed " +
                       std::to_string(seed) + "\n";
    text += "A's figures     WP               ADP\n";
    // The points carry a sign even when positive, since they can fall below zero; the win share
    // cannot.
    const auto row = [&](const char* label, const SideFigures& f) {
        text += label + format("%.3f +- %.3f   ", f.wp.mean, f.wp.margin) +
                format("%+.3f +- %.3f\n", f.adp.mean, f.adp.margin);
    };
    row("  in total      ", total);
    row("  as landlord   ", landlord);
    row("  as farmers    ", farmers);
    const auto timeLine = [&](const std::string& who, const DecisionTimes& t, int stopped) {
        text += "time per decision of " + who + ": median " + duration(t.p50) + ", p99 " +
                duration(t.p99) + ", max " + duration(t.max);
        // Left out at zero, while the JSON always has the count.
        if (stopped > 0) {
            text += ", " + std::to_string(stopped) + " stopped by the time limit";
        }
        text += "\n";
    };
    timeLine(a + " (A)", aTimes, aStoppedByTime);
    timeLine(b + " (B)", bTimes, bStoppedByTime);
    return text;
}

// The ordered type keeps the keys in the order they are set here. Times stay in microseconds,
// without the change of unit that Text makes.
std::string Report::Json() const {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["a"] = a;
    json["b"] = b;
    json["deals"] = deals;
    json["seed"] = seed;
    json["wp"] = total.wp.mean;
    json["wp_ci95"] = total.wp.margin;
    json["adp"] = total.adp.mean;
    json["adp_ci95"] = total.adp.margin;
    json["landlord"] = side(landlord);
    json["farmers"] = side(farmers);
    json["decision_us"] = timesJson(aTimes);
    json["b_decision_us"] = timesJson(bTimes);
    json["stopped_by_time"] = aStoppedByTime;
    json["b_stopped_by_time"] = bStoppedByTime;
    // Without an indent argument dump writes the object on a single line.
    return json.dump();
}

}  // namespace SorrelDesktop::Arena
