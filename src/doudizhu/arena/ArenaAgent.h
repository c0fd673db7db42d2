#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "doudizhu/search/SeatView.h"

namespace SorrelDesktop::Arena {

using Cards = DoudizhuGame::Cards;
using Move = DoudizhuGame::Move;

// One decision put to an agent: what the seat knows and the choices it has.
struct Decision {
    int deal = 0;  // numbered from 1, for messages
    SeatView view;
    std::array<Cards, 3> hands{};             // every seat's hand, for the agent that is shown them
    std::array<std::vector<Cards>, 3> plays;  // each seat's plays so far, in order
    std::vector<Move> legal;                  // legalMoves of the hand over the target
    bool canPass = false;                     // then the last choice is the pass

    std::size_t Choices() const { return legal.size() + (canPass ? 1 : 0); }
    // The cards of a choice; the pass has none.
    Cards ChoiceCards(std::size_t choice) const {
        return choice < legal.size() ? legal[choice].cards : Cards{};
    }
    // The choice that plays these cards (no cards: the pass), or Choices() when none does.
    std::size_t ChoiceOf(const Cards& cards) const;
};

// An agent that cannot go on: the match ends with this message.
class AgentError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// One side's player: asked for every decision of its seats.
class Agent {
  public:
    virtual ~Agent() = default;
    // Before each game, with that game's own seed.
    virtual void NewGame(std::uint64_t seed) { (void)seed; }
    // Index of the choice to make.
    virtual std::size_t Choose(const Decision& decision) = 0;
    // Decisions that ran out of time and answered from what they had.
    virtual int StoppedByTime() const { return 0; }
};

}  // namespace SorrelDesktop::Arena
