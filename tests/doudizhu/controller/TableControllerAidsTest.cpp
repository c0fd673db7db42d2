/*
 * Drives the table controller through key words, ticks of a simulated clock and scripted service
 * answers, and checks the play aids: card count, hint, automatic pass, auto-play, the record of
 * plays and the online turn warning. Local tests deal a round, overwrite the game's fields to
 * reach an exact position, then send words with Do and move time with Wait or TickAt. Online tests
 * sit at table 3 and feed replies through Seated and Poll. Results are read from what the fixture
 * recorded: sentences spoken, notes, sound effects, messages sent, and the seat views handed to
 * the computer's choice.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "OnlineFixture.h"
#include "doudizhu/controller/PlayHistory.h"
#include "support/CardText.h"

namespace SorrelDesktop {
namespace {

using Move = DoudizhuGame::Move;
using Testing::Acted;
using Testing::Cards;
using Testing::Combination;
using ::testing::Contains;
using ::testing::ElementsAre;
using Testing::Event;
using Testing::OnlineState;
using Testing::OnlineText;
using Testing::RoundReply;
using Testing::SeedWhere;

// The third argument is a rank counted from 3 as 0, so a 2 is rank 12; the last is the length in
// consecutive ranks, 1 for a plain pair. The two constants are the ends of the scale: nearly any
// pair beats the threes, and no pair beats the twos.
const Move PairOfThrees(Cards("33"), DoudizhuGame::PAIR, 0, 1);
const Move PairOfTwos(Cards("22"), DoudizhuGame::PAIR, 12, 1);

// Counts exact matches of the whole sentence, so a longer utterance that merely contains it is not
// counted.
std::size_t Times(const std::vector<std::string>& said, const std::string& sentence) {
    return static_cast<std::size_t>(std::count(said.begin(), said.end(), sentence));
}

class AidsTest : public Testing::OnlineTest {
  protected:
    // A local round in which the player is to play `hand`, as a farmer
    // against the landlord in seat 2, over `target` (none: a free lead).
    // The computer's choice for the player is `choice`.
    void PlayerToPlay(std::string_view hand, const std::optional<Move>& target = std::nullopt) {
        // The seed search gives a deal in which seat 0 starts, and the fields are then overwritten
        // in place. Only seat 0's hand is replaced; the other hands, the bottom and the discards
        // stay as dealt.
        Deal(SeedWhere([](DoudizhuGame& g) { return g.turn == 0; }));
        game->phase = DoudizhuGame::PLAY;
        game->turn = 0;
        game->landlord = 2;
        game->hands[0] = Cards(hand);
        game->target = game->lastPlay = target;
        // Target and last play are set together and credited to the landlord in seat 2. With no
        // target both seats become -1, which together with the empty target makes a free lead.
        game->targetPlayer = game->lastPlayer = target ? 2 : -1;
        game->cursor = game->firstRank();
        // The lambda reads `choice` when it is called, not here, so a test may set `choice` after
        // this helper. It also records the view, which lets a test check what the strategy was
        // shown, or that it was not asked at all.
        table->ComputerChoice = [this](const SeatView& view) {
            views.push_back(view);
            return Cards(choice);
        };
        // Whatever dealing said or sounded is dropped, so assertions see only what the test itself
        // causes. `views` is not cleared here.
        spoken.clear();
        notes.clear();
        effects.clear();
    }

    // The table's clock moves on in small steps until `seconds` have passed.
    void Wait(double seconds) {
        // The 1e-9 allows for rounding in the repeated additions of 0.05; without it the last step
        // could be lost and a wait of 0.1 might stop at 0.05. The loop relies on TickAt advancing
        // `now`, and a duration that is not a multiple of 0.05 stops short of its end.
        const double until = now + seconds;
        while (now + 0.05 <= until + 1e-9) {
            TickAt(now + 0.05);
        }
    }

    std::string choice;
    std::vector<SeatView> views;
};

// --- Count, played and hint where they have nothing to do -----------------

TEST_F(AidsTest, OutsideThePlayTheAidsSayWhatTheyCanDoAndChangeNothing) {
    // `setUp` runs inside the loop, so each case builds its own state just before `word` is sent;
    // `answer` is the complete sentence expected last.
    struct Case {
        const char* name;
        std::function<void()> setUp;
        std::string word;
        std::string answer;
    };
    const std::string lateAnswer = "本局已结束。回车再来一局。";
    const std::vector<Case> cases = {
        {"before the first deal", [this] { Open(3), Do("resume"); }, "count",
         "尚未开始对局。回车开始对局。"},
        {"before the first deal", [this] { Open(3), Do("resume"); }, "hint",
         "尚未开始对局。回车开始对局。"},
        {"bidding", [this] { Deal(3); }, "hint", "叫分阶段没有提示。"},
        {"bidding", [this] { Deal(3); }, "played", "叫分阶段还没有人出牌。"},
        {"doubling", [this] { Deal(3), game->phase = DoudizhuGame::DOUBLE; }, "hint",
         "加倍阶段没有提示。"},
        {"the look at the cards", [this] { Deal(3), game->phase = DoudizhuGame::PREVIEW; }, "hint",
         "看牌阶段没有提示。"},
        {"the look at the cards", [this] { Deal(3), game->phase = DoudizhuGame::PREVIEW; },
         "played", "看牌阶段还没有人出牌。"},
        {"after the round", [this] { Deal(3), game->phase = DoudizhuGame::END; }, "hint",
         lateAnswer},
        {"after the round", [this] { Deal(3), game->phase = DoudizhuGame::END; }, "autoplay",
         lateAnswer},
        {"help", [this] { Deal(3), Do("help"); }, "count",
         "请先退出说明。选中退出后，回车返回牌桌。"},
        {"help", [this] { Deal(3), Do("help"); }, "hint",
         "请先退出说明。选中退出后，回车返回牌桌。"},
        {"the lobby", [this] { OpenLobby(); }, "count", "牌局开始后才能记牌。"},
        {"the lobby", [this] { OpenLobby(); }, "played", "牌局开始后才能查看出牌记录。"},
        {"the lobby", [this] { OpenLobby(); }, "hint", "牌局开始后才有提示。"},
        {"the lobby", [this] { OpenLobby(); }, "autoplay", "牌局开始后才能托管。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ": " + c.word);
        c.setUp();
        // Reaching the lobby may itself send messages, so the log is emptied and the phase, turn
        // and hand are copied only after the setup. The checks below then measure the word alone.
        sent.clear();
        const int phase = game->phase;
        const int turn = game->turn;
        const DoudizhuGame::Cards hand = game->hands[0];
        Do(c.word);
        EXPECT_EQ(Last(), c.answer);
        EXPECT_EQ(game->phase, phase);
        EXPECT_EQ(game->turn, turn);
        EXPECT_EQ(game->hands[0], hand);
        EXPECT_EQ(DoudizhuGame::count(game->selected), 0);
        EXPECT_TRUE(sent.empty());
        EXPECT_FALSE(table->AutoPlay);
    }
}

TEST_F(AidsTest, CountTellsTheCardsOutWhileBiddingAndAfterPlays) {
    Deal(3);
    // Each rank is reckoned as four less the cards in the player's own hand: two 3s held leave
    // two, no ace held leaves four. Both jokers are in this hand, so the sentence does not mention
    // them.
    game->hands[0] = Cards("33455678 89JQQK2xX");
    Do("count");
    EXPECT_EQ(Last(),
              "还有：2三张，尖四张，K三张，圈两张，勾三张，10四张，9三张，8两张，7三张，6三张，"
              "5两张，4三张，3两张。");
    // Cards played count as seen too. The 3s moved from hand to discards, so two remain out as
    // before; the 10s drop from four to two, and the K from three to one, as one is held and two
    // are played.
    game->phase = DoudizhuGame::PLAY;
    game->hands[0] = Cards("455678 89JQQK2xX");
    game->discarded = Cards("33 1010 KK");
    Do("count");
    EXPECT_EQ(Last(),
              "还有：2三张，尖四张，K一张，圈两张，勾三张，10两张，9三张，8两张，7三张，6三张，"
              "5两张，4三张，3两张。");
}

// --- Hint -----------------------------------------------------------------

TEST_F(AidsTest, HintLiftsTheComputersChoiceThenTheOtherBeatingPlaysAndWrapsRound) {
    // The pairs in this hand that beat 33 are 44 and 55. The strategy's 55 comes first, then the
    // remaining 44, and the third hint starts over at 55 instead of naming it twice in one cycle.
    PlayerToPlay("34455 9", PairOfThrees);
    choice = "55";
    Do("home");
    Do("up");  // a 3 lifted by hand is replaced
    Do("hint");
    EXPECT_EQ(Last(), "提示：一对5。");
    EXPECT_EQ(game->selected, Cards("55"));
    EXPECT_THAT(effects, Contains("select"));
    Do("hint");
    EXPECT_EQ(Last(), "提示：一对4。");
    EXPECT_EQ(game->selected, Cards("44"));
    Do("hint");
    EXPECT_EQ(Last(), "提示：一对5。");

    // The choice saw the player's hand, the pair to beat and who played it, and
    // the bottom the landlord showed.
    ASSERT_FALSE(views.empty());
    EXPECT_EQ(views.back().hand, Cards("34455 9"));
    EXPECT_EQ(views.back().targetPlayer, 2);
    EXPECT_EQ(views.back().landlord, 2);
    EXPECT_EQ(views.back().bottom, game->bottom);

    // The lifted cards are an ordinary selection, so confirm plays the hint with no further step.
    Do("confirm");
    ASSERT_TRUE(game->lastPlay);
    EXPECT_EQ(game->lastPlayer, 0);
    EXPECT_EQ(game->lastPlay->cards, Cards("55"));
    EXPECT_THAT(notes, Contains("你打出一对5。"));
}

// On a free lead 3344 has four plays: the chosen 44 first, then 3, 33 and 4 in rising order, with
// 44 left out of its usual place. The fifth hint shows the wrap back to the start.
TEST_F(AidsTest, HintOnAFreeLeadGoesThroughEveryPlay) {
    PlayerToPlay("3344");
    choice = "44";
    std::vector<std::string> hints;
    for (int i = 0; i < 5; ++i) {
        Do("hint");
        hints.push_back(Last());
    }
    EXPECT_THAT(hints, ElementsAre("提示：一对4。", "提示：一张3。", "提示：一对3。",
                                   "提示：一张4。", "提示：一对4。"));
}

// At 高手 the first suggestion is the search player's, which comes later:
// the hint is given when it is in, from then on without asking again.
TEST_F(AidsTest, AtTheExpertLevelTheHintWaitsForTheSearchPlayersChoice) {
    PlayerToPlay("34455 9", PairOfThrees);
    // The quick strategy would say 44, while the search answer given below is 55. The two differ
    // so that the first hint shows which source it came from.
    choice = "44";
    std::vector<std::pair<SeatView, int>> asked;
    table->Level = ComputerLevel::Expert;
    table->AskSearchChoice = [&](const SeatView& view, int ticket) {
        asked.emplace_back(view, ticket);
    };
    Do("hint");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].first.hand, Cards("34455 9"));
    EXPECT_EQ(asked[0].first.targetPlayer, 2);
    EXPECT_TRUE(spoken.empty());
    Do("hint");  // asked again while it thinks: still one question
    EXPECT_EQ(asked.size(), 1u);

    // An answer counts only with the ticket of the open question. The wrong ticket is dropped
    // without closing that question, so the right one is still accepted afterwards.
    table->SearchChoice(asked[0].second + 1, Cards("44"), now);  // not this question's answer
    EXPECT_TRUE(spoken.empty());
    table->SearchChoice(asked[0].second, Cards("55"), now);
    EXPECT_EQ(Last(), "提示：一对5。");
    EXPECT_EQ(game->selected, Cards("55"));
    Do("hint");
    EXPECT_EQ(Last(), "提示：一对4。");
    Do("hint");
    EXPECT_EQ(Last(), "提示：一对5。");
    EXPECT_EQ(asked.size(), 1u);
    // No recorded view means the quick strategy was not consulted while the search was thinking.
    EXPECT_TRUE(views.empty());

    // At 普通, and online, the strategy's choice comes at once.
    for (const bool online : {false, true}) {
        // Each pass starts a fresh position. Online, the level stays at Expert to show that being
        // online alone is enough to take the quick strategy; the count of questions stays at the
        // one asked above.
        PlayerToPlay("34455 9", PairOfThrees);
        table->Level = online ? ComputerLevel::Expert : ComputerLevel::Normal;
        table->Online = online;
        Do("hint");
        EXPECT_EQ(Last(), "提示：一对4。");
        EXPECT_EQ(asked.size(), 1u);
    }
}

// An answer that comes after the turn has moved on is not said.
TEST_F(AidsTest, ALateSearchAnswerForAnEarlierTurnIsNotSaid) {
    PlayerToPlay("34455 9", PairOfThrees);
    int ticket = 0;
    table->Level = ComputerLevel::Expert;
    table->AskSearchChoice = [&](const SeatView&, int asked) { ticket = asked; };
    Do("hint");
    // The pass ends the turn while the question is still open. The answer below carries the
    // correct ticket, so it is the changed turn that must silence it. Other seats may speak
    // meanwhile, hence the check for this one sentence rather than for silence.
    Do("pass");
    spoken.clear();
    table->SearchChoice(ticket, Cards("55"), now);
    EXPECT_EQ(std::count(spoken.begin(), spoken.end(), "提示：一对5。"), 0);
}

TEST_F(AidsTest, HintWithNothingThatBeatsTheTableLiftsNothing) {
    PlayerToPlay("345", PairOfTwos);
    Do("hint");
    EXPECT_EQ(Last(), "要不起。");
    EXPECT_EQ(DoudizhuGame::count(game->selected), 0);
    EXPECT_EQ(game->turn, 0);

    // Out of turn the player gets a different sentence from the one for having nothing to play.
    game->turn = 1;
    Do("hint");
    EXPECT_EQ(Last(), "轮到你出牌时才有提示。");
}

// --- Passing when nothing beats the table ---------------------------------

TEST_F(AidsTest, WithTheSettingOnTheTablePassesASecondAfterSayingSo) {
    PlayerToPlay("345", PairOfTwos);
    Wait(2);
    EXPECT_EQ(Times(spoken, "要不起。"), 0u);  // off by default
    EXPECT_EQ(game->turn, 0);

    table->AutoPass = true;
    // A tick with no time passed is enough for the sentence, and the one-second delay runs from
    // there: 0.9 seconds later the turn is still the player's, and at 1.0 it has gone to seat 1.
    TickAt(now);
    EXPECT_EQ(Last(), "要不起。");
    const int stops = speechStops;
    Wait(0.9);
    EXPECT_EQ(game->turn, 0);
    Wait(0.1);
    EXPECT_EQ(game->turn, 1);
    EXPECT_THAT(notes, Contains("你不要。"));
    // What the table does for the player cuts nothing short.
    EXPECT_EQ(speechStops, stops);
    EXPECT_EQ(Times(spoken, "要不起。"), 1u);
}

TEST_F(AidsTest, ThePlayerActingFirstKeepsTheTurn) {
    PlayerToPlay("345", PairOfTwos);
    table->AutoPass = true;
    TickAt(now);
    ASSERT_EQ(Last(), "要不起。");
    // Moving the cursor is enough to call off the pending pass. It stays off for this turn: two
    // more seconds neither pass nor repeat the sentence.
    Do("left");
    Wait(2);
    EXPECT_EQ(game->turn, 0);
    EXPECT_EQ(Times(spoken, "要不起。"), 1u);
}

TEST_F(AidsTest, ATableThatCanBeBeatenIsLeftToThePlayer) {
    // The KK beats the 33 on the table, so the automatic pass must not start even though the
    // setting is on.
    PlayerToPlay("345 KK", PairOfThrees);
    table->AutoPass = true;
    Wait(2);
    EXPECT_EQ(game->turn, 0);
    EXPECT_EQ(Times(spoken, "要不起。"), 0u);
}

TEST_F(AidsTest, TheSettingIsStoredAndAFailedSaveIsSaid) {
    Deal(3);
    std::vector<bool> stored;
    table->SaveAutoPass = [&stored](bool on) { stored.push_back(on); };
    Do("autopass");
    EXPECT_EQ(Last(), "要不起自动过已开启");
    Do("autopass");
    EXPECT_EQ(Last(), "要不起自动过已关闭");
    EXPECT_THAT(stored, ElementsAre(true, false));

    // The third toggle turns the setting on again. A save that throws is reported in speech
    // instead of escaping, and the setting stays on for the running table although it was not
    // stored.
    table->SaveAutoPass = [](bool) { throw std::runtime_error("disk full"); };
    Do("autopass");
    EXPECT_EQ(Last(), "要不起自动过设置保存失败，请重新设置。");
    EXPECT_TRUE(table->AutoPass);
}

// --- Auto-play ------------------------------------------------------------

TEST_F(AidsTest, AutoPlayPlaysARoundToTheResultAsTheComputerSeatsWould) {
    Deal(SeedWhere([](DoudizhuGame& g) { return g.turn == 0; }));
    Do("autoplay");
    EXPECT_EQ(Last(), "已托管。");
    std::optional<int> bid;
    std::optional<int> doubled;
    // The cap bounds the test at 400 seconds of table time in steps of 0.1, so a round that stalls
    // fails the assertion below rather than looping forever.
    for (int step = 0; step < 4000 && game->phase != DoudizhuGame::END; ++step) {
        // The table acts on some later tick after a pause, so the expected bid is worked out again
        // before every tick while the player is to bid. The value left over belongs to the state
        // in which the table acted. The doubling below works the same way.
        if (game->turn == 0 && game->phase == DoudizhuGame::BID) {
            bid = game->aiBid(0);
        }
        if (game->turn == 0 && game->phase == DoudizhuGame::DOUBLE) {
            doubled = game->aiDouble(0);
        }
        TickAt(now + 0.1);
    }
    ASSERT_EQ(game->phase, DoudizhuGame::END);
    TickAt(now + 0.1);

    ASSERT_TRUE(bid);
    EXPECT_THAT(notes, Contains("你" + DoudizhuGame::bidLabel(*bid) + "。"));
    ASSERT_TRUE(doubled);
    EXPECT_THAT(notes, Contains(*doubled != 0 ? "你加倍。" : "你不加倍。"));
    // The invalid sound would mean that a move made for the player had been refused.
    EXPECT_THAT(effects, ::testing::Not(Contains("invalid")));
    // True when the player's side won. With landlord 2 and winner 1 both comparisons are false, so
    // they are equal and the player, a farmer, has won along with seat 1.
    const bool won = (game->winner == game->landlord) == (game->landlord == 0);
    ASSERT_GE(spoken.size(), 2u);
    // The result is spoken before the notice that auto-play has ended, so it is the last sentence
    // but one.
    EXPECT_EQ(spoken[spoken.size() - 2],
              std::string(won ? "你赢了。" : "你输了。") + "回车再来一局。");
    EXPECT_EQ(Last(), "已取消托管。");
    EXPECT_FALSE(table->AutoPlay);
}

TEST_F(AidsTest, AutoPlayWaitsAMomentAndNeverPlaysWhatTheHandCannot) {
    struct Case {
        const char* name;
        std::optional<Move> target;
        std::string choice;
        std::string played;  // "" for a pass
    };
    // The table checks the strategy's choice before playing it. On a free lead, KK is not in 3344
    // and the single 3 is led instead; against a pair, a lone 3 does not beat the table and
    // becomes a pass.
    const std::vector<Case> cases = {
        {"the computer's lead", std::nullopt, "44", "44"},
        {"a choice the hand cannot make: the first lead", std::nullopt, "KK", "3"},
        {"a choice that does not beat the table: a pass", PairOfThrees, "3", ""},
        {"the computer's answer", PairOfThrees, "44", "44"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerToPlay("3344", c.target);
        choice = c.choice;
        Do("autoplay");
        TickAt(now);
        // The pause lies between 0.9 and 1.1 seconds: the turn must still be the player's after
        // the first wait and gone after the second.
        Wait(0.9);
        ASSERT_EQ(game->turn, 0);
        Wait(0.2);
        ASSERT_EQ(game->turn, 1);
        if (c.played.empty()) {
            EXPECT_THAT(notes, Contains("你不要。"));
        } else {
            ASSERT_TRUE(game->lastPlay);
            EXPECT_EQ(game->lastPlayer, 0);
            EXPECT_EQ(game->lastPlay->cards, Cards(c.played));
        }
    }
}

TEST_F(AidsTest, AWordThatActsOnTheRoundEndsAutoPlayFirstAndInformationDoesNot) {
    PlayerToPlay("3344");
    // With no strategy and the turn at seat 1, a change in the flag can only come from the words
    // sent below.
    table->ComputerChoice = nullptr;
    game->turn = 1;  // nobody acts for the player meanwhile
    Do("autoplay");
    for (const std::string word : {"count", "played", "status", "turn", "lastplay", "player1"}) {
        Do(word);
        EXPECT_TRUE(table->AutoPlay) << word;
    }
    spoken.clear();
    Do("right");
    EXPECT_FALSE(table->AutoPlay);
    // The acting word is still carried out after it ends auto-play: the notice comes first, then
    // the card under the cursor.
    ASSERT_EQ(spoken.size(), 2u);
    EXPECT_EQ(spoken[0], "已取消托管。");
    EXPECT_EQ(spoken[1], game->currentCard());
}

// --- Played ---------------------------------------------------------------

TEST(PlayHistoryTest, EveryCombinationInAFewWords) {
    // For runs the rank given is that of the highest card and the length counts ranks: 34567 has
    // rank 4, the 7, and length 5, from which the words name both ends. Single cards carried along
    // are named by rank, and pairs have 对 before each.
    const std::vector<std::pair<Move, std::string>> cases = {
        {Move(Cards("A"), DoudizhuGame::SINGLE, 11, 1), "一张尖"},
        {Move(Cards("88"), DoudizhuGame::PAIR, 5, 1), "一对8"},
        {Move(Cards("JJJ"), DoudizhuGame::TRIPLE, 8, 1), "三张勾"},
        {Move(Cards("4443"), DoudizhuGame::TRIPLE_ONE, 1, 1), "三张4带3"},
        {Move(Cards("44433"), DoudizhuGame::TRIPLE_PAIR, 1, 1), "三张4带对3"},
        {Move(Cards("34567"), DoudizhuGame::STRAIGHT, 4, 5), "顺子3到7"},
        {Move(Cards("334455"), DoudizhuGame::PAIR_RUN, 2, 3), "连对3到5"},
        {Move(Cards("333444"), DoudizhuGame::TRIPLE_RUN, 1, 2), "三顺3到4"},
        {Move(Cards("333444 56"), DoudizhuGame::PLANE_ONE, 1, 2), "飞机3到4带5、6"},
        {Move(Cards("333444 5566"), DoudizhuGame::PLANE_PAIR, 1, 2), "飞机3到4带对5、对6"},
        {Move(Cards("AAAA 35"), DoudizhuGame::FOUR_ONE, 11, 1), "四张尖带3、5"},
        {Move(Cards("AAAA 3355"), DoudizhuGame::FOUR_PAIR, 11, 1), "四张尖带对3、对5"},
        {Move(Cards("2222"), DoudizhuGame::BOMB, 12, 1), "炸弹2"},
        {Move(Cards("xX"), DoudizhuGame::ROCKET, 14, 1), "王炸"},
    };
    for (const auto& [move, words] : cases) {
        EXPECT_EQ(PlayHistory::Brief(move), words);
    }
}

// In an online round at table 3 where the player is to play.
Testing::StateBuilder PlayersTurn(std::string_view discarded = "") {
    Testing::StateBuilder state = OnlineState().Phase(DoudizhuGame::PLAY).Turn(0).Landlord(1);
    state.state.discarded = Testing::Counts(discarded);
    return state;
}

class OnlineAidsTest : public AidsTest {
  protected:
    // Installs the strategy stub itself, since PlayerToPlay is not used online, and forgets what
    // was said while sitting down. The assertion inside leaves only this helper when it fails, not
    // the calling test.
    void Seated(CoinReply reply) {
        OpenLobby();
        SitAtThree(std::move(reply));
        ASSERT_EQ(table->TableId, 3);
        table->ComputerChoice = [this](const SeatView& view) {
            views.push_back(view);
            return Cards(choice);
        };
        spoken.clear();
    }

    // Moves the clock five seconds so that the table asks the service again, then answers that
    // request.
    void Poll(CoinReply reply) {
        PollAt(now + 5);
        Answer(std::move(reply));
    }
};

TEST_F(OnlineAidsTest, PlayedTellsEachOtherSeatsPlaysInTurnOrder) {
    Testing::StateBuilder before = OnlineState().Phase(DoudizhuGame::PLAY).Turn(1).Landlord(1);
    Seated(RoundReply(1, before));
    Do("played");
    EXPECT_EQ(Last(), "下家还没有出牌；上家还没有出牌。");

    // The move is attached to each event separately; its rank and length supply the wording of the
    // record. The state's discards hold the same cards, so events and state agree.
    CoinEvent pair = Event("play", 1, 0, "88");
    pair.move = Combination("88", DoudizhuGame::PAIR, 5);
    CoinEvent straight = Event("play", 2, 0, "34567");
    straight.move = Combination("34567", DoudizhuGame::STRAIGHT, 4, 5);
    CoinReply reply = RoundReply(3, PlayersTurn("88 34567"), 'a', 2);
    reply.events = {Acted(1, pair), Acted(2, straight)};
    Poll(reply);
    Do("played");
    EXPECT_EQ(Last(), "下家出过：一对8；上家出过：顺子3到7。");
    // The computer's choice sees each seat's plays and the counts the service
    // told, never another hand.
    Do("hint");
    ASSERT_FALSE(views.empty());
    EXPECT_EQ(views.back().played[1], Cards("88"));
    EXPECT_EQ(views.back().played[2], Cards("34567"));
    // Taking the plays from full hands would give 18 for the landlord and 12 for seat 2. Expecting
    // 17 and 17 proves that the counts are copied from the reply, not derived from the record.
    EXPECT_EQ(views.back().counts, (std::array<int, 3>{16, 17, 17}));
    Do("count");
    // A search for the prefix at position 0 only, meaning the sentence must begin with it.
    EXPECT_EQ(Last().rfind("还有：", 0), 0u) << Last();
}

TEST_F(OnlineAidsTest, PlaysFromBeforeASeatWasTakenBackAreSaidToBeMissing) {
    Testing::StateBuilder state = PlayersTurn("88 34567");
    // The cards let go add up to the seven discarded: 20-18 is 2, 17-13 is 4 and 17-16 is 1. In
    // rank order 3, 4, 5, 6, 7, 8, 8 the first two go to seat 1, the next four to seat 2 and the
    // last 8 to the player. The reply brings no events, so the spoken record stays empty.
    state.state.remaining = {16, 18, 13};
    Seated(RoundReply(4, state, 'a', 9));
    Do("played");
    EXPECT_EQ(Last(), "下家还没有出牌；上家还没有出牌。更早的出牌没有记录。");
    // The choice still sees every card played, put down to the seats by the
    // cards each let go: two of the landlord's 20, four of the last seat's 17
    // and one of the player's, the lowest ranks first.
    Do("hint");
    ASSERT_FALSE(views.empty());
    EXPECT_EQ(views.back().played[1], Cards("34"));
    EXPECT_EQ(views.back().played[2], Cards("5678"));
    EXPECT_EQ(views.back().played[0], Cards("8"));
}

// --- Time online ----------------------------------------------------------

TEST_F(OnlineAidsTest, TenSecondsBeforeTheTurnRunsOutThePlayerIsWarnedOnce) {
    Testing::StateBuilder mine = PlayersTurn();
    mine.state.turnRemainingMs = 25000;
    Seated(RoundReply(1, mine));
    // Read after sitting down, because the 25 seconds run from the arrival of the answer. Ten
    // seconds are left at start + 15, so 14.9 must be silent and 15.0 must speak.
    const double start = now;
    TickAt(start + 14.9);
    EXPECT_EQ(Times(spoken, "还剩10秒。"), 0u);
    // The same turn reported again with more time left ends no later.
    Answer(RoundReply(1, mine));
    TickAt(start + 15.0);
    EXPECT_EQ(Last(), "还剩10秒。");
    TickAt(start + 20);
    EXPECT_EQ(Times(spoken, "还剩10秒。"), 1u);
}

TEST_F(OnlineAidsTest, NoWarningForAnotherSeatsTurnOrOneFirstSeenTooLate) {
    // The first pair is another seat's turn with plenty of time; the second is the player's own
    // turn, seen with five seconds left, when the ten-second mark has already gone by.
    for (const auto& [turn, left] : std::vector<std::pair<int, int>>{{1, 25000}, {0, 5000}}) {
        SCOPED_TRACE("turn " + std::to_string(turn) + ", " + std::to_string(left) + " ms left");
        Testing::StateBuilder state = PlayersTurn().Turn(turn);
        state.state.turnRemainingMs = left;
        Seated(RoundReply(1, state));
        // Thirty seconds go past the end of both turns, so a warning that was merely late would
        // show up too.
        TickAt(now + 30);
        EXPECT_EQ(Times(spoken, "还剩10秒。"), 0u);
    }
}

TEST_F(OnlineAidsTest, TheServicesAutoPlayIsToldAndAnyActingKeyAsksForTheSeatBack) {
    Seated(RoundReply(1, PlayersTurn().Turn(1)));
    CoinReply taken = RoundReply(2, PlayersTurn().Turn(1));
    taken.autoPlay = true;
    Poll(taken);
    EXPECT_TRUE(Last().ends_with("你连续两次超时，已由系统托管，任意操作即可取消。")) << Last();
    EXPECT_TRUE(table->ServiceAutoPlay);

    Do("count");  // only tells
    // The last message is still the poll, so counting sent nothing to the service.
    EXPECT_NE(sent.back().find("\"online.poll\""), std::string::npos);
    Do("right");
    // The request for the seat names the round key and the 2 from the latest reply.
    EXPECT_EQ(sent.back(), OnlineText("online.attend", ids.back(), 3, Testing::Token,
                                      Testing::RoundKey('a'), 2, 0));
    // This reply has no auto-play flag, and with it the table says that auto-play is over. Other
    // words can come first in the same sentence, hence the check of its ending only.
    Answer(RoundReply(3, PlayersTurn().Turn(1)));
    EXPECT_TRUE(Last().ends_with("。已取消托管。")) << Last();
    EXPECT_FALSE(table->ServiceAutoPlay);
}

TEST_F(OnlineAidsTest, AutoPlayOnlineSendsTheMoveWithoutCuttingSpeech) {
    Seated(RoundReply(1, PlayersTurn()));
    choice = "3";
    table->ComputerChoice = [this](const SeatView& view) {
        views.push_back(view);
        return Cards(choice);
    };
    Do("autoplay");
    // Read after the autoplay word, so that only the move the table makes by itself is measured.
    const int stops = speechStops;
    Wait(1.2);
    ASSERT_FALSE(views.empty());
    // The counts are the ones the service tells; the other hands are unknown.
    EXPECT_EQ(views.back().counts, (std::array<int, 3>{16, 17, 17}));
    EXPECT_EQ(
        sent.back(),
        OnlineText("online.move", ids.back(), 3, Testing::Token, Testing::RoundKey('a'), 1, 0,
                   "{\"kind\":\"play\",\"value\":0,\"cards\":[1,0,0,0,0,0,0,0,0,0,0,0,0,0,0]}"));
    EXPECT_EQ(speechStops, stops);
}

TEST(SlowTableTest, TheListAndTheDetailsSayAStepsSeconds) {
    LobbyTable slow = Testing::Table(3, {Testing::Sitter("阿明", true)});
    slow.turnSeconds = 60;
    EXPECT_EQ(TableController::TableLabel(slow), "第三桌1人，阿明，慢速桌，每步60秒");
    slow.turnSeconds = 90;
    slow.playing = true;
    EXPECT_EQ(TableController::TableLabel(slow), "第三桌1人，阿明，游戏中，慢速桌，每步90秒");
    // Neither 0 nor the usual 30 seconds adds the slow-table words; the playing mark stays because
    // it was set above.
    for (const int usual : {0, 30}) {
        slow.turnSeconds = usual;
        EXPECT_EQ(TableController::TableLabel(slow), "第三桌1人，阿明，游戏中");
    }
}

TEST_F(OnlineAidsTest, TheDetailsOfASlowTableSayItToo) {
    OpenLobby();
    CoinReply list = Testing::ListReply();
    // The list is indexed from 0, so entry 2 is the third table, reached below by moving right
    // twice.
    list.tables[2]->turnSeconds = 60;
    EnterLobby(list);
    Do("right");
    Do("right");
    EXPECT_EQ(Last(), "第三桌1人，阿明，慢速桌，每步60秒。");
    Do("confirm");
    EXPECT_EQ(Last(), "第3桌，慢速桌，每步60秒。阿明，房主。坐下。");
}

}  // namespace
}  // namespace SorrelDesktop
