#pragma once

#include <optional>
#include <random>
#include <vector>

#include "doudizhu/rules/DoudizhuGame.h"

namespace SorrelDesktop {

// The simple rule player of published measurements, written from its
// description: leading, it splits its hand greedily into combinations and plays
// the one holding its lowest card; following, it lets its partner's play stand,
// else plays the lowest play of the target's type that beats it, else any legal
// choice at random.
struct SimplePlayer {
    using Cards = DoudizhuGame::Cards;
    using Move = DoudizhuGame::Move;

    // The cards to play; none to pass. The hand must be valid and hold cards.
    static Cards Choose(const Cards& hand, const std::optional<Move>& target, int targetPlayer,
                        int seat, int landlord, std::mt19937_64& random);

    // How likely the player is to choose cards (none: the pass) with this hand:
    // 1 or 0 where it has one choice, an even share where it picks at random.
    static double Chance(const Cards& hand, const std::optional<Move>& target, int targetPlayer,
                         int seat, int landlord, const Cards& cards);

    // The greedy split: the rocket, bombs, triple runs, straights, pair runs,
    // triples, pairs and singles, longest and lowest first; each triple body
    // then takes the lowest spare singles, else the lowest spare pairs, as wings.
    static std::vector<Cards> Split(const Cards& hand);
};

}  // namespace SorrelDesktop
