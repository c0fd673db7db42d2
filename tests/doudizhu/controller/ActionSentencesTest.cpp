/*
 * Checks the Chinese sentences that ActionSentences::Of makes from one game action, each paired
 * with a flag telling whether a voice clip says it. The tests fill in a game by hand, build
 * actions with Did and Played, and compare the full list of lines, first in the default wording
 * and then in the brief one. Of reads the action for what happened and the game for names, bottom
 * cards and the multiplier, so both have to be set before the call.
 */
#include "doudizhu/controller/ActionSentences.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/CardText.h"

namespace SorrelDesktop {
namespace {

using Line = ActionSentences::Line;

// The meaning of value depends on kind: the points of a bid, where 0 declines, or 1 and 0 for
// doubling and not doubling.
DoudizhuGame::Action Did(int player, const std::string& kind, int value = 0) {
    DoudizhuGame::Action action;
    action.player = player;
    action.kind = kind;
    action.value = value;
    return action;
}

// high counts ranks from 3 as 0, so "55" has high 2 and the rocket has 14. left is what the seat
// still holds after the play: 1 and 2 add a warning line, 0 adds none.
DoudizhuGame::Action Played(int player, const char* cards, int type, int high, int left) {
    DoudizhuGame::Action action = Did(player, "play");
    action.cards = Testing::Cards(cards);
    action.move = DoudizhuGame::Move(action.cards, type, high, 0);
    action.left = left;
    return action;
}

TEST(ActionSentencesTest, EachActionInTheTablesWordsAndWhetherAClipSaysIt) {
    DoudizhuGame game(1);
    game.players = {"你", "小明", "小雨"};
    game.bottom = Testing::Cards("79Q");
    // The multiplier in a bomb's sentence comes from this count, not from the action, so it
    // already includes the bomb being described: one bomb gives 2.
    game.bombCount = 1;
    DoudizhuGame::Action redeal = Did(1, "bid");
    redeal.redeal = true;
    DoudizhuGame::Action chosen = Did(2, "bid", 3);
    chosen.landlordChosen = true;
    chosen.landlord = 2;
    struct Case {
        const char* name;
        DoudizhuGame::Action action;
        std::vector<Line> lines;
    };
    // Sentences are told from seat 0, which is addressed directly; seat 1 is the next player and
    // seat 2 the previous one. A seat outside 0 to 2 yields no lines.
    const std::vector<Case> cases = {
        {"bid", Did(1, "bid", 2), {{"下家小明叫地主，2分。", true}}},
        {"redeal", redeal, {{"下家小明不叫地主。", true}, {"本轮无人抢地主，重新发牌。", false}}},
        {"landlord",
         chosen,
         {{"上家小雨叫地主，3分。", true}, {"上家小雨是地主，底牌：7，9，圈。", false}}},
        {"double", Did(0, "double", 1), {{"你加倍。", true}}},
        {"no double", Did(2, "double", 0), {{"上家小雨不加倍。", true}}},
        {"pass", Did(2, "pass"), {{"上家不要。", true}}},
        {"pair", Played(0, "55", DoudizhuGame::PAIR, 2, 5), {{"你打出一对5。", true}}},
        {"last card but one",
         Played(1, "3", DoudizhuGame::SINGLE, 0, 1),
         {{"下家小明打出一张3。", true}, {"下家只剩一张牌。", true}}},
        {"two left",
         Played(2, "3", DoudizhuGame::SINGLE, 0, 2),
         {{"上家小雨打出一张3。", true}, {"上家只剩两张牌。", true}}},
        // The round's own multiplier: one bomb under the local rules.
        {"bomb",
         Played(1, "4444", DoudizhuGame::BOMB, 1, 9),
         {{"下家小明打出炸弹，四个4，本局2倍。", false}}},
        {"the last card",
         Played(1, "3", DoudizhuGame::SINGLE, 0, 0),
         {{"下家小明打出一张3。", true}}},
        {"no such seat", Did(3, "pass"), {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ActionSentences::Of(game, c.action), c.lines) << c.name;
    }
    // The same bombCount of 1 still gives 2 under edition 2, but the sentence now calls it the
    // shared multiplier.
    game.rulesVersion = 2;
    EXPECT_EQ(ActionSentences::Of(game, Played(2, "xX", DoudizhuGame::ROCKET, 14, 3)),
              (std::vector<Line>{{"上家小雨打出王炸，公共倍率2倍。", false}}));
}

TEST(ActionSentencesTest, BriefWordingShortensTheOtherSeatsPlaysAndPassesOnly) {
    DoudizhuGame game(1);
    game.players = {"你", "小明", "小雨"};
    game.bottom = Testing::Cards("79Q");
    game.bombCount = 1;
    DoudizhuGame::Action chosen = Did(2, "bid", 3);
    chosen.landlordChosen = true;
    chosen.landlord = 2;
    struct Case {
        const char* name;
        DoudizhuGame::Action action;
        std::vector<Line> lines;
    };
    // Brief lines drop the name and the verb but keep the seat word and the clip flag.
    const std::vector<Case> cases = {
        {"pass", Did(2, "pass"), {{"上家不要。", true}}},
        {"pair", Played(1, "88", DoudizhuGame::PAIR, 5, 9), {{"下家，一对8。", true}}},
        {"one left",
         Played(1, "3", DoudizhuGame::SINGLE, 0, 1),
         {{"下家，一张3。", true}, {"下家剩一张。", true}}},
        {"two left",
         Played(2, "3", DoudizhuGame::SINGLE, 0, 2),
         {{"上家，一张3。", true}, {"上家剩两张。", true}}},
        {"bomb",
         Played(1, "4444", DoudizhuGame::BOMB, 1, 9),
         {{"下家，炸弹，四个4，2倍。", false}}},
        // The player's own actions, bids, doubles and the landlord stay whole.
        {"own play",
         Played(0, "55", DoudizhuGame::PAIR, 2, 1),
         {{"你打出一对5。", true}, {"你只剩一张牌。", true}}},
        {"bid and landlord",
         chosen,
         {{"上家小雨叫地主，3分。", true}, {"上家小雨是地主，底牌：7，9，圈。", false}}},
        {"double", Did(1, "double", 1), {{"下家小明加倍。", true}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ActionSentences::Of(game, c.action, ActionSentences::Wording::Brief), c.lines)
            << c.name;
    }
}

}  // namespace
}  // namespace SorrelDesktop
