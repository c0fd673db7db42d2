/*
 * Lets different players answer the same Decision with an index. Apart from the random agent, each
 * gets cards from a rule or search player and has ChoiceOf find them among the legal moves. Cards
 * that match no move come back as Choices(), an index out of range that playGame rejects.
 */
#include "doudizhu/arena/Agents.h"

#include <algorithm>
#include <optional>

#include "doudizhu/rules/DoudizhuStrategy.h"
#include "doudizhu/search/Draw.h"
#include "doudizhu/search/SimplePlayer.h"

namespace SorrelDesktop::Arena {

namespace {

Cards discardedOf(const SeatView& view) {
    Cards discarded{};
    for (const Cards& played : view.played) {
        for (int r = 0; r < 15; ++r) {
            discarded[r] += played[r];
        }
    }
    return discarded;
}

}  // namespace

// With five legal moves, no cards gives 5: the pass if canPass is set, else Choices() itself and
// so no choice.
std::size_t Decision::ChoiceOf(const Cards& cards) const {
    if (DoudizhuGame::count(cards) == 0) {
        return canPass ? legal.size() : Choices();
    }
    for (std::size_t i = 0; i < legal.size(); ++i) {
        if (legal[i].cards == cards) {
            return i;
        }
    }
    return Choices();
}

std::size_t RandomAgent::Choose(const Decision& decision) {
    return static_cast<std::size_t>(Below(random, static_cast<int>(decision.Choices())));
}

std::size_t GreedyAgent::Choose(const Decision& decision) {
    const SeatView& view = decision.view;
    return decision.ChoiceOf(SimplePlayer::Choose(view.hand, view.target, view.targetPlayer,
                                                  view.seat, view.landlord, random));
}

std::size_t StrategyAgent::Choose(const Decision& decision) {
    const SeatView& view = decision.view;
    const Cards cards =
        DoudizhuStrategy::Choose(view.hand, view.target, view.targetPlayer, view.seat,
                                 view.landlord, view.counts, discardedOf(view));
    return decision.ChoiceOf(cards);
}

// The seed goes into a copy of the settings, and a new player replaces the old one. The stopped
// count runs on across games.
void SearchAgent::NewGame(std::uint64_t seed) {
    SearchSettings forGame = settings;
    forGame.seed = seed;
    player = SearchPlayer(forGame);
}

std::size_t SearchAgent::Choose(const Decision& decision) {
    const Cards cards =
        open ? player.PlayKnowing(decision.view, decision.hands) : player.Play(decision.view);
    stopped += player.LastEffort().stoppedByTime ? 1 : 0;
    return decision.ChoiceOf(cards);
}

}  // namespace SorrelDesktop::Arena
