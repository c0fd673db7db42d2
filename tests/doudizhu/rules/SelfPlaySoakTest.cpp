/*
 * Lets the computer strategy play 300 whole rounds from fixed seeds and checks the rules after
 * each step. A step is first done by hand on a copy of the game through act, then on the game
 * itself, and both must agree in message, hands, turn, phase and random generator. The test also
 * keeps its own tally of plays, bombs and rockets, from which it works out the spring and the
 * multiplier independently.
 */
#include <gtest/gtest.h>

#include <string>

#include "doudizhu/rules/DoudizhuGame.h"

namespace SorrelDesktop {
namespace {

using Game = DoudizhuGame;

constexpr int Rounds = 300;
// A round of 54 cards cannot take more steps than this: every play removes a card
// and at most two passes follow each play.
constexpr int StepLimit = 400;

// Every card of the deck is in exactly one place: a hand, the bottom (until the
// landlord takes it) or the discards.
void expectDeckConserved(const Game& g) {
    for (int r = 0; r < 15; ++r) {
        int held = g.discarded[r];
        for (const auto& hand : g.hands) {
            held += hand[r];
        }
        if (g.phase == Game::BID) {
            held += g.bottom[r];
        }
        ASSERT_EQ(held, r < 13 ? 4 : 1) << "rank " << r << " in phase " << g.phase;
    }
    // The bottom keeps its three cards even after the landlord has taken them, hence the phase
    // check above.
    ASSERT_EQ(Game::count(g.bottom), 3);
}

// What the computer seat in turn does, done by hand on a copy.
std::string act(Game& g) {
    const int seat = g.turn;
    if (g.phase == Game::BID) {
        return g.bid(seat, g.aiBid(seat));
    }
    if (g.phase == Game::DOUBLE) {
        return g.chooseDouble(seat, g.aiDouble(seat));
    }
    const Game::Cards cards = g.chooseAiCards(seat);
    return Game::count(cards) > 0 ? g.play(seat, cards) : g.pass(seat);
}

TEST(SelfPlaySoakTest, StrategyPlaysWholeRoundsForEverySeat) {
    for (int round = 0; round < Rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        Game g(1000 + round);
        g.start();
        int bombs = 0;
        int rockets = 0;
        std::array<int, 3> plays{};
        int steps = 0;
        while (g.phase != Game::END) {
            ASSERT_LT(++steps, StepLimit);
            const int seat = g.turn;
            const int phase = g.phase;
            const int before = Game::count(g.hands[seat]);
            // The copy includes the random generator, so both games make the same draws.
            Game expected = g;
            ASSERT_EQ(act(expected), "") << g.message;
            if (seat == 0) {
                act(g);
            } else {
                // Seat 0 is the player's, so its moves go through act on the game as well; the
                // other two are moved by the game.
                g.stepComputer();
            }
            ASSERT_EQ(g.message, expected.message);
            ASSERT_EQ(g.hands, expected.hands);
            ASSERT_EQ(g.turn, expected.turn);
            ASSERT_EQ(g.phase, expected.phase);
            ASSERT_TRUE(g.random == expected.random);
            // A failed ASSERT in a helper only leaves that helper; this wrapper ends the test too.
            ASSERT_NO_FATAL_FAILURE(expectDeckConserved(g));

            // A pass leaves the hand as it was, so only a shrinking hand counts as a play.
            if (phase == Game::PLAY && g.lastPlayer == seat &&
                Game::count(g.hands[seat]) < before) {
                plays[seat] += 1;
                bombs += g.lastPlay->type == Game::BOMB ? 1 : 0;
                rockets += g.lastPlay->type == Game::ROCKET ? 1 : 0;
            }
            if (g.phase == Game::PLAY || g.phase == Game::END) {
                int doubles = 0;
                for (int choice : g.doubleChoices) {
                    doubles += choice == 1 ? 1 : 0;
                }
                bool spring = false;
                if (g.phase == Game::END) {
                    const int l = g.landlord;
                    spring = g.winner == l ? plays[(l + 1) % 3] == 0 && plays[(l + 2) % 3] == 0
                                           : plays[l] == 1;
                }
                ASSERT_EQ(g.playCounts, plays);
                ASSERT_EQ(g.spring, spring);
                // For example, one bomb, one rocket and one double without a spring make 1 + 1 + 2
                // + 1 = 5.
                ASSERT_EQ(g.multiplier(), 1 + bombs + 2 * rockets + doubles + (spring ? 1 : 0));
            }
        }
        ASSERT_GE(g.winner, 0);
        ASSERT_LE(g.winner, 2);
        for (int seat = 0; seat < 3; ++seat) {
            EXPECT_EQ(Game::count(g.hands[seat]) == 0, seat == g.winner);
        }
    }
}

}  // namespace
}  // namespace SorrelDesktop
