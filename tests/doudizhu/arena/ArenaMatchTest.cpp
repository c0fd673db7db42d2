/*
 * Exercises the deals and whole matches between named agents. Each test builds its settings with
 * match and its players with agents, runs PlayMatch and looks at the two games of each deal.
 * Repeatability is checked by reducing results to points with outcomes and comparing runs that
 * differ in seed or thread count. The last test plays a deliberately wrong agent to see the match
 * stop.
 */
#include "doudizhu/arena/ArenaMatch.h"

#include <gtest/gtest.h>

#include <set>

#include "doudizhu/arena/AgentNames.h"
#include "doudizhu/arena/ArenaDeal.h"

namespace SorrelDesktop::Arena {
namespace {

AgentMaker agents(const std::string& a, const std::string& b, SearchSettings search = {}) {
    // Captures by value, so the maker keeps its own names and settings after the arguments are
    // gone. Side 0 is A.
    return [=](int side) { return MakeAgent(side == 0 ? a : b, search); };
}

MatchSettings match(int deals, std::uint64_t seed = 1, int threads = 1) {
    MatchSettings settings;
    settings.deals = deals;
    settings.seed = seed;
    settings.threads = threads;
    return settings;
}

// The games as plain numbers, to compare two matches.
std::vector<std::array<int, 2>> outcomes(const MatchResult& result) {
    // Decision times are left out, as they differ between runs that play identically.
    std::vector<std::array<int, 2>> games;
    for (const auto& deal : result.deals) {
        games.push_back({deal[0].APoints(), deal[1].APoints()});
    }
    return games;
}

SearchSettings quickSearch() {
    SearchSettings search;
    search.budgetMs = 600'000;  // the playouts bind, so the answers repeat
    search.playouts = 40;
    return search;
}

TEST(ArenaDealTest, DealsTheWholeDeckWithTheBottomInTheLandlordsHand) {
    std::set<DoudizhuGame::Cards> landlords;
    // Fifty deals under one seed are each checked for size, for content and for coming out the
    // same when made again.
    for (int index = 0; index < 50; ++index) {
        const Deal deal = Deal::Make(99, index);
        EXPECT_EQ(DoudizhuGame::count(deal.hands[0]), 20);
        EXPECT_EQ(DoudizhuGame::count(deal.hands[1]), 17);
        EXPECT_EQ(DoudizhuGame::count(deal.hands[2]), 17);
        EXPECT_EQ(DoudizhuGame::count(deal.bottom), 3);
        for (int r = 0; r < 15; ++r) {
            // The three hands alone make up the deck, 20 + 17 + 17 = 54, so the bottom cards must
            // already be counted in hand 0.
            EXPECT_EQ(deal.hands[0][r] + deal.hands[1][r] + deal.hands[2][r], r < 13 ? 4 : 1);
            EXPECT_LE(deal.bottom[r], deal.hands[0][r]);
        }
        EXPECT_EQ(Deal::Make(99, index).hands, deal.hands);
        landlords.insert(deal.hands[0]);
    }
    // The set drops duplicates, so 50 entries mean no two indexes gave the same landlord hand.
    EXPECT_EQ(landlords.size(), 50u);
    EXPECT_NE(Deal::Make(100, 0).hands, Deal::Make(99, 0).hands);
}

TEST(ArenaMatchTest, PlaysEachDealTwiceWithTheSidesSwapped) {
    // The same player on both sides wins each deal once: the cards decide.
    const MatchResult result = PlayMatch(match(40), agents("strategy", "strategy"));
    ASSERT_EQ(result.deals.size(), 40u);
    for (const auto& deal : result.deals) {
        // The first game of a pair has A as landlord, the second has B on the same cards.
        EXPECT_TRUE(deal[0].aLandlord);
        EXPECT_FALSE(deal[1].aLandlord);
        // Equal players repeat the same game after the swap, so the landlord's result is unchanged
        // while A's changes sign.
        EXPECT_EQ(deal[0].landlordWon, deal[1].landlordWon);
        EXPECT_EQ(deal[0].landlordPoints, deal[1].landlordPoints);
        EXPECT_NE(deal[0].AWon(), deal[1].AWon());
        EXPECT_EQ(deal[0].APoints(), -deal[1].APoints());
    }
    EXPECT_FALSE(result.aMicros.empty());
    EXPECT_FALSE(result.bMicros.empty());
}

TEST(ArenaMatchTest, ScoresTwoDoubledPerBombOrRocket) {
    // Random players play many bombs.
    const MatchResult result = PlayMatch(match(100), agents("random", "random"));
    std::set<int> magnitudes;
    for (const auto& deal : result.deals) {
        for (const Game& game : deal) {
            const int points = std::abs(game.landlordPoints);
            // A power of two shares no bit with the number below it: 8 & 7 is 0, but 6 & 5 is 4.
            // Two doublings of 2 give 8.
            EXPECT_EQ(points & (points - 1), 0) << points;  // a power of two
            EXPECT_GE(points, 2);
            EXPECT_EQ(game.landlordPoints > 0, game.landlordWon);
            magnitudes.insert(points);
        }
    }
    // Without games worth 4 and 8 the loop above could pass without a doubling ever having been
    // scored.
    EXPECT_TRUE(magnitudes.count(4) && magnitudes.count(8)) << "some games should hold bombs";
}

TEST(ArenaMatchTest, RepeatsBySeedWhateverTheThreads) {
    const auto one = outcomes(PlayMatch(match(60, 5, 1), agents("greedy", "random")));
    EXPECT_EQ(outcomes(PlayMatch(match(60, 5, 1), agents("greedy", "random"))), one);
    // Four threads must give the same games in the same order, since the lists are compared
    // position by position.
    EXPECT_EQ(outcomes(PlayMatch(match(60, 5, 4), agents("greedy", "random"))), one);
    // A different seed has to change something, or the equalities above would prove nothing.
    EXPECT_NE(outcomes(PlayMatch(match(60, 6, 1), agents("greedy", "random"))), one);

    // The searching agent gets only three deals, as its playouts make each decision far more
    // costly.
    const auto search =
        outcomes(PlayMatch(match(3, 5, 1), agents("search", "random", quickSearch())));
    EXPECT_EQ(outcomes(PlayMatch(match(3, 5, 3), agents("search", "random", quickSearch()))),
              search);
}

TEST(ArenaMatchTest, EveryAgentPlaysOnlyLegalMovesOverManyDeals) {
    // A choice outside the legal ones would end the match with an ArenaError.
    const char* names[] = {"random", "greedy", "strategy"};
    // All nine ordered pairings are played, each agent against itself included.
    for (const char* a : names) {
        for (const char* b : names) {
            EXPECT_NO_THROW(PlayMatch(match(150, 11, 3), agents(a, b))) << a << " against " << b;
        }
    }
    EXPECT_NO_THROW(PlayMatch(match(6, 11, 3), agents("search", "random", quickSearch())));
    EXPECT_NO_THROW(PlayMatch(match(6, 12, 3), agents("greedy", "search", quickSearch())));
    EXPECT_NO_THROW(PlayMatch(match(6, 13, 3), agents("search-open", "greedy", quickSearch())));
}

class NoLegalMove : public Agent {
  public:
    // Valid indexes end at Choices() - 1, so this is the first one past them.
    std::size_t Choose(const Decision& decision) override { return decision.Choices(); }
};

TEST(ArenaMatchTest, AChoiceOutsideTheLegalOnesEndsTheMatchNamingTheDeal) {
    try {
        // Only side B misbehaves, so the message must blame the right side as well as the right
        // deal. Deals are counted from 1 in it.
        PlayMatch(match(3), [](int side) -> std::unique_ptr<Agent> {
            if (side == 1) {
                return std::make_unique<NoLegalMove>();
            }
            return MakeAgent("strategy", {});
        });
        // Reached only if no error was thrown; an exception of another type would escape the
        // handler and fail the test as well.
        FAIL() << "the match went on";
    } catch (const ArenaError& error) {
        EXPECT_STREQ(error.what(), "deal 1: side B chose no legal move");
    }
}

}  // namespace
}  // namespace SorrelDesktop::Arena
