/*
 * Plays a match between two agents on several threads and gathers games, decision times and counts
 * of timed-out decisions. PlayMatch gives each worker its own pair of agents, and the workers draw
 * deal indexes from a shared counter until none are left or one fails. For each deal a worker
 * reseeds both agents and runs playGame twice with the sides swapped. Workers share the counter,
 * the failure state and the result's deals; the times stay with the worker until the threads are
 * joined.
 */
#include "doudizhu/arena/ArenaMatch.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <limits>
#include <mutex>
#include <optional>
#include <thread>

#include "doudizhu/arena/ArenaDeal.h"
#include "doudizhu/search/Draw.h"
#include "doudizhu/search/PlayState.h"

namespace SorrelDesktop::Arena {

namespace {

// A deal cannot take more turns: each play takes a card, at most two passes follow.
constexpr int TurnLimit = 200;

// Belongs to one thread at a time, so its agents and time lists need no lock.
struct Worker {
    std::unique_ptr<Agent> a;
    std::unique_ptr<Agent> b;
    std::vector<double> aMicros;
    std::vector<double> bMicros;
};

// The number is unique to each deal, game and side: deal 3, game 1 gives 14 for A and 15 for B,
// and deal 4 starts at 16.
std::uint64_t gameSeed(std::uint64_t seed, int deal, int game, int side) {
    // A stream of its own, apart from the deals'.
    return Stream(seed ^ 0x5eed5eed5eed5eedull,
                  static_cast<std::uint64_t>(((deal * 2) + game) * 2 + side))();
}

Game playGame(const Deal& deal, int number, bool aLandlord, Worker& worker) {
    PlayState state(deal.hands, 0);
    // One Decision serves the whole game: plays grows from turn to turn, while the view, hands,
    // legal moves and canPass are set anew before each choice.
    Decision decision;
    decision.deal = number;
    std::vector<SeatView::Turn> history;
    for (int turn = 0; !state.Over(); ++turn) {
        if (turn == TurnLimit) {
            throw ArenaError("deal " + std::to_string(number) + ": the game did not end");
        }
        // Seat 0 is the landlord. If A is not, the comparison is true for seats 1 and 2, and A
        // plays both farmers.
        const bool aToAct = (state.turn == 0) == aLandlord;
        Agent& agent = aToAct ? *worker.a : *worker.b;
        decision.view = SeatView::Of(state, deal.bottom);
        // The line above replaces the whole view, so the history has to be put in after it.
        decision.view.history = history;
        decision.hands = state.hands;
        decision.legal = DoudizhuGame::legalMoves(state.hands[state.turn], state.target);
        // Without a target the seat leads and has to play something.
        decision.canPass = state.target.has_value();

        const auto begin = std::chrono::steady_clock::now();
        std::size_t choice = 0;
        try {
            choice = agent.Choose(decision);
        } catch (const AgentError& error) {
            throw ArenaError("deal " + std::to_string(number) + ": " + error.what());
        }
        const auto end = std::chrono::steady_clock::now();
        (aToAct ? worker.aMicros : worker.bMicros)
            .push_back(std::chrono::duration<double, std::micro>(end - begin).count());

        if (choice >= decision.Choices()) {
            throw ArenaError("deal " + std::to_string(number) + ": side " + (aToAct ? "A" : "B") +
                             " chose no legal move");
        }
        // Kept before Pass or Play changes the state, as the turn recorded below belongs to the
        // seat that chose.
        const int seat = state.turn;
        // The range check above lets this index through only when canPass is set.
        const bool pass = choice == decision.legal.size();
        const Cards cards = decision.ChoiceCards(choice);
        if (!(pass ? state.Pass() : state.Play(cards))) {
            throw ArenaError("deal " + std::to_string(number) + ": a legal move was refused");
        }
        if (!pass) {
            decision.plays[seat].push_back(cards);
        }
        history.push_back({seat, cards});
    }
    Game game;
    game.aLandlord = aLandlord;
    game.landlordWon = state.LandlordWon();
    game.landlordPoints = state.LandlordPoints();
    return game;
}

}  // namespace

MatchResult PlayMatch(const MatchSettings& settings, const AgentMaker& makeAgent) {
    MatchResult result;
    result.deals.resize(static_cast<std::size_t>(std::max(0, settings.deals)));
    // Three deals with eight threads need three workers; zero deals still give one, which finds no
    // work and returns.
    const int threads = std::max(1, std::min(settings.threads, settings.deals));
    std::vector<Worker> workers(static_cast<std::size_t>(threads));
    // Agents are made here, before a helper thread starts, so makeAgent is not called from two
    // threads at once.
    for (Worker& worker : workers) {
        worker.a = makeAgent(0);
        worker.b = makeAgent(1);
    }

    std::atomic<int> next{0};
    std::mutex failure;
    std::optional<std::pair<int, std::string>> firstError;
    std::atomic<bool> failed{false};
    auto work = [&](Worker& worker) {
        while (!failed.load()) {
            const int index = next.fetch_add(1);
            if (index >= settings.deals) {
                return;
            }
            try {
                const Deal deal = Deal::Make(settings.seed, index);
                // The vector has its full size already and each index goes to one worker, so these
                // writes need no lock.
                auto& games = result.deals[static_cast<std::size_t>(index)];
                for (int game = 0; game < 2; ++game) {
                    worker.a->NewGame(gameSeed(settings.seed, index, game, 0));
                    worker.b->NewGame(gameSeed(settings.seed, index, game, 1));
                    games[static_cast<std::size_t>(game)] =
                        playGame(deal, index + 1, game == 0, worker);
                }
            } catch (const std::exception& error) {
                const std::lock_guard lock(failure);
                // Indexes are handed out in rising order and a deal once taken is still played
                // after another fails. The error kept is therefore that of the lowest failing
                // deal, whichever thread reports first.
                if (!firstError || index < firstError->first) {
                    firstError.emplace(index, error.what());
                }
                failed.store(true);
                return;
            }
        }
    };
    std::vector<std::thread> helpers;
    for (std::size_t t = 1; t < workers.size(); ++t) {
        // std::thread copies its arguments, so std::ref is needed for the helper to fill the
        // worker in the vector.
        helpers.emplace_back(work, std::ref(workers[t]));
    }
    // The calling thread serves as the first worker, so one thread means no helpers.
    work(workers[0]);
    for (std::thread& helper : helpers) {
        helper.join();
    }
    if (firstError) {
        throw ArenaError(firstError->second);
    }
    // All helpers are joined, so their workers can be read without a lock.
    for (Worker& worker : workers) {
        result.aMicros.insert(result.aMicros.end(), worker.aMicros.begin(), worker.aMicros.end());
        result.bMicros.insert(result.bMicros.end(), worker.bMicros.begin(), worker.bMicros.end());
        result.aStoppedByTime += worker.a->StoppedByTime();
        result.bStoppedByTime += worker.b->StoppedByTime();
    }
    return result;
}

}  // namespace SorrelDesktop::Arena
