/*
 * Checks the voice codes that announce a play. Rank codes and the full code list are pinned first,
 * then whole moves are classified from text and turned into an ordered sequence of codes, each
 * prefixed with the path of the chosen voice.
 */
#include <gtest/gtest.h>

#include "doudizhu/rules/CardVoice.h"
#include "support/CardText.h"

namespace SorrelDesktop {
namespace {

using Game = DoudizhuGame;
using Testing::Cards;

TEST(CardVoiceTest, RankCodes) {
    // The first digit is the count and the last two are the card: rank + 3 up to the king, so rank
    // 10 gives 113, then 01 for the ace, 02 for the 2, and 14 and 15 for the jokers.
    const struct {
        int rank;
        int count;
        const char* code;
    } cases[] = {{0, 1, "103"},  {10, 1, "113"}, {11, 1, "101"}, {12, 1, "102"}, {13, 1, "114"},
                 {14, 1, "115"}, {0, 2, "203"},  {11, 2, "201"}, {11, 3, "301"}, {12, 4, "402"}};
    for (const auto& c : cases)
        EXPECT_EQ(CardVoice::Rank(c.rank, c.count), c.code);
}

TEST(CardVoiceTest, EveryCodeOfAVoiceBank) {
    const auto codes = CardVoice::Codes();
    // 15 singles plus 13 ranks each for pairs, triples and fours make 54 codes, indexes 0 to 53;
    // the 17 word codes follow.
    ASSERT_EQ(codes.size(), 71u);
    EXPECT_EQ(codes[0], "103");
    EXPECT_EQ(codes[14], "115");
    EXPECT_EQ(codes[15], "203");
    EXPECT_EQ(codes[53], "402");
    EXPECT_EQ(codes[54], "order");
    EXPECT_EQ(codes[62], "liandui");
    EXPECT_EQ(codes[70], "baojing2");
    EXPECT_EQ(CardVoice::WithVoice("female", {"order", "103"}),
              (std::vector<std::string>{"voices/female/order", "voices/female/103"}));
}

struct PlayCase {
    const char* cards;
    int type;
    int remaining;
    std::vector<std::string> codes;
    int high = -1;  // which reading, when the cards read more than one way
};

void PrintTo(const PlayCase& c, std::ostream* out) {
    *out << c.cards;
}

class CardVoicePlayTest : public ::testing::TestWithParam<PlayCase> {};

TEST_P(CardVoicePlayTest, VoicesTheMove) {
    const auto& c = GetParam();
    const auto readings = Game::classify(Cards(c.cards));
    // A negative high accepts the first reading of the type. 6666+3333 has two such readings, so
    // its case sets high to 3 to take the sixes as the body.
    const auto move = std::find_if(readings.begin(), readings.end(), [&](const Game::Move& m) {
        return m.type == c.type && (c.high < 0 || m.high == c.high);
    });
    ASSERT_NE(move, readings.end()) << c.cards;
    EXPECT_EQ(CardVoice::Play("male", *move, c.remaining), CardVoice::WithVoice("male", c.codes));
}

// The body comes first, then each wing with its own word, and a wing pair uses the single code,
// 106 for 66. A warning ends the list when one or two cards remain, but not at zero.
INSTANTIATE_TEST_SUITE_P(
    Moves, CardVoicePlayTest,
    ::testing::Values(
        PlayCase{"555+7", Game::TRIPLE_ONE, 2, {"305", "daiyige", "107", "baojing2"}},
        PlayCase{"334455", Game::PAIR_RUN, 5, {"103", "104", "105", "liandui"}},
        PlayCase{"333444+66+99",
                 Game::PLANE_PAIR,
                 0,
                 {"303", "304", "feiji", "daiyidui", "106", "daiyidui", "109"}},
        PlayCase{"6666+3333", Game::FOUR_PAIR, 3, {"406", "daiyidui", "103", "daiyidui", "103"}, 3},
        PlayCase{"888+x", Game::TRIPLE_ONE, 4, {"308", "daiyige", "114"}},
        PlayCase{"xX", Game::ROCKET, 1, {"wangzha", "baojing1"}},
        PlayCase{"3333", Game::BOMB, 5, {"403", "zhadan"}},
        PlayCase{"10JQKA", Game::STRAIGHT, 3, {"110", "111", "112", "113", "101", "shunzi"}},
        PlayCase{"333444+55",
                 Game::PLANE_ONE,
                 6,
                 {"303", "304", "feiji", "daiyige", "105", "daiyige", "105"}},
        PlayCase{"22", Game::PAIR, 9, {"202"}},
        PlayCase{"6666+3+X", Game::FOUR_ONE, 9, {"406", "daiyige", "103", "daiyige", "115"}}));

}  // namespace
}  // namespace SorrelDesktop
