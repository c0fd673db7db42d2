/*
 * Follows a round through its phases: the deal, bidding, doubling, play and the end, with the
 * texts, effects and voice cues that go with them. An action returns an empty string when it is
 * taken and a refusal text otherwise, and the tests compare snapshots from before and after to
 * show that a refusal changes nothing. Tests of the later phases use playing, which starts a game
 * and then overwrites its fields with chosen hands. The last test runs a silent game beside a
 * normal one from the same seed and expects the same course of play.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "doudizhu/rules/DoudizhuGame.h"
#include "support/CardText.h"

namespace SorrelDesktop {
namespace {

using Game = DoudizhuGame;
using Testing::Cards;

// Everything a refusal must leave as it was.
std::string snapshot(const Game& g) {
    // The state becomes one string, so a single comparison covers all the fields written here.
    // Names, voices, the action record and the random generator are not among them. A new field of
    // the round is covered only once it is added here.
    std::ostringstream out;
    for (const auto& hand : g.hands)
        out << Game::setKey(hand) << '|';
    out << Game::setKey(g.bottom) << '|' << Game::setKey(g.discarded) << '|'
        << Game::setKey(g.selected) << '|' << g.phase << g.turn << g.landlord << g.bidder
        << g.highBid << g.bidCount << g.passCount << g.winner << g.cursor << g.targetPlayer
        << g.lastPlayer << g.dealNumber << g.doubleCount << g.bombCount << g.rocketCount << g.spring
        << '|' << g.message << '|' << g.effect << '|';
    for (const auto& cue : g.voiceCues)
        out << cue << ',';
    for (int choice : g.doubleChoices)
        out << choice << ',';
    for (int plays : g.playCounts)
        out << plays << ',';
    // Only the cards of the target and the last play are written, not their type or span.
    out << (g.target ? Game::setKey(g.target->cards) : "none");
    out << (g.lastPlay ? Game::setKey(g.lastPlay->cards) : "none");
    return out.str();
}

int totalCards(const Game& g) {
    int total = Game::count(g.discarded);
    for (const auto& hand : g.hands)
        total += Game::count(hand);
    // The bottom field keeps its three cards after the landlord has taken them, so counting it
    // past the bidding would count them twice.
    if (g.phase == Game::BID)
        total += Game::count(g.bottom);
    return total;
}

// A round in play with chosen hands; the landlord has taken the bottom cards.
Game playing(int landlord, const char* hand0, const char* hand1, const char* hand2) {
    // Starting first draws the names and voices that the messages need. The bottom and the deal
    // number also stay from that deal, so the cards of such a game do not add up to a full deck.
    Game g(7);
    g.start();
    g.hands = {Cards(hand0), Cards(hand1), Cards(hand2)};
    g.phase = Game::PLAY;
    g.landlord = g.turn = landlord;
    // Three choices of 0 stand for a finished doubling phase in which nobody doubled, so the
    // multiplier starts at 1.
    g.doubleChoices = {0, 0, 0};
    g.doubleCount = 3;
    // Writing the hands directly does not move the cursor, so it is set here to the lowest rank
    // held.
    g.cursor = g.firstRank();
    return g;
}

TEST(RoundTest, NewTableWaitsForTheFirstDeal) {
    const Game g(123);
    EXPECT_EQ(g.phase, Game::IDLE);
    EXPECT_EQ(g.message, "本机人机对局：你与两位电脑。请选择开始对局。");
    EXPECT_EQ(g.effect, "");
    EXPECT_EQ(g.voices, (std::array<std::string, 3>{"male", "male", "female"}));
    EXPECT_EQ(g.players, (std::array<std::string, 3>{"你", "小明", "小雨"}));
    EXPECT_EQ(g.landlord, -1);
    EXPECT_EQ(g.status(), g.message);
    EXPECT_EQ(g.briefTurn(), "请开始对局。");
    EXPECT_EQ(g.playerInfo(1), "尚未开始对局。");
    // Seat 3 does not exist and gets an empty text.
    EXPECT_EQ(g.playerInfo(3), "");
    EXPECT_EQ(g.lastPlaySummary(), "本局还没有人出牌。");
}

TEST(RoundTest, DealsSeventeenEachAndNewCompanions) {
    // The last seed needs more than 32 bits.
    for (std::int64_t seed : {1LL, 2LL, 3LL, 0x1234567890LL}) {
        Game g(seed);
        g.start();
        EXPECT_EQ(Game::count(g.hands[0]), 17);
        EXPECT_EQ(Game::count(g.hands[1]), 17);
        EXPECT_EQ(Game::count(g.hands[2]), 17);
        EXPECT_EQ(Game::count(g.bottom), 3);
        for (int r = 0; r < 15; ++r) {
            // The three hands and the bottom together hold four cards of each rank up to the 2 and
            // one of each joker, 3 * 17 + 3 = 54 in all.
            EXPECT_EQ(g.hands[0][r] + g.hands[1][r] + g.hands[2][r] + g.bottom[r], r < 13 ? 4 : 1);
        }
        EXPECT_EQ(g.effect, "deal");
        EXPECT_EQ(g.message, "第1局已发牌。" + g.name(g.turn) + "叫分抢地主。");
        EXPECT_EQ(g.cursor, g.firstRank());
        EXPECT_EQ(g.players[0], "你");
        for (int seat = 1; seat <= 2; ++seat) {
            // The name has to come from the list that matches the voice of the seat. The names
            // shown before the first deal must be gone.
            const auto& names = g.voices[seat] == "male" ? Game::MaleNames : Game::FemaleNames;
            EXPECT_NE(std::find(names.begin(), names.end(), g.players[seat]), names.end());
            EXPECT_NE(g.players[seat], "小明");
            EXPECT_NE(g.players[seat], "小雨");
        }
        EXPECT_NE(g.players[1], g.players[2]);
    }
}

TEST(RoundTest, TheOtherTwoSeatsNeverShareAVoice) {
    int maleNext = 0;
    // Seat 1 gets either voice, so about 100 of the 200 seeds should make it male. The wide bounds
    // below only rule out a strong lean to one side.
    for (std::int64_t seed = 1; seed <= 200; ++seed) {
        Game g(seed);
        g.start();
        EXPECT_NE(g.voices[1], g.voices[2]) << seed;
        maleNext += g.voices[1] == "male" ? 1 : 0;
        // A new round draws afresh, and still apart.
        g.finishSession();
        g.start();
        EXPECT_NE(g.voices[1], g.voices[2]) << seed;
    }
    // Either seat may be the male one.
    EXPECT_GT(maleNext, 50);
    EXPECT_LT(maleNext, 150);
}

TEST(RoundTest, EachTakenActionIsRecordedForItsSentence) {
    Game g(5);
    g.start();
    const int first = g.turn;
    ASSERT_EQ(g.bid(first, 2), "");
    ASSERT_TRUE(g.action);
    EXPECT_EQ(g.action->player, first);
    EXPECT_EQ(g.action->kind, "bid");
    EXPECT_EQ(g.action->value, 2);
    EXPECT_FALSE(g.action->landlordChosen);
    // A refusal leaves the last record alone.
    EXPECT_NE(g.bid(first, 3), "");
    EXPECT_EQ(g.action->player, first);
    ASSERT_EQ(g.bid(g.turn, 3), "");
    // Only the bid that settles the landlord sets this flag; the 2 before it left the bidding
    // open.
    EXPECT_TRUE(g.action->landlordChosen);
    EXPECT_EQ(g.action->landlord, g.landlord);
    g.finishSession();
    EXPECT_FALSE(g.action);
}

TEST(RoundTest, SameSeedSameDeal) {
    Game a(99), b(99);
    a.start();
    b.start();
    EXPECT_EQ(snapshot(a), snapshot(b));
}

TEST(BiddingTest, ThreeRefusalsRedeal) {
    Game g(5);
    g.start();
    // A redeal stays within the same session, so the names are kept while the deal number rises to
    // 2.
    const auto names = g.players;
    g.bid(g.turn, 0);
    g.bid(g.turn, 0);
    const int last = g.turn;
    // Built before the third refusal, because that call deals again and may hand the turn to
    // another seat.
    const std::string announcement = g.name(last) + "：不叫地主。";
    ASSERT_EQ(g.bid(last, 0), "");
    EXPECT_EQ(g.phase, Game::BID);
    EXPECT_EQ(g.dealNumber, 2);
    EXPECT_EQ(g.bidCount, 0);
    EXPECT_EQ(g.effect, "deal");
    EXPECT_EQ(g.message, announcement + "本轮无人抢地主，重新发牌。" + g.name(g.turn) + "先叫分。");
    EXPECT_EQ(g.voiceCues, std::vector<std::string>{"voices/" + g.voices[last] + "/noorder"});
    EXPECT_EQ(g.players, names);
    EXPECT_EQ(totalCards(g), 54);
}

TEST(BiddingTest, BidOfThreeEndsTheBidding) {
    Game g(11);
    g.start();
    const int first = g.turn;
    ASSERT_EQ(g.bid(first, 3), "");
    EXPECT_EQ(g.phase, Game::DOUBLE);
    EXPECT_EQ(g.landlord, first);
    EXPECT_EQ(g.turn, first);
    // The 17 cards dealt plus the three from the bottom. The bottom field keeps them as well,
    // which is why the message can still name them.
    EXPECT_EQ(Game::count(g.hands[first]), 20);
    EXPECT_EQ(g.effect, "landlord");
    EXPECT_EQ(g.voiceCues, std::vector<std::string>{"voices/" + g.voices[first] + "/order"});
    EXPECT_EQ(g.message, g.name(first) + "：叫地主，3分。" + g.name(first) + "是地主。底牌：" +
                             Game::describeCards(g.bottom) + "。轮到" + Game::seat(first) +
                             "选择加倍。");
    EXPECT_EQ(g.cursor, g.firstRank());
}

TEST(BiddingTest, BidsMustRiseAndRefusalsChangeNothing) {
    Game g(12);
    g.start();
    const int first = g.turn;
    ASSERT_EQ(g.bid(first, 2), "");
    EXPECT_EQ(g.effect, "click");
    EXPECT_EQ(g.message, g.name(first) + "：叫地主，2分。" + g.name(g.turn) + "叫分抢地主。");
    // After a bid of 2 only a refusal, 0, or a 3 is left.
    EXPECT_EQ(g.bidOptions(), (std::vector<int>{0, 3}));
    EXPECT_EQ(g.choiceLabel(3), "叫地主，3分");

    const std::string before = snapshot(g);
    // The first four rows come from the seat in turn with a bid that is equal, lower, too high or
    // negative. The last two name a valid bid from the wrong seat; seat 7 gets the same answer as
    // a real seat out of turn.
    const struct {
        int player;
        int value;
        const char* refusal;
    } refusals[] = {
        {g.turn, 2, "请选择有效的叫分。"}, {g.turn, 1, "请选择有效的叫分。"},
        {g.turn, 4, "请选择有效的叫分。"}, {g.turn, -1, "请选择有效的叫分。"},
        {first, 3, "还没轮到你抢地主。"},  {7, 3, "还没轮到你抢地主。"},
    };
    for (const auto& r : refusals) {
        EXPECT_EQ(g.bid(r.player, r.value), r.refusal);
        EXPECT_EQ(snapshot(g), before);
    }
    // Actions of the other phases are refused even for the seat whose turn it is, since the phase
    // has to fit as well.
    EXPECT_EQ(g.chooseDouble(g.turn, 1), "还没轮到你选择加倍。");
    EXPECT_EQ(g.play(g.turn, g.hands[g.turn]), "还没轮到你出牌。");
    EXPECT_EQ(g.pass(g.turn), "还没轮到你出牌。");
    EXPECT_EQ(snapshot(g), before);
}

TEST(BiddingTest, EarlierBidderWinsWhenTheLastRefuses) {
    Game g(13);
    g.start();
    const int first = g.turn;
    g.bid(first, 1);
    g.bid(g.turn, 0);
    // The third answer closes the bidding once all seats have spoken, and the single bid of 1
    // wins.
    ASSERT_EQ(g.bid(g.turn, 0), "");
    EXPECT_EQ(g.landlord, first);
    EXPECT_EQ(g.highBid, 1);
    EXPECT_EQ(g.phase, Game::DOUBLE);
}

TEST(DoublingTest, LandlordChoosesFirstThenTheNextSeats) {
    Game g(14);
    g.start();
    const int landlord = g.turn;
    g.bid(landlord, 3);
    EXPECT_EQ(g.choiceOptions(), (std::vector<int>{0, 1}));
    EXPECT_EQ(g.choiceLabel(1), "加倍");
    EXPECT_EQ(g.choiceLabel(0), "不加倍");

    ASSERT_EQ(g.choose(landlord, 1), "");
    EXPECT_EQ(g.effect, "click");
    EXPECT_EQ(g.voiceCues, std::vector<std::string>{"voices/" + g.voices[landlord] + "/jiabei1"});
    // The order is the landlord, then the next two seats modulo 3; after the third choice the
    // landlord leads.
    const int second = (landlord + 1) % 3;
    EXPECT_EQ(g.message,
              g.name(landlord) + "加倍。本局2倍。轮到" + Game::seat(second) + "选择加倍。");

    const std::string before = snapshot(g);
    EXPECT_EQ(g.chooseDouble(landlord, 1), "还没轮到你选择加倍。");
    EXPECT_EQ(g.chooseDouble(second, 2), "请选择加倍或不加倍。");
    EXPECT_EQ(snapshot(g), before);

    ASSERT_EQ(g.chooseDouble(second, 0), "");
    ASSERT_EQ(g.chooseDouble((second + 1) % 3, 1), "");
    EXPECT_EQ(g.phase, Game::PLAY);
    EXPECT_EQ(g.turn, landlord);
    // The base of 1 plus one for each of the two seats that doubled.
    EXPECT_EQ(g.multiplier(), 3);
    EXPECT_EQ(g.message,
              g.name((second + 1) % 3) + "加倍。本局3倍。轮到" + Game::seat(landlord) + "出牌。");
}

TEST(DoublingTest, ASecondChoiceBySameSeatIsRefused) {
    Game g(15);
    g.start();
    g.bid(g.turn, 3);
    g.chooseDouble(g.turn, 0);
    // Without this the call would be refused for the wrong turn and never reach the check for a
    // repeated choice.
    g.turn = g.landlord;  // a seat that has chosen is asked again
    const std::string before = snapshot(g);
    EXPECT_EQ(g.chooseDouble(g.landlord, 1), "已经选择过加倍。");
    EXPECT_EQ(snapshot(g), before);
}

TEST(PlayTest, RefusesBadSetsWithoutChangingAnything) {
    Game g = playing(0, "334455", "6677", "89");
    // These moves bring the game to a point where seat 1 must beat a pair of 5s, with cards
    // discarded and a last play set.
    ASSERT_EQ(g.play(0, Cards("44")), "");
    g.pass(1);
    g.pass(2);
    ASSERT_EQ(g.play(0, Cards("55")), "");
    const std::string before1 = snapshot(g);
    Game::Cards tooMany{};
    tooMany[0] = 5;
    const std::vector<int> wrongLength(14, 0);
    // In order: nothing selected, a small joker that seat 1 does not hold, five cards of one rank,
    // 14 entries in place of 15, and a 6 with a 7, which are held but form no set. Five 3s are
    // called invalid and not missing from the hand, so the counts are checked before ownership.
    const struct {
        std::vector<int> cards;
        const char* refusal;
    } cases[] = {
        {std::vector<int>(15, 0), "请先拿起要出的牌，或选择不出。"},
        {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0}, "手里没有这些牌。"},
        {std::vector<int>(tooMany.begin(), tooMany.end()), "选牌无效。"},
        {wrongLength, "选牌无效。"},
        {{0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "这些牌不能组成有效牌型，或压不过上一手。"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(g.play(1, c.cards), c.refusal);
        EXPECT_EQ(snapshot(g), before1);
    }
    // An 8 with a 9 is no set either, yet the answer is about the turn, which is therefore checked
    // first.
    EXPECT_EQ(g.play(2, Cards("89")), "还没轮到你出牌。");
    EXPECT_EQ(snapshot(g), before1);
}

TEST(PlayTest, LowerPairCannotBeatAPair) {
    // The spare 3 keeps seat 0 from emptying its hand, which would end the round before seat 1 can
    // answer.
    Game g = playing(0, "55+3", "44+66", "7");
    ASSERT_EQ(g.play(0, Cards("55")), "");
    const std::string before = snapshot(g);
    EXPECT_EQ(g.play(1, Cards("44")), "这些牌不能组成有效牌型，或压不过上一手。");
    EXPECT_EQ(snapshot(g), before);
    EXPECT_EQ(g.play(1, Cards("66")), "");
}

TEST(PlayTest, PlayAnnouncesTheMoveAndTheNextTurn) {
    Game g = playing(0, "34567+99+K", "6677889", "JQ");
    // A selection left over from before must be cleared by the play, whichever cards it held.
    g.selected = Cards("34");
    ASSERT_EQ(g.play(0, Cards("34567")), "");
    EXPECT_EQ(g.effect, "play");
    EXPECT_EQ(g.message, "你出顺子，3，4，5，6，7。轮到" + g.name(1) +
                             "出牌。要压过你的顺子，3，4，5，6，7。");
    EXPECT_EQ(g.selected, Game::Cards{});
    EXPECT_EQ(g.discarded, Cards("34567"));
    EXPECT_EQ(g.playCounts, (std::array<int, 3>{1, 0, 0}));
    EXPECT_EQ(g.cursor, 6);  // the 3 is gone: the cursor moves to the 9s
    EXPECT_EQ(g.lastPlaySummary(), "你打出顺子，3，4，5，6，7。");
    EXPECT_EQ(g.voiceCues.back(), "voices/" + g.voices[0] + "/shunzi");
}

TEST(PlayTest, TwoPassesGiveTheLeadBack) {
    Game g = playing(0, "55+3", "4", "6");
    ASSERT_EQ(g.play(0, Cards("55")), "");
    ASSERT_EQ(g.pass(1), "");
    EXPECT_EQ(g.effect, "put");
    ASSERT_EQ(g.voiceCues.size(), 1u);
    EXPECT_TRUE(g.voiceCues[0].starts_with("voices/" + g.voices[1] + "/buyao"));
    EXPECT_EQ(g.message, g.name(1) + "不出。轮到" + g.name(2) + "出牌。要压过你的一对5。");
    ASSERT_EQ(g.pass(2), "");
    EXPECT_EQ(g.message, g.name(2) + "不出。轮到你出牌。可以自由出牌。");
    // The second pass in a row removes the target, so seat 0 may lead with what it likes. The last
    // play and its player stay, because they record what was played and not what has to be beaten.
    EXPECT_FALSE(g.target.has_value());
    EXPECT_EQ(g.targetPlayer, -1);
    EXPECT_EQ(g.passCount, 0);
    ASSERT_TRUE(g.lastPlay.has_value());
    EXPECT_EQ(g.lastPlayer, 0);

    const std::string before = snapshot(g);
    EXPECT_EQ(g.pass(0), "本轮由你领出，不能不出。");
    EXPECT_EQ(snapshot(g), before);
}

TEST(PlayTest, WarnsWhenTwoCardsRemain) {
    Game g = playing(1, "3", "88991010+JQ", "5");
    // Eight of ten cards go out, which leaves two and triggers the warning. It stands between the
    // move and the next turn in the message and is the last voice cue.
    ASSERT_EQ(g.play(1, Cards("88991010")), "");
    EXPECT_EQ(g.effect, "pair_run");
    const std::string move = "连对，对8，对9，对10";
    EXPECT_EQ(g.message, g.name(1) + "出" + move + "。" + g.name(1) + "只剩2张牌。轮到" +
                             g.name(2) + "出牌。要压过" + g.name(1) + "的" + move + "。");
    EXPECT_EQ(g.voiceCues.back(), "voices/" + g.voices[1] + "/baojing2");
}

TEST(PlayTest, EffectFollowsTheTypePlayed) {
    const struct {
        const char* cards;
        const char* effect;
    } cases[] = {
        {"3333", "bomb"},       {"xX", "bomb"},    {"333444", "plane"}, {"333444+56", "plane"},
        {"334455", "pair_run"}, {"34567", "play"}, {"333+4", "play"},
    };
    for (const auto& c : cases) {
        Game g = playing(0, "3333444455556666", "7", "8");
        // Replaces the hand given to playing, so that it holds just the cards of this case and the
        // K.
        g.hands[0] = Cards(c.cards);
        g.hands[0][10] += 1;  // a K stays so the round goes on
        ASSERT_EQ(g.play(0, Cards(c.cards)), "") << c.cards;
        EXPECT_EQ(g.effect, c.effect) << c.cards;
    }
}

TEST(EndTest, LandlordSpringAndMultiplier) {
    Game g = playing(0, "3333+A", "4", "5");
    ASSERT_EQ(g.play(0, Cards("3333")), "");
    EXPECT_EQ(g.pass(1), "");
    EXPECT_EQ(g.pass(2), "");
    ASSERT_EQ(g.play(0, Cards("A")), "");
    EXPECT_EQ(g.phase, Game::END);
    EXPECT_EQ(g.winner, 0);
    EXPECT_TRUE(g.spring);
    // Under the first rules the parts are added: 1 + 1 for the bomb + 1 for the spring = 3.
    EXPECT_EQ(g.multiplier(), 3);  // one bomb and the spring
    EXPECT_EQ(g.effect, "win");
    EXPECT_EQ(g.message, "你出一张尖。春天。地主获胜。你赢了！本局3倍。选择再来一局重新发牌。");
    EXPECT_EQ(g.cursor, 0);
    EXPECT_EQ(g.briefTurn(), "本局已结束。");

    // The multiplier is worked out from the counts at each call. Version 2 multiplies instead, so
    // the same round gives 2 * 2 = 4.
    g.rulesVersion = 2;
    EXPECT_EQ(g.multiplier(), 4);
}

TEST(EndTest, FarmersAnswerSpringAgainstALandlordWhoPlayedOnce) {
    Game g = playing(1, "A", "3+6", "44");
    g.turn = 1;
    ASSERT_EQ(g.play(1, Cards("3")), "");
    ASSERT_EQ(g.play(2, Cards("4")), "");
    ASSERT_EQ(g.play(0, Cards("A")), "");
    EXPECT_TRUE(g.spring);
    EXPECT_EQ(g.effect, "win");
    // The message opens with the play itself, so only the part from the spring on is compared. If
    // the word were absent, substr would throw and the test would fail.
    EXPECT_EQ(g.message.substr(g.message.find("反春天")),
              "反春天。农民获胜。你赢了！本局2倍。选择再来一局重新发牌。");
}

TEST(EndTest, SeatZeroLosesWithTheOtherSide) {
    Game g = playing(2, "5", "7", "3");
    g.turn = 2;
    ASSERT_EQ(g.play(2, Cards("3")), "");
    // Win and lose are told from the view of seat 0, here a farmer facing a landlord who has won.
    EXPECT_EQ(g.effect, "lose");
    EXPECT_TRUE(g.spring);  // neither farmer played
    EXPECT_NE(g.message.find("地主获胜。你输了！本局2倍。"), std::string::npos);
}

TEST(MultiplierTest, FollowsEachRulesVersion) {
    Game g = playing(0, "3", "4", "5");
    g.rocketCount = 1;
    g.bombCount = 1;
    g.doubleChoices = {1, 1, 0};
    // 1 + 2 for the rocket + 1 for the bomb + 2 for the two doubles = 6. This version gives the
    // same value for a single farmer and the landlord.
    EXPECT_EQ(g.multiplier(), 6);
    EXPECT_EQ(g.pairMultiplier(1), 6);

    g.rulesVersion = 2;
    g.doubleChoices = {0, 0, 0};
    g.rocketCount = 0;
    g.bombCount = 7;
    // Seven bombs would make 2 to the 7th, 128, but the result is capped at 64.
    EXPECT_EQ(g.multiplier(), 64);

    g.bombCount = 4;
    g.doubleChoices = {1, 1, 0};
    // In version 2 the shared value leaves the doubles out: four bombs make 16. A farmer's own
    // value adds those of the landlord and that farmer, so seat 1 has 16 * 2 * 2 = 64 and seat 2,
    // who did not double, 16 * 2 = 32.
    EXPECT_EQ(g.multiplier(), 16);
    EXPECT_EQ(g.pairMultiplier(1), 64);
    EXPECT_EQ(g.pairMultiplier(2), 32);
    g.bombCount = 6;
    // The cap holds here too: 64 * 2 * 2 stays at 64.
    EXPECT_EQ(g.pairMultiplier(1), 64);

    g.landlord = -1;
    EXPECT_EQ(g.pairMultiplier(1), 64);
}

TEST(TextTest, ScoreStatusAndSeatInfo) {
    Game g = playing(1, "33+4", "55566", "7");
    g.highBid = 2;
    EXPECT_EQ(g.playerInfo(0), "你，农民，3张牌。");
    EXPECT_EQ(g.playerInfo(1), g.players[1] + "，地主，5张牌。");
    EXPECT_EQ(g.status(), g.name(1) + "是地主。本局1倍。你剩3张，" + g.name(1) + "剩5张，" +
                              g.name(2) + "剩1张。轮到" + g.name(1) + "出牌。可以自由出牌。");

    g.rulesVersion = 2;
    g.baseScore = 500;
    // Seat 0 doubled and the landlord, seat 1, did not. The doubling shows only between these two,
    // while the shared multiplier and seat 2 stay at 1.
    g.doubleChoices = {1, 0, 0};
    EXPECT_EQ(g.scoreSummary(),
              "底分500金币，叫分2，公共倍率1倍。你与地主2倍。" + g.name(2) + "与地主1倍。");

    // Seat 1 has an empty hand and reports the 12 given here. Seat 0 reports its three real cards
    // and not the 0.
    g.networkCounts = std::array<int, 3>{0, 12, 9};
    g.hands[1] = {};
    EXPECT_EQ(g.handCount(1), 12);
    EXPECT_EQ(g.handCount(0), 3);

    g.phase = Game::PREVIEW;
    g.previewRemainingSeconds = 9;
    EXPECT_EQ(g.status(), "看牌时间剩余9秒，结束后开始叫地主。你有3张牌，左右浏览手牌。");
    g.previewRemainingSeconds = 0;
    EXPECT_EQ(g.briefTurn(), "看牌时间结束，正在同步叫地主。");
}

TEST(TextTest, BiddingStatusNamesTheBidderAndTheHighBid) {
    Game g(21);
    g.start();
    g.bid(g.turn, 1);
    EXPECT_EQ(g.status(), "尚未确定地主。本局1倍。你剩17张，" + g.name(1) + "剩17张，" + g.name(2) +
                              "剩17张。" + g.name(g.turn) + "叫地主，当前最高1分。");
    EXPECT_EQ(g.playerInfo(2), g.players[2] + "，身份未定，17张牌。");
}

TEST(SessionTest, FinishClearsTheRoundAndKeepsTheCompanions) {
    Game g = playing(0, "33", "4", "5");
    g.rulesVersion = 2;
    g.networkCounts = std::array<int, 3>{1, 1, 1};
    // Sets a last play, so that the checks below show it being cleared.
    g.play(0, Cards("3"));
    const auto names = g.players;
    g.finishSession();
    EXPECT_EQ(g.phase, Game::IDLE);
    EXPECT_EQ(g.message, "本局已结束。");
    EXPECT_EQ(g.effect, "");
    EXPECT_TRUE(g.voiceCues.empty());
    EXPECT_FALSE(g.networkCounts.has_value());
    EXPECT_FALSE(g.lastPlay.has_value());
    EXPECT_EQ(g.dealNumber, 0);
    EXPECT_EQ(g.landlord, -1);
    EXPECT_EQ(g.hands[0], Game::Cards{});
    EXPECT_EQ(g.players, names);
    EXPECT_EQ(g.rulesVersion, 2);

    g.start();  // from IDLE: new companions
    EXPECT_EQ(g.dealNumber, 1);
    EXPECT_NE(g.players[1], names[1]);
    EXPECT_NE(g.players[2], names[2]);
}

// The computer's choice for whichever seat is to act, the player's too.
void computerMove(Game& g) {
    // The phase decides which choice is asked for, and an empty set of cards from the strategy
    // means a pass. The result is not returned, so callers compare the state instead.
    const int seat = g.turn;
    if (g.phase == Game::BID) {
        g.bid(seat, g.aiBid(seat));
    } else if (g.phase == Game::DOUBLE) {
        g.chooseDouble(seat, g.aiDouble(seat));
    } else if (const Game::Cards cards = g.chooseAiCards(seat); Game::count(cards) > 0) {
        g.play(seat, cards);
    } else {
        g.pass(seat);
    }
}

// Everything but what is told.
std::string untold(Game g) {
    // The game was passed by value, so only this copy loses its texts.
    g.message.clear();
    g.voiceCues.clear();
    return snapshot(g);
}

TEST(RoundTest, ASilentGameTakesTheSameMovesAndDealsButTellsNothing) {
    for (const int seed : {1, 2, 3, 7, 11}) {
        SCOPED_TRACE(seed);
        Game told(seed);
        Game silent(seed);
        // Set before the start, because the deal already writes a message.
        silent.silent = true;
        told.start();
        silent.start();
        // Later deals come from the same draws only if no draw was skipped.
        for (int deal = 0; deal < 3; ++deal) {
            ASSERT_EQ(untold(told), untold(silent));
            while (told.phase != Game::END) {
                computerMove(told);
                computerMove(silent);
                ASSERT_EQ(untold(told), untold(silent));
                EXPECT_FALSE(told.message.empty());
                EXPECT_FALSE(told.voiceCues.empty());
                EXPECT_TRUE(silent.message.empty());
                EXPECT_TRUE(silent.voiceCues.empty());
            }
            // Started from the end of a round without finishing the session, so the next deal
            // continues with the same generator.
            told.start();
            silent.start();
        }
    }
}

}  // namespace
}  // namespace SorrelDesktop
