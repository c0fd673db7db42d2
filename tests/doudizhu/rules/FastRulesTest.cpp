// The fast classify and legalMoves against the literal reference, on hands where
// their shortcuts matter: many triples and fours, jokers, targets of every type.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "doudizhu/ReferenceRules.h"
#include "doudizhu/rules/DoudizhuGame.h"

namespace SorrelDesktop {
namespace {

using Cards = DoudizhuGame::Cards;
using Move = DoudizhuGame::Move;

std::string text(const Move& move) {
    return move.describe() + " (type " + std::to_string(move.type) + ", high " +
           std::to_string(move.high) + ", span " + std::to_string(move.span) + ")";
}

void expectSameMoves(const std::vector<Move>& fast, const std::vector<Move>& reference,
                     const std::string& what) {
    ASSERT_EQ(fast.size(), reference.size()) << what;
    for (std::size_t i = 0; i < fast.size(); ++i) {
        ASSERT_TRUE(fast[i].cards == reference[i].cards && fast[i].type == reference[i].type &&
                    fast[i].high == reference[i].high && fast[i].span == reference[i].span &&
                    fast[i].size == reference[i].size)
            << what << ": move " << i << " is " << text(fast[i]) << ", expected "
            << text(reference[i]);
    }
}

// Hands drawn from a few neighbouring ranks hold triples, fours and planes far
// more often than dealt hands do.
Cards drawHand(std::mt19937& random, int size, int width) {
    std::vector<int> deck;
    const int first = static_cast<int>(random() % static_cast<unsigned>(16 - width));
    for (int r = first; r < first + width && r < 15; ++r) {
        for (int i = 0; i < (r < 13 ? 4 : 1); ++i) {
            deck.push_back(r);
        }
    }
    if (first + width < 14 && random() % 2 == 0) {
        deck.push_back(13);
        deck.push_back(14);
    }
    std::shuffle(deck.begin(), deck.end(), random);
    Cards hand{};
    for (int i = 0; i < size && i < static_cast<int>(deck.size()); ++i) {
        ++hand[deck[i]];
    }
    return hand;
}

struct Shape {
    int size;
    int width;  // ranks the hand is drawn from; 15 is a plain deal
};

// Targets of every combination type, taken from the free leads of drawn hands.
std::vector<std::vector<Move>> targetsByType(std::mt19937& random) {
    std::vector<std::vector<Move>> byType(15);
    for (int i = 0; i < 200; ++i) {
        const Cards hand = drawHand(random, 20, 5 + i % 11);
        for (const Move& move : Reference::legalMoves(hand, std::nullopt)) {
            if (byType[move.type].size() < 40) {
                byType[move.type].push_back(move);
            }
        }
    }
    std::erase_if(byType, [](const std::vector<Move>& moves) { return moves.empty(); });
    return byType;
}

TEST(FastRulesTest, LegalMovesMatchTheReferenceInOrderOverEveryKindOfTarget) {
    std::mt19937 random(7321);
    const auto targets = targetsByType(random);
    ASSERT_EQ(targets.size(), 14u) << "every combination type should occur as a target";
    const Shape shapes[] = {{20, 15}, {17, 15}, {20, 6}, {20, 8},  {16, 5}, {12, 4},
                            {10, 15}, {9, 5},   {6, 3},  {20, 10}, {14, 7}, {4, 2}};
    for (int round = 0; round < 4000; ++round) {
        const Shape shape = shapes[round % std::size(shapes)];
        const Cards hand = drawHand(random, shape.size, shape.width);
        std::optional<Move> target;
        if (round % 3 == 1) {
            const auto& pool = targets[random() % targets.size()];
            target = pool[random() % pool.size()];
        } else if (round % 3 == 2) {
            // One of the hand's own leads: some of its moves beat it, some do not.
            const auto own = Reference::legalMoves(hand, std::nullopt);
            target = own[random() % own.size()];
        }
        const std::string what = DoudizhuGame::describeCards(hand) + " over " +
                                 (target ? text(*target) : std::string("nothing"));
        expectSameMoves(DoudizhuGame::legalMoves(hand, target), Reference::legalMoves(hand, target),
                        what);
        if (HasFatalFailure()) {
            return;
        }
    }
}

TEST(FastRulesTest, ClassifyMatchesTheReferenceOnCombinationsAndOnRandomSets) {
    std::mt19937 random(99);
    for (int round = 0; round < 1000; ++round) {
        const Cards hand = drawHand(random, 20, 4 + round % 12);
        // Every set the hand can lead is a combination; random parts mostly are not.
        std::vector<Cards> sets;
        for (const Move& move : Reference::legalMoves(hand, std::nullopt)) {
            sets.push_back(move.cards);
        }
        for (int i = 0; i < 40; ++i) {
            Cards part{};
            for (int r = 0; r < 15; ++r) {
                part[r] = static_cast<int>(random() % static_cast<unsigned>(hand[r] + 1));
            }
            sets.push_back(part);
        }
        for (const Cards& set : sets) {
            expectSameMoves(DoudizhuGame::classify(set), Reference::classify(set),
                            DoudizhuGame::describeCards(set));
            if (HasFatalFailure()) {
                return;
            }
        }
    }
}

}  // namespace
}  // namespace SorrelDesktop
