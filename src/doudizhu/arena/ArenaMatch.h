#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "doudizhu/arena/ArenaAgent.h"

namespace SorrelDesktop::Arena {

// A match that could not be played to the end; the message names the deal.
class ArenaError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// One game of a deal.
struct Game {
    bool aLandlord = false;
    bool landlordWon = false;
    int landlordPoints = 0;  // 2, doubled per bomb or rocket; negative when the farmers won

    bool AWon() const { return aLandlord == landlordWon; }
    // A's points: the landlord's, or the two farmers' together.
    int APoints() const { return aLandlord ? landlordPoints : -landlordPoints; }
};

struct MatchResult {
    std::vector<std::array<Game, 2>> deals;  // A as the landlord first, then B
    std::vector<double> aMicros;             // every decision of A's seats
    std::vector<double> bMicros;
    int aStoppedByTime = 0;
    int bStoppedByTime = 0;
};

// Makes one side's agent for one worker thread: 0 for A, 1 for B.
using AgentMaker = std::function<std::unique_ptr<Agent>(int side)>;

struct MatchSettings {
    int deals = 1000;
    std::uint64_t seed = 1;
    int threads = 1;
};

// Plays every deal twice, A as the landlord and then B, each with fresh agent
// seeds drawn from the match seed; the deals are split over the threads, and the
// result is the same for any number of them. Raises ArenaError when an agent
// fails or chooses no legal move.
MatchResult PlayMatch(const MatchSettings& settings, const AgentMaker& makeAgent);

}  // namespace SorrelDesktop::Arena
