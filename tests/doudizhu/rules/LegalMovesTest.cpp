/*
 * Checks the list of moves offered for a hand, on a free lead or over a target. A hand is 15
 * counts indexed by rank: 0 is the 3, 12 the 2, 13 and 14 the small and big joker. The first tests
 * pin exact lists, so the order of the moves matters as much as their content. The last compares
 * the list with a brute force search, in which everyPlayableSet runs the subsets of the hand
 * through classify and beats.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <vector>

#include "doudizhu/rules/DoudizhuGame.h"
#include "support/CardText.h"

namespace SorrelDesktop {
namespace {

using Counts = DoudizhuGame::Cards;
using Testing::Cards;
using Move = DoudizhuGame::Move;

// Type, high and span are stated by hand and have to agree with the cards. High is the rank of the
// main group, not of the wings: 555 33 has high 2.
Move moveOf(std::string_view cards, int type, int high, int span = 1) {
    return Move(Cards(cards), type, high, span);
}

void expectMove(const Move& move, std::string_view cards, int type, int high) {
    EXPECT_EQ(move.cards, Cards(cards)) << move.describe();
    EXPECT_EQ(move.type, type) << move.describe();
    EXPECT_EQ(move.high, high) << move.describe();
}

TEST(LegalMovesTest, LoneCardIsTheOnlyMove) {
    const auto moves = DoudizhuGame::legalMoves(Cards("3"), std::nullopt);
    ASSERT_EQ(moves.size(), 1u);
    expectMove(moves[0], "3", DoudizhuGame::SINGLE, 0);
}

TEST(LegalMovesTest, GroupsComeRankByRankWithTheirWings) {
    const auto moves = DoudizhuGame::legalMoves(Cards("3334"), std::nullopt);
    ASSERT_EQ(moves.size(), 5u);
    expectMove(moves[0], "3", DoudizhuGame::SINGLE, 0);
    expectMove(moves[1], "33", DoudizhuGame::PAIR, 0);
    expectMove(moves[2], "333", DoudizhuGame::TRIPLE, 0);
    expectMove(moves[3], "3334", DoudizhuGame::TRIPLE_ONE, 0);
    expectMove(moves[4], "4", DoudizhuGame::SINGLE, 1);
}

TEST(LegalMovesTest, WingsOnTheHighestRanksComeFirst) {
    const auto target = moveOf("555 33", DoudizhuGame::TRIPLE_PAIR, 2);
    const auto moves = DoudizhuGame::legalMoves(Cards("666 77 88"), target);
    ASSERT_EQ(moves.size(), 2u);
    expectMove(moves[0], "666 88", DoudizhuGame::TRIPLE_PAIR, 3);
    expectMove(moves[1], "666 77", DoudizhuGame::TRIPLE_PAIR, 3);
}

// Two wings out of 66xX make four different sets. Written as counts of (6, x, X) they are 011,
// 101, 110 and 200, which is the order expected below. The jokers are listed twice, as wings and
// as the rocket.
TEST(LegalMovesTest, FourWithSinglesTakesPairsAndJokersAsWings) {
    const auto target = moveOf("3333 45", DoudizhuGame::FOUR_ONE, 0);
    const auto moves = DoudizhuGame::legalMoves(Cards("5555 66 xX"), target);
    // Wing sets in ascending order of their counts from the lowest rank: jokers first.
    ASSERT_EQ(moves.size(), 6u);
    expectMove(moves[0], "5555", DoudizhuGame::BOMB, 2);
    expectMove(moves[1], "5555 xX", DoudizhuGame::FOUR_ONE, 2);
    expectMove(moves[2], "5555 6X", DoudizhuGame::FOUR_ONE, 2);
    expectMove(moves[3], "5555 6x", DoudizhuGame::FOUR_ONE, 2);
    expectMove(moves[4], "5555 66", DoudizhuGame::FOUR_ONE, 2);
    expectMove(moves[5], "xX", DoudizhuGame::ROCKET, 14);
}

// KK is rank 10 and too low, the 2 stands alone, and the jokers are two different ranks, so they
// form no pair.
TEST(LegalMovesTest, OverAPairOfTwosOnlyBombsAndTheRocketRemain) {
    const auto target = moveOf("22", DoudizhuGame::PAIR, 12);
    const auto moves = DoudizhuGame::legalMoves(Cards("33 44 5555 KK 2 xX"), target);
    ASSERT_EQ(moves.size(), 2u);
    expectMove(moves[0], "5555", DoudizhuGame::BOMB, 2);
    expectMove(moves[1], "xX", DoudizhuGame::ROCKET, 14);
}

TEST(LegalMovesTest, StraightsGrowFromEachStartAndNeverReachTheTwo) {
    const auto moves = DoudizhuGame::legalMoves(Cards("345678910JQKA 2"), std::nullopt);
    std::vector<Move> straights;
    for (const Move& move : moves) {
        if (move.type == DoudizhuGame::STRAIGHT) {
            straights.push_back(move);
        }
    }
    // A straight needs five ranks and ends at the ace, rank 11, at the latest. Start 0 has the
    // eight ends 4 to 11 and start 7 only the end 11, so there are 8 + 7 + ... + 1 = 36 straights,
    // in this order.
    std::vector<std::pair<int, int>> expected;
    for (int start = 0; start <= 7; ++start) {
        for (int end = start + 4; end <= 11; ++end) {
            expected.emplace_back(start, end);
        }
    }
    ASSERT_EQ(straights.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const auto [start, end] = expected[i];
        Counts cards{};
        for (int r = start; r <= end; ++r) {
            cards[r] = 1;
        }
        EXPECT_EQ(straights[i].cards, cards) << i;
        EXPECT_EQ(straights[i].high, end);
        EXPECT_EQ(straights[i].span, end - start + 1);
    }
    // Thirteen singles and the straights, nothing else.
    EXPECT_EQ(moves.size(), 13u + expected.size());
}

TEST(LegalMovesTest, PlanesStopAtFiveTriplesButTheRunGoesOn) {
    const auto moves = DoudizhuGame::legalMoves(Cards("333 444 555 666 777 888"), std::nullopt);
    const auto all = Cards("333 444 555 666 777 888");
    const auto run = std::find_if(moves.begin(), moves.end(),
                                  [&](const Move& move) { return move.cards == all; });
    ASSERT_NE(run, moves.end());
    EXPECT_EQ(run->type, DoudizhuGame::TRIPLE_RUN);
    EXPECT_EQ(run->span, 6);
    for (const Move& move : moves) {
        if (move.type == DoudizhuGame::PLANE_ONE || move.type == DoudizhuGame::PLANE_PAIR) {
            EXPECT_LE(move.span, 5) << move.describe();
        }
    }
    // Four triples in a row were first offered as a plane of three with a triple as
    // wings, so that reading is the one kept.
    const auto four = Cards("333 444 555 666");
    const auto plane = std::find_if(moves.begin(), moves.end(),
                                    [&](const Move& move) { return move.cards == four; });
    ASSERT_NE(plane, moves.end());
    EXPECT_EQ(plane->type, DoudizhuGame::PLANE_ONE);
    // High 2 means 333 444 555 with 666 as wings; the reading 444 555 666 with 333 would have high
    // 3.
    EXPECT_EQ(plane->high, 2);
}

// Each hand breaks one rule: four cards of a rank at most, no negative count, one of each joker,
// 15 entries. The answer is an empty list, the same as for an empty hand.
TEST(LegalMovesTest, InvalidHandsHaveNoMoves) {
    Counts five = Cards("3333");
    five[0] = 5;
    Counts negative = Cards("34");
    negative[2] = -1;
    Counts twoBig = Cards("X");
    twoBig[14] = 2;
    const std::vector<int> shortHand(14, 1);
    for (const Counts& hand : {five, negative, twoBig}) {
        EXPECT_TRUE(DoudizhuGame::legalMoves(hand, std::nullopt).empty());
    }
    EXPECT_TRUE(DoudizhuGame::legalMoves(shortHand, std::nullopt).empty());
    EXPECT_TRUE(DoudizhuGame::legalMoves(Counts{}, std::nullopt).empty());
}

// Every part of the hand that has a reading beating the target, read as its first
// such reading: the list must hold exactly these, each once.
std::map<Counts, Move> everyPlayableSet(const Counts& hand, const std::optional<Move>& target) {
    std::map<Counts, Move> sets;
    Counts part{};
    // A lambda cannot name itself, so it is handed in as self. Each rank tries the counts from 0
    // up to what the hand holds, and rank 15 means the subset is complete. A further card at most
    // doubles the number of subsets, so 12 cards give up to 4096.
    auto walk = [&](auto&& self, int rank) -> void {
        if (rank == 15) {
            // One set can have several readings; those that do not beat the target are skipped,
            // and the break keeps the first that does.
            for (const Move& reading : DoudizhuGame::classify(part)) {
                if (DoudizhuGame::beats(reading, target)) {
                    sets.emplace(part, reading);
                    break;
                }
            }
            return;
        }
        for (int n = 0; n <= hand[rank]; ++n) {
            part[rank] = n;
            self(self, rank + 1);
        }
        part[rank] = 0;
    };
    walk(walk, 0);
    return sets;
}

Counts dealRandom(std::mt19937& random, int size) {
    std::vector<int> deck;
    for (int r = 0; r < 15; ++r) {
        for (int i = 0; i < (r < 13 ? 4 : 1); ++i) {
            deck.push_back(r);
        }
    }
    std::shuffle(deck.begin(), deck.end(), random);
    Counts hand{};
    for (int i = 0; i < size; ++i) {
        ++hand[deck[i]];
    }
    return hand;
}

TEST(LegalMovesTest, ListsEveryPlayableSetOnceWithItsFirstBeatingReading) {
    std::mt19937 random(20240611);
    for (int round = 0; round < 400; ++round) {
        // Small hands with many repeated ranks, so that wings, planes and bombs occur.
        Counts hand = dealRandom(random, 6 + round % 7);
        // Every third round takes a fixed run of triples instead. Since round is a multiple of 3
        // here, round % 9 is 0, 3 or 6 and the extra card a 6, 9 or queen. Odd rounds add the
        // small joker.
        if (round % 3 == 0) {
            hand = Cards("333 444 555");
            hand[3 + round % 9] += 1;
            hand[13] = round % 2;
        }
        std::optional<Move> target;
        // Every fourth round is a free lead. Otherwise the target comes from a separate deal and
        // may use cards the hand holds too. Twenty cards always offer a move, so the modulus is
        // not zero.
        if (round % 4 != 0) {
            const auto source = DoudizhuGame::legalMoves(dealRandom(random, 20), std::nullopt);
            target = source[random() % source.size()];
        }
        const auto moves = DoudizhuGame::legalMoves(hand, target);
        const auto expected = everyPlayableSet(hand, target);
        std::map<Counts, Move> listed;
        for (const Move& move : moves) {
            // The insertion fails if the same cards were listed before, even under another
            // reading. With equal sizes and each expected set found, both sides hold the same
            // sets.
            ASSERT_TRUE(listed.emplace(move.cards, move).second)
                << "listed twice: " << move.describe();
        }
        ASSERT_EQ(listed.size(), expected.size()) << DoudizhuGame::describeCards(hand) << " over "
                                                  << (target ? target->describe() : "nothing");
        for (const auto& [cards, move] : expected) {
            const auto found = listed.find(cards);
            ASSERT_NE(found, listed.end()) << "missing " << move.describe();
            EXPECT_EQ(found->second.type, move.type) << move.describe();
            EXPECT_EQ(found->second.high, move.high) << move.describe();
            EXPECT_EQ(found->second.span, move.span) << move.describe();
        }
    }
}

}  // namespace
}  // namespace SorrelDesktop
