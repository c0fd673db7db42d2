#include "doudizhu/search/SearchPlayer.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <numeric>
#include <optional>
#include <thread>
#include <vector>

#include "doudizhu/rules/DoudizhuStrategy.h"
#include "doudizhu/search/Draw.h"
#include "doudizhu/search/HiddenHands.h"
#include "doudizhu/search/PlayState.h"
#include "doudizhu/search/SimplePlayer.h"

namespace SorrelDesktop {

namespace {

using Cards = DoudizhuGame::Cards;
using Move = DoudizhuGame::Move;
using Clock = std::chrono::steady_clock;

// Above this many legal moves only the strategy's shortlist, the bombs and the
// pass are weighed: playouts spread over hundreds of leads would tell nothing.
constexpr std::size_t MaxCandidates = 16;
// A deal cannot take more turns: each play takes a card, at most two passes follow.
constexpr int TurnLimit = 200;
// In a playout, this share of turns in a hundred plays one of the first few moves
// of the strategy's shortlist, at random, instead of its choice; and this share
// of opponent seats in a hundred is played by the simple rule player.
constexpr int VariedTurns = 25;
constexpr int VariedChoices = 6;
constexpr int SimpleOpponents = 50;

bool isEmpty(const Cards& cards) {
    return DoudizhuGame::count(cards) == 0;
}

// Who plays each seat in a playout: the documented strategy, now and then taking
// another of the moves it weighed best, or for some opponents the simple rule
// player. Playouts that imagine varied players measured better than playouts in
// which everybody plays the strategy.
struct Players {
    std::array<bool, 3> simple{};
    std::mt19937_64 variety;

    Players(const SeatView& view, std::uint64_t seed) : variety(seed) {
        for (int seat = 0; seat < 3; ++seat) {
            const bool opponent = (seat == view.landlord) != (view.seat == view.landlord);
            simple[static_cast<std::size_t>(seat)] =
                opponent && Below(variety, 100) < SimpleOpponents;
        }
    }

    Cards Choose(const PlayState& state) {
        const int seat = state.turn;
        if (simple[static_cast<std::size_t>(seat)]) {
            return SimplePlayer::Choose(state.hands[seat], state.target, state.targetPlayer, seat,
                                        state.landlord, variety);
        }
        if (Below(variety, 100) < VariedTurns) {
            const auto shortlist =
                DoudizhuStrategy::Shortlist(state.hands[seat], state.target, state.targetPlayer,
                                            seat, state.landlord, state.counts, state.discarded);
            if (!shortlist.empty()) {
                const int choices = std::min(VariedChoices, static_cast<int>(shortlist.size()));
                return shortlist[static_cast<std::size_t>(Below(variety, choices))];
            }
        }
        return DoudizhuStrategy::Choose(state.hands[seat], state.target, state.targetPlayer, seat,
                                        state.landlord, state.counts, state.discarded);
    }
};

// Plays the deal to its end.
void playOut(PlayState& state, Players& players) {
    for (int turn = 0; turn < TurnLimit && !state.Over(); ++turn) {
        const Cards cards = players.Choose(state);
        if (isEmpty(cards) ? state.Pass() : state.Play(cards)) {
            continue;
        }
        // Both players always answer something playable; stay safe if they did not.
        const auto legal = DoudizhuGame::legalMoves(state.hands[state.turn], state.target);
        if (legal.empty() ? !state.Pass() : !state.Play(legal.front().cards)) {
            return;
        }
    }
}

Cards discardedOf(const SeatView& view) {
    Cards discarded{};
    for (int s = 0; s < 3; ++s) {
        for (int r = 0; r < 15; ++r) {
            discarded[r] += view.played[s][r];
        }
    }
    return discarded;
}

PlayState resume(const SeatView& view, const std::array<Cards, 3>& hands) {
    PlayState state(hands, view.landlord);
    state.played = view.played;
    state.discarded = discardedOf(view);
    state.turn = view.seat;
    state.target = view.target;
    state.targetPlayer = view.targetPlayer;
    state.passes = view.passes;
    state.bombs = view.bombs;
    return state;
}

// What one seat's side scores at the end of a playout.
struct Outcome {
    int wins = 0;
    long long points = 0;
    int samples = 0;

    void Add(const PlayState& state, int seat) {
        const int landlordPoints = state.LandlordPoints();
        wins += state.Over() && state.SameSide(state.winner, seat) ? 1 : 0;
        points += seat == state.landlord ? landlordPoints : -landlordPoints;
        ++samples;
    }
    bool Better(const Outcome& other) const {
        // Compared by share of wins, then by points, cross-multiplied to stay exact.
        const long long a = static_cast<long long>(wins) * other.samples;
        const long long b = static_cast<long long>(other.wins) * samples;
        if (a != b) {
            return a > b;
        }
        return points * other.samples > other.points * samples;
    }
};

// Runs task(0..count-1) on up to `threads` threads, each task once, until the
// deadline passes; answers how many finished (a task answers false when it gave
// up at the deadline). Tasks must write disjoint results.
int runTasks(int count, int threads, Clock::time_point deadline,
             const std::function<bool(int)>& task) {
    std::atomic<int> next{0};
    std::atomic<int> done{0};
    auto work = [&] {
        while (Clock::now() < deadline) {
            const int i = next.fetch_add(1);
            if (i >= count) {
                return;
            }
            if (task(i)) {
                done.fetch_add(1);
            }
        }
    };
    std::vector<std::thread> helpers;
    for (int t = 1; t < std::min(threads, count); ++t) {
        helpers.emplace_back(work);
    }
    work();
    for (std::thread& helper : helpers) {
        helper.join();
    }
    return done.load();
}

// Mixes what the seat knows into the seed, so that a position always gets the
// same draws and another position other draws.
std::uint64_t decisionSeed(std::uint64_t seed, const SeatView& view) {
    std::uint64_t h = seed ^ 0xcbf29ce484222325ull;
    auto mix = [&](int value) { h = (h ^ static_cast<std::uint64_t>(value)) * 0x100000001b3ull; };
    mix(view.seat);
    mix(view.landlord);
    for (int r = 0; r < 15; ++r) {
        mix(view.hand[r]);
        for (int s = 0; s < 3; ++s) {
            mix(view.played[s][r]);
        }
    }
    mix(view.targetPlayer);
    mix(view.passes);
    return h;
}

std::vector<Cards> candidates(const SeatView& view, const std::vector<Move>& legal) {
    std::vector<Cards> list;
    if (view.target) {
        list.push_back(Cards{});
    }
    std::vector<Cards> shortlist;
    if (legal.size() > MaxCandidates) {
        shortlist =
            DoudizhuStrategy::Shortlist(view.hand, view.target, view.targetPlayer, view.seat,
                                        view.landlord, view.counts, discardedOf(view));
    }
    if (shortlist.empty()) {
        for (const Move& move : legal) {
            list.push_back(move.cards);
        }
        return list;
    }
    list.insert(list.end(), shortlist.begin(), shortlist.end());
    for (const Move& move : legal) {
        const bool bomb = move.type == DoudizhuGame::BOMB || move.type == DoudizhuGame::ROCKET;
        if (bomb && std::find(list.begin(), list.end(), move.cards) == list.end()) {
            list.push_back(move.cards);
        }
    }
    return list;
}

}  // namespace

SearchPlayer::SearchPlayer(const SearchSettings& settings_) : settings(settings_) {
    settings.playouts = std::clamp(settings.playouts, 1, SearchSettings::MostPlayouts);
    settings.threads = std::max(1, settings.threads);
}

SearchPlayer::Cards SearchPlayer::Play(const SeatView& view) {
    return Decide(view, nullptr);
}

SearchPlayer::Cards SearchPlayer::PlayKnowing(const SeatView& view,
                                              const std::array<Cards, 3>& hands) {
    return Decide(view, hands[static_cast<std::size_t>(view.seat)] == view.hand ? &hands : nullptr);
}

SearchPlayer::Cards SearchPlayer::Decide(const SeatView& view, const std::array<Cards, 3>* known) {
    last = {};
    const auto deadline = Clock::now() + std::chrono::milliseconds(settings.budgetMs);
    if (!view.Consistent()) {
        return DoudizhuStrategy::Choose(view.hand, view.target, view.targetPlayer, view.seat,
                                        view.landlord, view.counts, discardedOf(view));
    }
    for (const Move& reading : DoudizhuGame::classify(view.hand)) {
        if (DoudizhuGame::beats(reading, view.target)) {
            return view.hand;  // going out wins at once
        }
    }
    const auto legal = DoudizhuGame::legalMoves(view.hand, view.target);
    const std::vector<Cards> choices = candidates(view, legal);
    if (choices.size() <= 1) {
        return choices.empty() ? Cards{} : choices.front();
    }

    // Successive halving: every choice is played out on the same drawn deals, and
    // after each round the worse half drops out.
    const std::uint64_t seed = decisionSeed(settings.seed, view);
    std::optional<HiddenHands> hidden;
    if (!known) {
        hidden.emplace(view, seed);
    }
    std::vector<Outcome> outcomes(choices.size());
    std::vector<std::size_t> alive(choices.size());
    std::iota(alive.begin(), alive.end(), 0);
    int rounds = 1;
    while ((std::size_t{1} << rounds) < choices.size()) {
        ++rounds;
    }
    const int perRound = std::max(1, settings.playouts / rounds);
    int drawn = 0;
    for (int round = 0; round < rounds && alive.size() > 1; ++round) {
        const int samples = std::max(1, perRound / static_cast<int>(alive.size()));
        const std::size_t weighed = alive.size();
        std::vector<Outcome> results(static_cast<std::size_t>(samples) * weighed);
        // One task per drawn deal, weighing every choice still in on it.
        const int ran = runTasks(samples, settings.threads, deadline, [&](int sample) {
            std::mt19937_64 random = Stream(seed, static_cast<std::uint64_t>(drawn + sample));
            const auto deal = known ? *known : hidden->Draw(random);
            // Every choice meets the same players on this deal.
            const std::uint64_t varietySeed = random();
            std::vector<Outcome> weighedHere(weighed);
            for (std::size_t k = 0; k < weighed; ++k) {
                if (Clock::now() >= deadline) {
                    return false;  // a deal counts only with every choice on it
                }
                const Cards& choice = choices[alive[k]];
                PlayState state = resume(view, deal);
                Players players(view, varietySeed);
                if (isEmpty(choice) ? state.Pass() : state.Play(choice)) {
                    playOut(state, players);
                }
                weighedHere[k].Add(state, view.seat);
            }
            std::copy(weighedHere.begin(), weighedHere.end(),
                      results.begin() + static_cast<std::ptrdiff_t>(sample * weighed));
            return true;
        });
        drawn += samples;
        last.playouts += ran * static_cast<int>(weighed);
        // Deals given up at the deadline left empty outcomes, which add nothing.
        for (std::size_t task = 0; task < results.size(); ++task) {
            const Outcome& r = results[task];
            Outcome& o = outcomes[alive[task % weighed]];
            o.wins += r.wins;
            o.points += r.points;
            o.samples += r.samples;
        }
        if (ran < samples) {
            last.stoppedByTime = true;
            break;
        }
        if (round + 1 < rounds) {
            std::stable_sort(alive.begin(), alive.end(), [&](std::size_t a, std::size_t b) {
                return outcomes[a].Better(outcomes[b]);
            });
            alive.resize((alive.size() + 1) / 2);
        }
    }
    std::size_t best = alive.front();
    for (std::size_t choice : alive) {
        if (outcomes[choice].samples > 0 &&
            (outcomes[best].samples == 0 || outcomes[choice].Better(outcomes[best]))) {
            best = choice;
        }
    }
    return choices[best];
}

bool SearchPlayer::SideWinsMostly(const SeatView& view,
                                  const std::function<PlayState(std::mt19937_64&)>& draw) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(settings.budgetMs);
    const std::uint64_t seed = decisionSeed(settings.seed, view);
    std::vector<Outcome> results(static_cast<std::size_t>(settings.playouts));
    last.playouts = runTasks(settings.playouts, settings.threads, deadline, [&](int i) {
        std::mt19937_64 random = Stream(seed, static_cast<std::uint64_t>(i));
        PlayState state = draw(random);
        Players players(view, random());
        playOut(state, players);
        results[static_cast<std::size_t>(i)].Add(state, view.seat);
        return true;
    });
    last.stoppedByTime = last.playouts < settings.playouts;
    int wins = 0;
    int samples = 0;
    for (const Outcome& r : results) {
        wins += r.wins;
        samples += r.samples;
    }
    return samples > 0 && 2 * wins > samples;
}

int SearchPlayer::Bid(const Cards& hand, int highBid) {
    last = {};
    if (highBid >= 3 || !DoudizhuGame::validCards(hand)) {
        return 0;
    }
    std::vector<int> unseen;
    for (int r = 0; r < 15; ++r) {
        unseen.insert(unseen.end(), (r < 13 ? 4 : 1) - hand[r], r);
    }
    if (unseen.size() != 37) {
        return 0;
    }
    SeatView asDealt;
    asDealt.hand = hand;
    // As the landlord (seat 0) with a bottom drawn from the unseen cards. Its points
    // are doubled both ways: worth it whenever it wins more than half.
    const bool worth = SideWinsMostly(asDealt, [&](std::mt19937_64& random) {
        std::vector<int> cards = unseen;
        std::array<Cards, 3> hands{hand, Cards{}, Cards{}};
        const int size = static_cast<int>(cards.size());
        for (int k = 0; k < size; ++k) {
            std::swap(cards[k], cards[k + Below(random, size - k)]);
            ++hands[k < 3 ? 0 : k < 20 ? 1 : 2][cards[k]];
        }
        return PlayState(hands, 0);
    });
    return worth ? 3 : 0;
}

int SearchPlayer::Double(const SeatView& view) {
    last = {};
    if (!view.Consistent()) {
        return 0;
    }
    const HiddenHands hidden(view, decisionSeed(settings.seed, view));
    // A double raises the stake of both sides alike: worth it when this side is ahead.
    const bool worth = SideWinsMostly(view, [&](std::mt19937_64& random) {
        PlayState state = resume(view, hidden.Draw(random));
        state.turn = view.landlord;
        return state;
    });
    return worth ? 1 : 0;
}

}  // namespace SorrelDesktop
