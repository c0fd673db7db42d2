#pragma once

#include <memory>
#include <random>
#include <string>

#include "doudizhu/arena/ArenaAgent.h"
#include "doudizhu/search/SearchPlayer.h"

namespace SorrelDesktop::Arena {

// A uniformly random choice.
class RandomAgent : public Agent {
  public:
    void NewGame(std::uint64_t seed) override { random.seed(seed); }
    std::size_t Choose(const Decision& decision) override;

  private:
    std::mt19937_64 random;
};

// The simple rule player (SimplePlayer).
class GreedyAgent : public Agent {
  public:
    void NewGame(std::uint64_t seed) override { random.seed(seed); }
    std::size_t Choose(const Decision& decision) override;

  private:
    std::mt19937_64 random;
};

// The documented computer strategy, seeing what a computer seat at the table sees.
class StrategyAgent : public Agent {
  public:
    std::size_t Choose(const Decision& decision) override;
};

// The search player; shown every hand (open), what its method reaches with
// nothing hidden.
class SearchAgent : public Agent {
  public:
    SearchAgent(const SearchSettings& settings_, bool open_) : settings(settings_), open(open_) {}
    void NewGame(std::uint64_t seed) override;
    std::size_t Choose(const Decision& decision) override;
    int StoppedByTime() const override { return stopped; }

  private:
    SearchSettings settings;
    bool open;
    SearchPlayer player{settings};
    int stopped = 0;
};

}  // namespace SorrelDesktop::Arena
