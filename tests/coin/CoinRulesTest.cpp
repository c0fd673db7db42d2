#include <gtest/gtest.h>

#include "coin/CoinRules.h"

namespace SorrelDesktop::Coin {
namespace {

using Deltas = std::array<std::int64_t, 3>;

struct Table {
    int landlord;
    int highBid;
    int bombs;
    int rockets;
    bool spring;
    std::array<int, 3> doubles;
};

DoudizhuGame Round(const Table& t) {
    DoudizhuGame game(1);
    game.rulesVersion = CoinRules::Edition;
    game.baseScore = CoinRules::BaseStake;
    game.landlord = t.landlord;
    game.highBid = t.highBid;
    game.bombCount = t.bombs;
    game.rocketCount = t.rockets;
    game.spring = t.spring;
    game.doubleChoices = t.doubles;
    return game;
}

TEST(CoinRulesTest, AShareIsBaseTimesBidTimesThePairMultiplier) {
    struct Case {
        Table table;
        int farmer;
        std::int64_t share;
    };
    const std::vector<Case> cases{
        {{1, 1, 0, 0, false, {0, 0, 0}}, 0, 10},
        {{1, 3, 0, 0, false, {0, 0, 0}}, 2, 30},
        // A bomb and a rocket: 4 times; the landlord's double counts for both
        // farmers, a farmer's only for that farmer.
        {{1, 2, 1, 1, false, {0, 1, 0}}, 0, 2 * 10 * 8},
        {{1, 2, 1, 1, false, {1, 1, 0}}, 0, 2 * 10 * 16},
        {{1, 2, 1, 1, false, {1, 1, 0}}, 2, 2 * 10 * 8},
        {{0, 3, 0, 0, true, {0, 0, 0}}, 1, 3 * 10 * 2},
        // Every share stops at 64 times.
        {{2, 3, 7, 0, false, {0, 0, 0}}, 0, 3 * 10 * 64},
        {{2, 3, 4, 0, false, {1, 0, 1}}, 0, 3 * 10 * 64},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CoinRules::Share(Round(c.table), c.farmer), c.share) << "farmer " << c.farmer;
    }
}

TEST(CoinRulesTest, SettlingKeepsEveryoneWithinWhatTheyCarried) {
    const Table plain{1, 2, 0, 0, false, {0, 0, 0}};  // shares 20 and 20
    const Table rich{1, 2, 5, 0, false, {1, 0, 0}};   // shares 1280 and 640
    const Deltas full{10000, 10000, 10000};
    struct Case {
        Table table;
        bool landlordWon;
        Deltas carried;
        Deltas deltas;
    };
    const std::vector<Case> cases{
        {plain, true, full, {-20, 40, -20}},
        {plain, false, full, {20, -40, 20}},
        // A farmer never loses or wins more than carried.
        {rich, true, {30, 10000, 10000}, {-30, 670, -640}},
        {rich, false, {30, 10000, 10000}, {30, -670, 640}},
        // A landlord who carried less than both shares moves exactly that much,
        // split between the farmers in proportion.
        {rich, true, {10000, 100, 10000}, {-67, 100, -33}},
        {rich, false, {10000, 100, 10000}, {67, -100, 33}},
        {rich, true, {10000, 0, 10000}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        const Deltas deltas = CoinRules::Settle(Round(c.table), c.landlordWon, c.carried);
        EXPECT_EQ(deltas, c.deltas);
        EXPECT_EQ(deltas[0] + deltas[1] + deltas[2], 0);
    }
    // Without a landlord nothing moves.
    EXPECT_EQ(CoinRules::Settle(Round({-1, 0, 0, 0, false, {0, 0, 0}}), true, full), Deltas{});
}

TEST(CoinRulesTest, CarryIsTheBalanceUpToTenThousand) {
    EXPECT_EQ(CoinRules::Carry(25), 25);
    EXPECT_EQ(CoinRules::Carry(10000), 10000);
    EXPECT_EQ(CoinRules::Carry(25000), 10000);
}

TEST(CoinRulesTest, TheBeijingDayTurnsAtSixteenHundredUtc) {
    EXPECT_EQ(CoinRules::BeijingDay(0), 0);
    EXPECT_EQ(CoinRules::BeijingDay(16 * 3600 - 1), 0);
    EXPECT_EQ(CoinRules::BeijingDay(16 * 3600), 1);
    EXPECT_EQ(CoinRules::BeijingDay(-8 * 3600), 0);
    EXPECT_EQ(CoinRules::BeijingDay(-8 * 3600 - 1), -1);
}

}  // namespace
}  // namespace SorrelDesktop::Coin
