#include "doudizhu/rules/DoudizhuStrategy.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "doudizhu/ReferenceStrategy.h"
#include "support/CardText.h"

namespace SorrelDesktop {

// Reaches the strategy's private estimates.
struct DoudizhuStrategyProbe {
    using Cache = DoudizhuStrategy::Cache;
    static int Shape(const DoudizhuGame::Cards& hand) { return DoudizhuStrategy::Shape(hand); }
    static int Endgame(const DoudizhuGame::Cards& hand, Cache& cache, int& budget) {
        return DoudizhuStrategy::Endgame(hand, cache, budget);
    }
    static int Compare(const DoudizhuGame::Cards& a, const DoudizhuGame::Cards& b) {
        return DoudizhuStrategy::Compare(a, b);
    }
    // The searched moves and their values, as the literal strategy's weigh gives them.
    static std::vector<Reference::Weighed> Weigh(const DoudizhuGame::Cards& hand,
                                                 const std::optional<DoudizhuGame::Move>& target,
                                                 int targetPlayer, int player, int landlord,
                                                 const std::array<int, 3>& counts) {
        std::vector<DoudizhuStrategy::Weighed> weighed;
        std::vector<Reference::Weighed> list;
        if (!DoudizhuStrategy::Weigh(hand, target, targetPlayer, player, landlord, counts,
                                     std::nullopt, weighed)) {
            for (const auto& w : weighed) {
                list.push_back({w.cards, w.value});
            }
        }
        return list;
    }
};

namespace {

using Counts = DoudizhuGame::Cards;
using Testing::Cards;
using Move = DoudizhuGame::Move;
using Probe = DoudizhuStrategyProbe;

Move moveOf(std::string_view cards, int type, int high, int span = 1) {
    return Move(Cards(cards), type, high, span);
}

const Counts nothing{};

TEST(DoudizhuStrategyTest, PlaysTheWholeHandWhenItIsOneCombinationThatBeats) {
    EXPECT_EQ(
        DoudizhuStrategy::Choose(Cards("34567"), std::nullopt, -1, 1, 1, {10, 5, 10}, std::nullopt),
        Cards("34567"));
    const auto straight = moveOf("34567", DoudizhuGame::STRAIGHT, 4, 5);
    EXPECT_EQ(
        DoudizhuStrategy::Choose(Cards("45678"), straight, 0, 1, 0, {10, 5, 10}, Cards("34567")),
        Cards("45678"));
}

TEST(DoudizhuStrategyTest, LetsThePartnersPlayStandUnlessTheLandlordIsAboutToGoOut) {
    const auto nine = moveOf("9", DoudizhuGame::SINGLE, 6);
    const auto seen = Cards("9");
    // Seat 1 after its partner seat 2: the landlord (seat 0) is not next.
    EXPECT_EQ(DoudizhuStrategy::Choose(Cards("3 K 2"), nine, 2, 1, 0, {1, 3, 5}, seen), nothing);
    // Seat 2 after its partner seat 1, the landlord next with more cards than the play.
    EXPECT_EQ(DoudizhuStrategy::Choose(Cards("3 4 K 2"), nine, 1, 2, 0, {3, 5, 4}, seen), nothing);
    // The landlord next with one card left: take over with a higher single.
    const Counts taken = DoudizhuStrategy::Choose(Cards("3 4 K 2"), nine, 1, 2, 0, {1, 5, 4}, seen);
    const auto readings = DoudizhuGame::classify(taken);
    ASSERT_FALSE(readings.empty());
    EXPECT_EQ(readings[0].type, DoudizhuGame::SINGLE);
    EXPECT_GT(readings[0].high, nine.high);
}

TEST(DoudizhuStrategyTest, SavesABombAgainstOpponentsWithManyCards) {
    const auto aces = moveOf("AA", DoudizhuGame::PAIR, 11);
    const auto seen = Cards("AA");
    // The bomb is the only answer; the rest would need five more plays.
    EXPECT_EQ(DoudizhuStrategy::Choose(Cards("7777 3 5 9 J K"), aces, 0, 1, 0, {10, 9, 17}, seen),
              nothing);
    // The rest is a straight and a pair: two plays, so the bomb goes.
    EXPECT_EQ(DoudizhuStrategy::Choose(Cards("7777 33 910JQK"), aces, 0, 1, 0, {10, 11, 17}, seen),
              Cards("7777"));
    // The landlord is down to four cards: no saving.
    EXPECT_EQ(DoudizhuStrategy::Choose(Cards("7777 3 5 9 J K"), aces, 0, 1, 0, {4, 9, 17}, seen),
              Cards("7777"));
}

TEST(DoudizhuStrategyTest, LeadsHighSinglesAgainstAnOpponentWithOneCard) {
    EXPECT_EQ(
        DoudizhuStrategy::Choose(Cards("3 5 7 9"), std::nullopt, -1, 0, 0, {4, 5, 6}, std::nullopt),
        Cards("3"));
    EXPECT_EQ(
        DoudizhuStrategy::Choose(Cards("3 5 7 9"), std::nullopt, -1, 0, 0, {4, 1, 6}, std::nullopt),
        Cards("9"));
}

TEST(DoudizhuStrategyTest, FeedsAPartnerNextWithOneCardALowSingle) {
    // Seat 1 leads; its partner seat 2 acts next.
    EXPECT_EQ(
        DoudizhuStrategy::Choose(Cards("3 9 KK"), std::nullopt, -1, 1, 0, {10, 4, 5}, std::nullopt),
        Cards("KK"));
    EXPECT_EQ(
        DoudizhuStrategy::Choose(Cards("3 9 KK"), std::nullopt, -1, 1, 0, {10, 4, 1}, std::nullopt),
        Cards("3"));
}

TEST(DoudizhuStrategyTest, PassesWhenNothingBeatsTheTarget) {
    const auto twos = moveOf("22", DoudizhuGame::PAIR, 12);
    EXPECT_EQ(DoudizhuStrategy::Choose(Cards("33 44 KK A"), twos, 0, 1, 0, {10, 7, 9}, Cards("22")),
              nothing);
}

TEST(DoudizhuStrategyTest, CouldBeatAsksWhetherUnseenCardsCanFormAHigherPlay) {
    struct Case {
        const char* unseen;
        int limit;
        Move move;
        bool expected;
    };
    const auto ace = moveOf("A", DoudizhuGame::SINGLE, 11);
    const auto topStraight = moveOf("10JQKA", DoudizhuGame::STRAIGHT, 11, 5);
    const auto threes = moveOf("3333", DoudizhuGame::BOMB, 0);
    const auto fives = moveOf("5555", DoudizhuGame::BOMB, 2);
    const auto fullHouse = moveOf("333 44", DoudizhuGame::TRIPLE_PAIR, 0);
    const auto plane = moveOf("333 444 5 6", DoudizhuGame::PLANE_ONE, 1, 2);
    const auto rocket = moveOf("xX", DoudizhuGame::ROCKET, 14);
    const Case cases[] = {
        {"X", 1, ace, true},  // a single may be a joker
        {"2", 1, ace, true},
        {"KK", 2, ace, false},
        {"xX", 1, topStraight, false},  // nothing is higher than a straight to the ace
        {"xX", 2, topStraight, true},
        {"4444", 4, topStraight, true},
        {"4444", 3, topStraight, false},
        {"4444", 4, threes, true},
        {"4444", 4, fives, false},
        {"xX 2222", 20, rocket, false},
        {"555 6", 5, fullHouse, false},  // a lone 6 is no wing pair
        {"555 66", 5, fullHouse, true},
        {"555 66", 4, fullHouse, false},  // too few cards for five
        {"555 666 7 8", 8, plane, true},
        {"555 666 7", 8, plane, false},
        {"333 444 7 8", 8, plane, false},  // an equal plane is not higher
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DoudizhuStrategy::CouldBeat(Cards(c.unseen), c.limit, c.move), c.expected)
            << c.unseen << " limit " << c.limit << " against " << c.move.describe();
    }
}

TEST(DoudizhuStrategyTest, ShapeEstimatesThePlaysAHandNeeds) {
    struct Case {
        const char* hand;
        int plays;
    };
    const Case cases[] = {
        {"", 0},
        {"3333 56", 1},          // four with two: one combination
        {"34567 99 KKK", 2},     // the triple carries the pair
        {"334455 9 J", 3},       // pair run and two singles
        {"xX 2222 3 4", 4},      // rocket, bomb, two singles
        {"333444 5 6 7", 3},     // the straight first leaves two pairs
        {"333 555 777 9 J", 3},  // three triples, two carry a single each
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Probe::Shape(Cards(c.hand)), c.plays) << c.hand;
    }
}

TEST(DoudizhuStrategyTest, EndgameSearchesWithinItsBudgetAndSharesItsCache) {
    const Counts hand = Cards("333444 5 6 7");  // plane with 5 and 6, then the 7
    Probe::Cache cache;
    int budget = 0;
    EXPECT_EQ(Probe::Endgame(hand, cache, budget), 3);  // Shape's estimate
    EXPECT_TRUE(cache.empty());
    EXPECT_EQ(budget, -1);

    budget = 160;
    EXPECT_EQ(Probe::Endgame(hand, cache, budget), 2);
    EXPECT_LT(budget, 160);
    budget = 0;
    EXPECT_EQ(Probe::Endgame(hand, cache, budget), 2);  // answered from the cache
    EXPECT_EQ(budget, 0);
    EXPECT_EQ(Probe::Endgame(Counts{}, cache, budget), 0);
    EXPECT_EQ(Probe::Endgame(Cards("xX"), cache, budget), 1);
}

TEST(DoudizhuStrategyTest, ShapeAgreesWithTheLiteralEstimateOnRandomHands) {
    std::mt19937 random(404);
    for (int round = 0; round < 20000; ++round) {
        Counts hand{};
        const int size = 1 + round % 20;
        for (int dealt = 0; dealt < size;) {
            const int r = static_cast<int>(random() % 15);
            if (hand[r] < (r < 13 ? 4 : 1)) {
                ++hand[r];
                ++dealt;
            }
        }
        ASSERT_EQ(Probe::Shape(hand), Reference::shape(hand)) << DoudizhuGame::describeCards(hand);
    }
}

TEST(DoudizhuStrategyTest, EndgameAgreesWithTheLiteralSearchWhateverItsBudget) {
    std::mt19937 random(8086);
    for (int round = 0; round < 3000; ++round) {
        Counts hand{};
        const int size = 2 + round % 9;
        for (int dealt = 0; dealt < size;) {
            // Few ranks, so that the hands hold triples and runs worth searching.
            const int r = static_cast<int>(random() % 8) + (round % 3 == 0 ? 5 : 0);
            if (hand[r] < (r < 13 ? 4 : 1)) {
                ++hand[r];
                ++dealt;
            }
        }
        const int start = round % 4 == 0 ? 160 : static_cast<int>(random() % 12);
        Probe::Cache cache;
        std::map<std::string, int> literal;
        int budget = start;
        int literalBudget = start;
        ASSERT_EQ(Probe::Endgame(hand, cache, budget),
                  Reference::endgame(hand, literal, literalBudget))
            << DoudizhuGame::describeCards(hand) << " with budget " << start;
        ASSERT_EQ(budget, literalBudget);
    }
}

// Every decision of whole seeded rounds, and the same positions with the seat's
// view of the table changed, against the literal strategy on the literal rules.
TEST(DoudizhuStrategyTest, ChoosesExactlyWhatTheLiteralStrategyChooses) {
    std::mt19937 random(5150);
    int compared = 0;
    for (int round = 0; round < 120; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        DoudizhuGame g(77000 + round);
        g.start();
        while (g.phase == DoudizhuGame::BID) {
            g.bid(g.turn, g.aiBid(g.turn));
        }
        while (g.phase == DoudizhuGame::DOUBLE) {
            g.chooseDouble(g.turn, g.aiDouble(g.turn));
        }
        while (g.phase == DoudizhuGame::PLAY) {
            std::array<int, 3> counts{};
            for (int seat = 0; seat < 3; ++seat) {
                counts[seat] = DoudizhuGame::count(g.hands[seat]);
            }
            std::array<int, 3> shrunk = counts;
            shrunk[random() % 3] = 1 + static_cast<int>(random() % 3);
            const std::optional<Counts> discarded =
                random() % 4 == 0 ? std::nullopt : std::optional<Counts>(g.discarded);
            const int seat = g.turn;
            const auto& hand = g.hands[seat];
            for (const auto& view : {counts, shrunk}) {
                const Counts chosen = DoudizhuStrategy::Choose(hand, g.target, g.targetPlayer, seat,
                                                               g.landlord, view, discarded);
                ASSERT_EQ(chosen, Reference::choose(hand, g.target, g.targetPlayer, seat,
                                                    g.landlord, view, discarded))
                    << DoudizhuGame::describeCards(hand) << " over "
                    << (g.target ? g.target->describe() : "nothing");
                // The shortlist leads with the choice, unless the choice needed no weighing.
                const auto shortlist = DoudizhuStrategy::Shortlist(
                    hand, g.target, g.targetPlayer, seat, g.landlord, view, discarded);
                if (shortlist.empty()) {
                    ASSERT_TRUE(chosen == nothing || chosen == hand);
                } else {
                    ASSERT_EQ(shortlist.front(), chosen);
                    ASSERT_LE(shortlist.size(), 24u);
                }
                ++compared;
            }
            g.stepComputer();
            if (seat == 0) {
                const Counts cards = g.chooseAiCards(0);
                DoudizhuGame::count(cards) > 0 ? g.play(0, cards) : g.pass(0);
            }
        }
    }
    EXPECT_GT(compared, 5000);
}

// Self-played rounds hardly ever run the node budget out. Hands of 14 to 16 cards
// on nine ranks, rich in triples and fours, leave many searched rests under 11
// cards with large trees, so it runs out part way in some of them: there every
// look-ahead value, not only the choice, must come from the same positions
// searched in the same order.
TEST(DoudizhuStrategyTest, SpendsTheNodeBudgetOnTheSamePositionsAsTheLiteralSearch) {
    std::mt19937 random(2718);
    int compared = 0;
    for (int round = 0; round < 1500; ++round) {
        Counts hand{};
        const int size = 14 + round % 3;
        const int lowest = static_cast<int>(random() % 4);
        for (int dealt = 0; dealt < size;) {
            // Cards come one or two to a rank, so that triples and fours are common.
            const int r = lowest + static_cast<int>(random() % 9);
            for (int k = 1 + static_cast<int>(random() % 2); k > 0 && hand[r] < 4 && dealt < size;
                 --k) {
                ++hand[r];
                ++dealt;
            }
        }
        const int player = static_cast<int>(random() % 3);
        const int landlord = static_cast<int>(random() % 3);
        const std::array<int, 3> counts{1 + static_cast<int>(random() % 17),
                                        1 + static_cast<int>(random() % 17),
                                        1 + static_cast<int>(random() % 17)};
        // Mostly free leads, or one of the hand's own low plays as the target, played by
        // the landlord or by the next seat.
        std::optional<Move> target;
        int targetPlayer = -1;
        if (round % 4 == 3) {
            const auto moves = DoudizhuGame::legalMoves(hand, std::nullopt);
            target = moves[random() % std::min<std::size_t>(moves.size(), 6)];
            targetPlayer = round % 8 == 3 ? landlord : (player + 2) % 3;
        }
        std::vector<Reference::Weighed> literal;
        const auto early = Reference::weigh(hand, target, targetPlayer, player, landlord, counts,
                                            std::nullopt, literal);
        const auto weighed = Probe::Weigh(hand, target, targetPlayer, player, landlord, counts);
        const std::string where = DoudizhuGame::describeCards(hand) + " over " +
                                  (target ? target->describe() : "nothing");
        ASSERT_EQ(weighed.size(), literal.size()) << where;
        for (std::size_t i = 0; i < literal.size(); ++i) {
            ASSERT_EQ(weighed[i].cards, literal[i].cards) << where << " at " << i;
            ASSERT_EQ(weighed[i].value, literal[i].value) << where << " at " << i;
        }
        ASSERT_EQ(
            DoudizhuStrategy::Choose(hand, target, targetPlayer, player, landlord, counts,
                                     std::nullopt),
            Reference::choose(hand, target, targetPlayer, player, landlord, counts, std::nullopt))
            << where;
        compared += early ? 0 : 1;
    }
    EXPECT_GT(compared, 1000);
}

TEST(DoudizhuStrategyTest, CompareOrdersSetsFromTheLowestRank) {
    EXPECT_EQ(Probe::Compare(Cards("3 K"), Cards("3 K")), 0);
    EXPECT_EQ(Probe::Compare(Cards("4 5"), Cards("3 X")), -1);
    EXPECT_EQ(Probe::Compare(Cards("33"), Cards("3 2")), 1);
}

}  // namespace
}  // namespace SorrelDesktop
