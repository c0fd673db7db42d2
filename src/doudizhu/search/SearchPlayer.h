#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <random>

#include "doudizhu/search/PlayState.h"
#include "doudizhu/search/SeatView.h"

namespace SorrelDesktop {

struct SearchSettings {
    // A decision stops when this much time has passed and answers from what it has.
    int budgetMs = 200;
    // At most this many playouts per decision. Below the time limit the answer
    // depends only on the seed and what the seat knows, whatever the threads.
    // 1800 won more deals than 600 and still fits the budget on most decisions.
    int playouts = 1800;
    static constexpr int MostPlayouts = 200'000;  // results are kept per playout
    int threads = 1;
    std::uint64_t seed = 1;
};

// A computer seat that looks ahead: it draws the hidden hands many times among
// the deals that fit what its seat knows (favouring those that explain the other
// seats' plays), plays each deal out with the documented strategy at every seat
// (now and then taking another of its best moves, and for some opponents the
// simple rule player), and picks the choice that wins most often.
class SearchPlayer {
  public:
    using Cards = DoudizhuGame::Cards;

    explicit SearchPlayer(const SearchSettings& settings);

    // The cards to play; an empty set passes. A view that does not fit one deal is
    // answered by the documented strategy.
    Cards Play(const SeatView& view);
    // As Play, but every playout is played on the deal's true hands instead of drawn
    // ones: what the method reaches when nothing is hidden, for measuring its
    // ceiling. Hands that do not hold the view's own are not used.
    Cards PlayKnowing(const SeatView& view, const std::array<Cards, 3>& hands);
    // 0 to refuse, or a bid above highBid up to 3, for a dealt hand of 17 cards.
    int Bid(const Cards& hand, int highBid);
    // 1 to double, 0 not to, before the first play (the bottom has been shown).
    int Double(const SeatView& view);

    // What the last decision spent.
    struct Effort {
        int playouts = 0;
        bool stoppedByTime = false;
    };
    Effort LastEffort() const { return last; }

  private:
    // Play's choice, on drawn hidden hands or, when given, on the known hands.
    Cards Decide(const SeatView& view, const std::array<Cards, 3>* known);
    // Whether the side of the view's seat wins more than half of the playouts,
    // each from a state drawn with its own generator.
    bool SideWinsMostly(const SeatView& view,
                        const std::function<PlayState(std::mt19937_64&)>& draw);

    SearchSettings settings;
    Effort last;
};

}  // namespace SorrelDesktop
