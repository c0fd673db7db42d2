/*
 * Tests two aids for the player: the card counter, which tells what the other seats may still
 * hold, and the play suggestions, which list the plays open to a hand. Both work on counts indexed
 * by rank, written here as short card texts through Cards. Counter cases overwrite a started game
 * and compare one whole sentence; suggestion cases pass hand, target and computer's choice
 * directly and compare the described moves in order.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "doudizhu/rules/CardCounter.h"
#include "doudizhu/rules/DoudizhuGame.h"
#include "doudizhu/rules/PlaySuggestions.h"
#include "support/CardText.h"

namespace SorrelDesktop {
namespace {

using Counts = DoudizhuGame::Cards;
using Testing::Cards;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// The whole deck without the given cards.
Counts DeckWithout(std::string_view taken) {
    Counts rest{};
    for (std::size_t r = 0; r < rest.size(); ++r) {
        // Ranks 13 and up are the jokers, one of each; every other rank has four. Taking "AA"
        // leaves 4 - 2 = 2 aces.
        rest[r] = (r >= 13 ? 1 : 4) - Cards(taken)[r];
    }
    return rest;
}

// The deal every case starts from: seat 0's seventeen cards.
constexpr std::string_view Dealt = "33455678 89JQQK2xX";

// A landlord of -1 means the bidding has not settled it yet.
struct CounterCase {
    const char* name;
    Counts hand;
    Counts discarded;
    int landlord;
    std::string sentence;
};

// What is out is the full deck less the hand and the discards. In the fourth case the hand has one
// K and two were played, so 4 - 1 - 2 = 1 is told. Ranks with nothing out are left unsaid, such as
// both jokers while the player holds them.
TEST(CardCounterTest, SaysWhatIsNeitherInTheHandNorPlayedFromTheBigJokerDown) {
    const std::vector<CounterCase> cases = {
        {"the deal, before the bidding",
         Cards(Dealt),
         {},
         -1,
         "还有：2三张，尖四张，K三张，圈两张，勾三张，10四张，9三张，8两张，7三张，6三张，5两张，"
         "4三张，3两张。"},
        {"another seat took the bottom (尖尖10): it is still out",
         Cards(Dealt),
         {},
         1,
         "还有：2三张，尖四张，K三张，圈两张，勾三张，10四张，9三张，8两张，7三张，6三张，5两张，"
         "4三张，3两张。"},
        {"the player took the bottom (尖尖10)",
         Cards("33455678 89 10 JQQK AA 2xX"),
         {},
         0,
         "还有：2三张，尖两张，K三张，圈两张，勾三张，10三张，9三张，8两张，7三张，6三张，5两张，"
         "4三张，3两张。"},
        {"every seat has played: 一对3, 一对10, 一对K", Cards("455678 89JQQK2xX"),
         Cards("33 1010 KK"), 2,
         "还有：2三张，尖四张，K一张，圈两张，勾三张，10两张，9三张，8两张，7三张，6三张，5两张，"
         "4三张，3两张。"},
        {"late in the round", Cards("2X"), DeckWithout("2X xAA3"), 1,
         "还有：小王一张，尖两张，3一张。"},
        {"nobody else holds a card", Cards("3"), DeckWithout("3"), 0, "其他玩家没有牌了。"},
    };
    for (const CounterCase& c : cases) {
        SCOPED_TRACE(c.name);
        DoudizhuGame game(1);
        game.start();
        game.hands[0] = c.hand;
        game.discarded = c.discarded;
        game.landlord = c.landlord;
        // The bottom cards are the same in every case and must not be subtracted on their own.
        // They lower the count only once they are in the player's hand: aces go from four to two
        // when seat 0 takes them.
        game.bottom = Cards("AA10");
        EXPECT_EQ(CardCounter::Sentence(CardCounter::Out(game)), c.sentence);
    }
}

TEST(CardCounterTest, NumbersAreSaidAsTheTableSaysThem) {
    EXPECT_EQ(CardCounter::Number(1), "一张");
    // Two is said with 两, the counting form, not 二.
    EXPECT_EQ(CardCounter::Number(2), "两张");
    EXPECT_EQ(CardCounter::Number(4), "四张");
}

std::vector<std::string> Said(const std::vector<DoudizhuGame::Move>& moves) {
    std::vector<std::string> said;
    for (const DoudizhuGame::Move& move : moves) {
        said.push_back(move.describe());
    }
    return said;
}

// No target means a free lead. `first` is the computer's choice, and empty when it would pass.
struct SuggestionCase {
    const char* name;
    std::string_view hand;
    std::optional<DoudizhuGame::Move> target;
    std::string_view first;
    std::vector<std::string> suggested;
};

// The computer's choice leads even when a weaker play exists, so 55 comes before 44. The rest run
// by main rank, then by size within it: on a free lead a pair of 3s precedes a single 4. Groups
// may be split, which is why a single 2 is offered from four of them, while the bomb and the
// rocket wait until the end. A choice that is empty or not in the hand adds nothing.
TEST(PlaySuggestionsTest, TheComputersChoiceFirstThenEveryOtherPlayWeakestFirst) {
    const DoudizhuGame::Move pairOfThrees(Cards("33"), DoudizhuGame::PAIR, 0, 1);
    const DoudizhuGame::Move six(Cards("6"), DoudizhuGame::SINGLE, 3, 1);
    const DoudizhuGame::Move pairOfTwos(Cards("22"), DoudizhuGame::PAIR, 12, 1);
    const std::vector<SuggestionCase> cases = {
        {"a pair to beat", "34455", pairOfThrees, "55", {"一对5", "一对4"}},
        {"bombs and the rocket come last",
         "37 2222 xX",
         six,
         "7",
         {"一张7", "一张2", "一张小王", "一张大王", "炸弹，四个2", "王炸，小王，大王"}},
        {"the computer would pass", "3455", pairOfThrees, "", {"一对5"}},
        {"a choice the hand cannot make is left out", "3455", pairOfThrees, "KK", {"一对5"}},
        {"nothing beats a pair of 2s", "345", pairOfTwos, "", {}},
        {"a free lead offers every play",
         "3344",
         std::nullopt,
         "44",
         {"一对4", "一张3", "一对3", "一张4"}},
        {"wings low before wings high",
         "333 45",
         std::nullopt,
         "",
         {"一张3", "一对3", "三张3", "三带一，三个3，4", "三带一，三个3，5", "一张4", "一张5"}},
    };
    for (const SuggestionCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto suggested = PlaySuggestions::For(Cards(c.hand), c.target, Cards(c.first));
        EXPECT_THAT(Said(suggested), ElementsAreArray(c.suggested));
    }
}

}  // namespace
}  // namespace SorrelDesktop
