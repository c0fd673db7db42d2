#pragma once

#include <string>

#include "doudizhu/arena/ArenaMatch.h"

namespace SorrelDesktop::Arena {

// A mean with the half width of its 95% interval.
struct Estimate {
    double mean = 0;
    double margin = 0;
};

struct SideFigures {
    Estimate wp;   // share of games won
    Estimate adp;  // average points per game
};

struct DecisionTimes {
    double p50 = 0;
    double p99 = 0;
    double max = 0;
};

// A's figures. The total pairs the two games of each deal, whose results depend
// on each other through the cards.
struct Report {
    std::string a;
    std::string b;
    int deals = 0;
    std::uint64_t seed = 0;
    SideFigures total;
    SideFigures landlord;
    SideFigures farmers;
    DecisionTimes aTimes;
    DecisionTimes bTimes;
    int aStoppedByTime = 0;
    int bStoppedByTime = 0;

    static Report Of(const std::string& a, const std::string& b, std::uint64_t seed,
                     const MatchResult& result);

    std::string Text() const;
    // One JSON object on one line.
    std::string Json() const;
};

}  // namespace SorrelDesktop::Arena
