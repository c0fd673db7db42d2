/*
 * Pins down the rule player from three sides: how Split breaks a hand into groups, what Choose
 * plays from them, and what probability Chance gives to a particular play. The hands of the second
 * and third tests largely match, so the choice and its stated likelihood are held to the same
 * rules. Seat 0 is the landlord throughout.
 */
#include "doudizhu/search/SimplePlayer.h"

#include <gtest/gtest.h>

#include <set>

#include "support/CardText.h"

namespace SorrelDesktop {
namespace {

using Counts = DoudizhuGame::Cards;
using Move = DoudizhuGame::Move;
using Testing::Cards;

// The order in which Split lists its groups does not matter to these tests, so both sides are
// compared as sets.
std::set<Counts> asSet(const std::vector<Counts>& groups) {
    return {groups.begin(), groups.end()};
}

TEST(SimplePlayerTest, SplitsTheHandGreedilyAndGivesTriplesTheirWings) {
    struct Case {
        const char* hand;
        std::vector<const char*> groups;
    };
    // In the last row the run 3 to 9 uses one of the three 8s and leaves a pair. In 333 44 55 the
    // run of pairs takes two of the 3s and leaves the third as a single.
    const Case cases[] = {
        {"xX 5555 3", {"xX", "5555", "3"}},      {"34567 9 9 K", {"34567", "99", "K"}},
        {"333 444 5 6 8", {"333 444 5 6", "8"}},  // a plane takes the lowest singles
        {"333 44 K", {"333 K", "44"}},            // a triple takes a single first
        {"333 55 77", {"333 55", "77"}},          // else the lowest pair
        {"333 44 55", {"33 44 55", "3"}},         // runs come before triples
        {"33 44 55 9", {"33 44 55", "9"}},       {"3456789 88", {"3456789", "88"}},
    };
    for (const Case& c : cases) {
        std::vector<Counts> expected;
        for (const char* group : c.groups) {
            expected.push_back(Cards(group));
        }
        EXPECT_EQ(asSet(SimplePlayer::Split(Cards(c.hand))), asSet(expected)) << c.hand;
    }
}

TEST(SimplePlayerTest, LeadsTheGroupOfItsLowestCardAndAnswersWithTheLowestOfTheType) {
    // The generator is shared by reference, so successive calls draw on from one another while the
    // whole test stays repeatable.
    std::mt19937_64 random(3);
    const auto choose = [&](const char* hand, const std::optional<Move>& target, int seat,
                            int targetPlayer) {
        // Choose takes the target's player before the seat, the reverse of this lambda's order.
        return SimplePlayer::Choose(Cards(hand), target, targetPlayer, seat, 0, random);
    };
    // The 3 is the lowest card, so its triple leads, with the 9 as its wing because a single is
    // taken before the pair of 4s.
    EXPECT_EQ(choose("333 9 K 44", std::nullopt, 0, -1), Cards("333 9"));

    // The 2 is the rank counted from 3 as 0, so it stands for the 5.
    const Move pairOfFives(Cards("55"), DoudizhuGame::PAIR, 2, 1);
    EXPECT_EQ(choose("66 99 KK 3", pairOfFives, 0, 1), Cards("66"));
    // A farmer lets its partner's play stand.
    EXPECT_EQ(choose("66 99 KK 3", pairOfFives, 2, 1), Counts{});

    // Nothing of the type: any choice, the bomb or the pass.
    std::set<Counts> chosen;
    // With both outcomes at one half, 40 draws would miss one of them about once in 2^39 runs.
    for (int i = 0; i < 40; ++i) {
        chosen.insert(choose("3333 4", pairOfFives, 0, 1));
    }
    EXPECT_EQ(chosen, (std::set<Counts>{Cards("3333"), Counts{}}));
}

TEST(SimplePlayerTest, SaysHowLikelyItIsToChooseEachPlay) {
    const Move pairOfFives(Cards("55"), DoudizhuGame::PAIR, 2, 1);
    struct Case {
        const char* hand;
        std::optional<Move> target;
        int seat;
        const char* cards;
        double chance;
    };
    const Case cases[] = {
        {"333 9 K 44", std::nullopt, 0, "333 9", 1},  // its lowest card's group
        {"333 9 K 44", std::nullopt, 0, "44", 0},
        {"66 99 KK 3", pairOfFives, 0, "66", 1},  // the lowest pair that beats
        {"66 99 KK 3", pairOfFives, 0, "99", 0},
        {"66 99 KK 3", pairOfFives, 0, "", 0},
        {"66 99 KK 3", pairOfFives, 2, "", 1},  // the partner's play stands
        {"66 99 KK 3", pairOfFives, 2, "66", 0},
        {"3333 4", pairOfFives, 0, "3333", 0.5},  // nothing of the type: at random
        {"3333 4", pairOfFives, 0, "", 0.5},
    };
    for (const Case& c : cases) {
        // A target is credited to seat 1, which makes seat 0 its opponent and seat 2 its partner;
        // a free lead has no player, hence -1.
        EXPECT_DOUBLE_EQ(SimplePlayer::Chance(Cards(c.hand), c.target, c.target ? 1 : -1, c.seat, 0,
                                              Cards(c.cards)),
                         c.chance)
            << c.hand << " -> " << c.cards;
    }
}

}  // namespace
}  // namespace SorrelDesktop
