/*
 * Feeds made-up service replies to a seated table and checks the cue sequences, the speech, the
 * notes and the controller's state that come of them. Seated opens a new lobby and sits down in a
 * round at revision 1; Poll then lets a poll go out and answers it, often with events added by
 * WithEvents. Two numbers decide what is taken: the revision, by which older replies are dropped,
 * and the event sequence, by which events already told are skipped. The tests note the sizes of
 * the recorded lists after seating and compare what was added later.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "OnlineFixture.h"

namespace SorrelDesktop {
namespace {

using Testing::Acted;
using Testing::Combination;
using ::testing::ElementsAre;
using Testing::Event;
using ::testing::IsEmpty;
using Testing::ListReply;
using Testing::OnlineState;
using Testing::OnlineText;
using Testing::RoundKey;
using Testing::RoundReply;
using Testing::SeatReply;
using Testing::Token;
using Testing::Told;

using Cues = std::vector<AudioCue>;

AudioCue Sound(const std::string& effect) {
    return AudioCue("", effect);
}

AudioCue Voice(const std::string& clip, const std::string& effect = "") {
    return AudioCue("voices/" + clip, effect);
}

// The events keep the numbers the test gave them and the reply's eventSeq is left alone, so a test
// can make the two disagree.
CoinReply WithEvents(CoinReply reply, std::vector<LobbyEvent> events) {
    for (LobbyEvent& event : events) {
        reply.events.emplace_back(std::move(event));
    }
    return reply;
}

// In a round at table 3: the player leads as landlord, seat 1 is to answer.
Testing::StateBuilder Playing(int turn = 1) {
    return OnlineState().Phase(DoudizhuGame::PLAY).Turn(turn).Landlord(0);
}

class OnlineRepliesTest : public Testing::OnlineTest {
  protected:
    // Seated at table 3 by "online.sit", with a round in `state` at revision 1.
    void Seated(const CoinState& state, int eventSeq = 0) {
        OpenLobby();
        SitAtThree(RoundReply(1, state, 'a', eventSeq));
        // A failed ASSERT leaves just this helper and not the test that called it. OpenLobby above
        // starts afresh, so a loop may call Seated once per case.
        ASSERT_EQ(table->TableId, 3);
    }

    // The next poll, sent when due, and its answer.
    void Poll(CoinReply reply) {
        // Five seconds is longer than the slowest pace checked here, 4 s after repeated failures,
        // so a poll is due whatever went before.
        PollAt(now + 5);
        Answer(std::move(reply));
    }
};

TEST_F(OnlineRepliesTest, AStaleReplyIsDroppedSilently) {
    Seated(OnlineState().Turn(1));
    Poll(WithEvents(RoundReply(5, OnlineState().Turn(2), 'a', 1),
                    {Acted(1, Event("bid", 1, 0), RoundKey('a'))}));
    ASSERT_EQ(game->turn, 2);
    const std::size_t heard = spoken.size();
    const std::size_t played = sequences.size();

    // Revision 4 is older than the 5 already taken, so the reply is dropped whole. Its event 2 is
    // new by number, yet it is neither told nor counted, and the event count stays at 1.
    Poll(WithEvents(RoundReply(4, OnlineState().Turn(0), 'a', 2),
                    {Acted(2, Event("bid", 2, 3), RoundKey('a'))}));
    EXPECT_EQ(spoken.size(), heard);
    EXPECT_EQ(sequences.size(), played);
    EXPECT_EQ(game->turn, 2);
    EXPECT_EQ(table->LobbyRevision, 5);
    EXPECT_EQ(table->LobbyEventSeq, 1);

    // The next poll still comes at the pace of a round and asks from revision 5.
    const double answered = now;
    TickAt(answered + 0.34);
    PollAt(answered + 0.35);
    EXPECT_EQ(sent.back(), OnlineText("online.poll", ids.back(), 3, Token, RoundKey('a'), 5, 1));
}

TEST_F(OnlineRepliesTest, TakingASeatTellsTheTablesEventsOnce) {
    OpenLobby();
    SitAtThree(WithEvents(SeatReply(1, 3),
                          {Told(1, "sat", "阿明"), Told(2, "host", "阿明"), Told(3, "sat", "我")}));
    EXPECT_EQ(Last(), "阿明坐下。阿明成为房主。我坐下。等待房主开始游戏。");
    EXPECT_THAT(sequences.back(), ElementsAre(Sound("seat"), Sound("seat")));

    const std::size_t heard = spoken.size();
    const std::size_t played = sequences.size();
    Poll(WithEvents(SeatReply(1, 3),
                    {Told(1, "sat", "阿明"), Told(2, "host", "阿明"), Told(3, "sat", "我")}));
    EXPECT_EQ(spoken.size(), heard);
    EXPECT_EQ(sequences.size(), played);

    // Events 2 and 3 are not above the count of 3 already told and are skipped; 4 and 5 are
    // spoken. Leaving and becoming host have no sound, so no sequence is added.
    Poll(WithEvents(SeatReply(2, 5), {Told(2, "host", "阿明"), Told(3, "sat", "我"),
                                      Told(4, "left", "阿明"), Told(5, "host", "我")}));
    EXPECT_EQ(Last(), "阿明离开牌桌。我成为房主。");
    EXPECT_EQ(sequences.size(), played);
}

// The first poll's count says 1 while its event is number 2, and the event is told all the same.
// The next one brings 3 and 4, with blank names read as 玩家; after that a repeat of 2 and 4 stays
// silent.
TEST_F(OnlineRepliesTest, EventsBeyondTheRepliesOwnCountAreNotToldTwice) {
    OpenLobby();
    SitAtThree(SeatReply(1));
    Poll(WithEvents(SeatReply(2, 1), {Told(2, "sat", "小雨")}));
    EXPECT_EQ(Last(), "小雨坐下。");
    Poll(WithEvents(SeatReply(3, 4), {Told(3, "sat", ""), Told(4, "host", " ")}));
    EXPECT_EQ(Last(), "玩家坐下。玩家成为房主。");
    const std::size_t heard = spoken.size();
    Poll(WithEvents(SeatReply(4, 4), {Told(2, "sat", "小雨"), Told(4, "host", " ")}));
    EXPECT_EQ(spoken.size(), heard);
}

// The player asked for the list and the service answered with a seat, so the seat was held before.
// Events up to 9 are counted without being told, and the table's number is spoken to say where the
// player is.
TEST_F(OnlineRepliesTest, ARestoredSeatTellsNoHistoryAndNamesTheTable) {
    OpenLobby();
    Do("right");
    Do("confirm");
    Answer(WithEvents(RoundReply(4, OnlineState().Turn(0), 'a', 9),
                      {Acted(8, Event("bid", 2, 0), RoundKey('a')), Told(9, "sat", "阿明")}));
    EXPECT_EQ(table->LobbyStage, "");
    EXPECT_EQ(Last(),
              "已恢复第3桌。下家阿明，上家小雨。轮到你叫地主，不叫地主。等待房主开始游戏。");
    EXPECT_THAT(sequences, IsEmpty());
    EXPECT_EQ(table->LobbyEventSeq, 9);

    // The revision is still 4, but event 10 is above the count of 9 and is told. An equal revision
    // is thus taken, and an older one dropped.
    Poll(WithEvents(RoundReply(4, OnlineState().Turn(0), 'a', 10),
                    {Told(9, "sat", "阿明"), Told(10, "left", "小雨")}));
    EXPECT_EQ(Last(), "小雨离开牌桌。");
}

TEST_F(OnlineRepliesTest, AFreshDealIsDealtAndNamesTheOpponents) {
    OpenLobby();
    SitAtThree(SeatReply(1, 0, true));
    Do("confirm");  // 开始游戏
    Answer(RoundReply(2, OnlineState()));
    EXPECT_EQ(table->LobbyStage, "");
    EXPECT_THAT(sequences.back(), ElementsAre(Sound("deal"), Sound("start")));
    EXPECT_EQ(Last(), "下家阿明，上家小雨。轮到你叫地主，不叫地主。");
    EXPECT_EQ(table->Track, "normal");
    EXPECT_EQ(music.back(), "normal");

    // A new deal of the same round, with nothing to say why.
    game->selected[0] = 1;
    // The round id stays the same and the deal number changes to 2, which is enough for a fresh
    // deal: the sounds play again, and the card raised above is lowered, since it belonged to the
    // old hand.
    Poll(RoundReply(3, OnlineState().Deal(2).Turn(1)));
    EXPECT_THAT(sequences.back(), ElementsAre(Sound("deal"), Sound("start")));
    EXPECT_EQ(Last(), "下家阿明，上家小雨。轮到下家叫地主。");
    EXPECT_EQ(game->selected[0], 0);

    // A redeal event brings its own deal sound; it is not dealt twice.
    const std::size_t played = sequences.size();
    // Seat 2 refuses and with that the cards are dealt again. The state's new deal number and the
    // event both report it, and one sequence has to cover both.
    CoinEvent noBid = Event("bid", 2, 0);
    noBid.redeal = true;
    Poll(WithEvents(RoundReply(4, OnlineState().Deal(3).Turn(2), 'a', 1),
                    {Acted(1, noBid, RoundKey('a'))}));
    ASSERT_EQ(sequences.size(), played + 1);
    EXPECT_THAT(sequences.back(),
                ElementsAre(Voice("male/noorder"), Sound("deal"), Sound("start")));
    EXPECT_EQ(Last(), "下家阿明，上家小雨。轮到上家叫地主。");
}

TEST_F(OnlineRepliesTest, ChangedStatesTellWhoseTurnAndEachEventOnce) {
    Seated(OnlineState().Turn(1));
    // The clip says the bid aloud, so the speech holds just the turn. Seat 1 has the female voice
    // and seat 2 the male one, which tells the two opponents apart.
    Poll(WithEvents(RoundReply(2, OnlineState().Turn(2), 'a', 1),
                    {Acted(1, Event("bid", 1, 1), RoundKey('a'))}));
    EXPECT_THAT(sequences.back(), ElementsAre(Voice("female/order", "click")));
    EXPECT_EQ(Last(), "轮到上家叫地主。");

    const std::size_t heard = spoken.size();
    const std::size_t played = sequences.size();
    Poll(WithEvents(RoundReply(2, OnlineState().Turn(2), 'a', 1),
                    {Acted(1, Event("bid", 1, 1), RoundKey('a'))}));
    EXPECT_EQ(spoken.size(), heard);
    EXPECT_EQ(sequences.size(), played);

    Poll(WithEvents(RoundReply(3, OnlineState().Turn(0), 'a', 2),
                    {Acted(1, Event("bid", 1, 1), RoundKey('a')),
                     Acted(2, Event("bid", 2, 0), RoundKey('a'))}));
    EXPECT_THAT(sequences.back(), ElementsAre(Voice("male/noorder", "click")));
    EXPECT_EQ(Last(), "轮到你叫地主，不叫地主。");
}

// One event and what has to come of it. The seq serves both as the event's number and as the
// reply's count, and automatic marks a move made because the seat ran out of time. Cues, notes and
// speech are compared whole, so something extra fails as well.
struct ActionCase {
    std::string name;
    CoinEvent action;
    int seq;
    bool automatic;
    Cues cues;  // empty: nothing is played
    std::vector<std::string> noted;
    std::vector<std::string> heard;  // everything spoken after the poll
};

CoinEvent With(CoinEvent event, const std::function<void(CoinEvent&)>& change) {
    change(event);
    return event;
}

TEST_F(OnlineRepliesTest, EachActionIsVoicedAndToldBySeatAndKind) {
    const std::string turn = "轮到上家出牌。";
    // Notes hold the full sentence; speech repeats it where the clips leave something out, such as
    // the multiplier, the new landlord or cards without a valid reading. The pass clip follows the
    // sequence number: 7 gives buyao4, 4 gives buyao1 and 5 gives buyao2, which fits seq % 4 + 1.
    // The seats are 0 to 2, so an event of seat 3 is dropped without a cue or a note.
    const std::vector<ActionCase> cases = {
        {"bid",
         Event("bid", 1, 2),
         1,
         false,
         {Voice("female/order", "click")},
         {"下家阿明叫地主，2分。"},
         {turn}},
        {"no bid",
         Event("bid", 2, 0),
         1,
         false,
         {Voice("male/noorder", "click")},
         {"上家小雨不叫地主。"},
         {turn}},
        {"double",
         Event("double", 1, 1),
         1,
         false,
         {Voice("female/jiabei1", "click")},
         {"下家阿明加倍。"},
         {turn}},
        {"no double",
         Event("double", 2, 0),
         1,
         false,
         {Voice("male/jiabei0", "click")},
         {"上家小雨不加倍。"},
         {turn}},
        {"pass 7",
         Event("pass", 1),
         7,
         false,
         {Voice("female/buyao4", "put")},
         {"下家不要。"},
         {turn}},
        {"pass 4",
         Event("pass", 1),
         4,
         false,
         {Voice("female/buyao1", "put")},
         {"下家不要。"},
         {turn}},
        {"triple with one",
         With(Event("play", 2, 0, "5557"),
              [](CoinEvent& e) {
                  e.remaining = 2;
                  // The last argument is the rank counted from 3 as 0, so 2 means the fives. In
                  // the clip names the first digit is the number of cards and the other two the
                  // rank: 305 is three fives, 107 one seven. With 2 cards left a warning clip and
                  // a note follow.
                  e.move = Combination("5557", DoudizhuGame::TRIPLE_ONE, 2);
              }),
         1,
         false,
         {Voice("male/305", "play"), Voice("male/daiyige"), Voice("male/107"),
          Voice("male/baojing2")},
         {"上家小雨打出三带一，三个5，7。", "上家只剩两张牌。"},
         {turn}},
        {"a move that matches no reading reads the first",
         With(Event("play", 2, 0, "5557"),
              [](CoinEvent& e) { e.move = Combination("5557", DoudizhuGame::PAIR, 2); }),
         1,
         false,
         {Voice("male/305", "play"), Voice("male/daiyige"), Voice("male/107")},
         {"上家小雨打出三带一，三个5，7。"},
         {turn}},
        {"bomb",
         With(Event("play", 1, 0, "4444"),
              [](CoinEvent& e) {
                  e.multiplierIncreased = true;
                  e.remaining = 1;
                  e.move = Combination("4444", DoudizhuGame::BOMB, 1);
              }),
         1,
         false,
         {Voice("female/404", "play"), Voice("female/zhadan", "bomb"), Voice("female/baojing1"),
          Sound("multiply")},
         {"下家阿明打出炸弹，四个4，公共倍率1倍。", "下家只剩一张牌。"},
         // No clip says the multiplier.
         {"下家阿明打出炸弹，四个4，公共倍率1倍。", turn}},
        {"rocket",
         With(Event("play", 2, 0, "xX"),
              [](CoinEvent& e) { e.move = Combination("xX", DoudizhuGame::ROCKET, 14); }),
         1,
         false,
         {Voice("male/wangzha", "bomb")},
         {"上家小雨打出王炸，公共倍率1倍。"},
         {"上家小雨打出王炸，公共倍率1倍。", turn}},
        {"four with two pairs, as the move says",
         With(Event("play", 1, 0, "33334444"),
              [](CoinEvent& e) { e.move = Combination("33334444", DoudizhuGame::FOUR_PAIR, 1); }),
         1,
         false,
         {Voice("female/404", "play"), Voice("female/daiyidui"), Voice("female/103"),
          Voice("female/daiyidui"), Voice("female/103")},
         {"下家阿明打出四带两对，四个3，四个4。"},
         {turn}},
        {"four with two pairs, first reading",
         Event("play", 1, 0, "33334444"),
         1,
         false,
         {Voice("female/403", "play"), Voice("female/daiyidui"), Voice("female/104"),
          Voice("female/daiyidui"), Voice("female/104")},
         {"下家阿明打出四带两对，四个3，四个4。"},
         {turn}},
        {"unreadable cards",
         With(Event("play", 1), [](CoinEvent& e) { e.cards = std::vector<std::int32_t>(15, 5); }),
         1,
         false,
         {Sound("click")},
         {"下家阿明出牌。"},
         {"下家阿明出牌。", turn}},
        {"other kind", Event("chat", 1), 1, false, {Sound("click")}, {}, {turn}},
        {"no such seat", Event("bid", 3, 1), 1, false, {}, {}, {turn}},
        {"landlord chosen",
         With(Event("bid", 1, 3),
              [](CoinEvent& e) {
                  // The bid that settles the landlord swaps the click for the landlord sound and
                  // adds a second sentence. That one is spoken, as the clip covers the bid alone.
                  e.landlordChosen = true;
                  e.landlord = 1;
              }),
         1,
         false,
         {Voice("female/order", "landlord")},
         {"下家阿明叫地主，3分。", "下家阿明是地主，底牌：无。"},
         {"下家阿明是地主，底牌：无。", turn}},
        {"timed out",
         Event("pass", 2),
         5,
         true,
         {Voice("male/buyao2", "put")},
         {"上家不要。"},
         {"上家超时托管。" + turn}},
        {"finishing move",
         With(Event("play", 1, 0, "3"),
              [](CoinEvent& e) {
                  // Seat 1 wins against landlord 0, and the player sits at 0, so the result sound
                  // is lose. It comes from the event alone, since the state in the reply is still
                  // a round in play.
                  e.finished = true;
                  e.winner = 1;
                  e.landlord = 0;
              }),
         1,
         false,
         {Voice("female/103", "play"), Sound("lose")},
         {"下家阿明打出一张3。"},
         {turn}},
    };
    for (const ActionCase& c : cases) {
        SCOPED_TRACE(c.name);
        Seated(Playing(1));
        const std::size_t played = sequences.size();
        const std::size_t heard = spoken.size();
        notes.clear();
        Poll(WithEvents(RoundReply(2, Playing(2), 'a', c.seq),
                        {Acted(c.seq, c.action, RoundKey('a'), c.automatic)}));
        if (c.cues.empty()) {
            EXPECT_EQ(sequences.size(), played);
        } else {
            ASSERT_EQ(sequences.size(), played + 1);
            EXPECT_EQ(sequences.back(), c.cues);
        }
        EXPECT_EQ(notes, c.noted);
        EXPECT_EQ(std::vector<std::string>(spoken.begin() + static_cast<long>(heard), spoken.end()),
                  c.heard);
    }
}

TEST_F(OnlineRepliesTest, ActionsAreSpokenWhenTheOtherSeatsShareAVoiceOrTheClipsAreUnheard) {
    struct Case {
        const char* name;
        std::vector<std::string> voices;
        bool unheard;
        bool effects;
    };
    // Voices are listed by seat, the player's first. In the first case seats 1 and 2 are both
    // female, so a clip would not tell who passed; in the other two the clips are not heard. The
    // pass then has to be spoken.
    for (const Case& c : {Case{"one voice for both", {"male", "female", "female"}, false, true},
                          Case{"clips unheard", {"male", "female", "male"}, true, true},
                          Case{"effects off", {"male", "female", "male"}, false, false}}) {
        SCOPED_TRACE(c.name);
        Testing::StateBuilder state = Playing(1);
        state.state.voices = c.voices;
        Seated(state);
        unheard = c.unheard;
        if (!c.effects) {
            Do("effects");
        }
        const std::size_t heard = spoken.size();
        // The reply brings voices of its own. Left at the builder's male, female, male, it would
        // undo the first case.
        Testing::StateBuilder after = Playing(2);
        after.state.voices = c.voices;
        Poll(WithEvents(RoundReply(2, after, 'a', 1), {Acted(1, Event("pass", 1), RoundKey('a'))}));
        EXPECT_EQ(std::vector<std::string>(spoken.begin() + static_cast<long>(heard), spoken.end()),
                  (std::vector<std::string>{"下家不要。", "轮到上家出牌。"}));
    }
}

TEST_F(OnlineRepliesTest, ABombMakesTheMusicExciting) {
    Seated(Playing(1));
    CoinEvent bomb = Event("play", 1, 0, "4444");
    // The event has no round id and is taken all the same. The test sets no bomb count or
    // multiplier flag, so the four equal cards have to be enough to change the music.
    Poll(WithEvents(RoundReply(2, Playing(2), 'a', 1), {Acted(1, bomb)}));
    EXPECT_EQ(table->Track, "exciting");
    EXPECT_EQ(music.back(), "exciting");
}

TEST_F(OnlineRepliesTest, ActionsOfAnotherRoundAreSkippedButSeatsAreTold) {
    Seated(OnlineState().Turn(1));
    // The bid of round z is skipped, as it does not belong to the round shown. The seat event
    // carries the same foreign id and is told, since it concerns the table and not the round. The
    // finished event's reason is spoken as it stands, with no sound.
    Poll(WithEvents(RoundReply(2, OnlineState().Turn(2), 'a', 4),
                    {Acted(1, Event("bid", 1, 1), RoundKey('z')),
                     [] {
                         LobbyEvent sat = Told(2, "sat", "小雨");
                         sat.roundId = RoundKey('z');
                         return sat;
                     }(),
                     Acted(3, Event("bid", 1, 1), RoundKey('a')),
                     [] {
                         LobbyEvent finished = Told(4, "finished");
                         finished.reason = "地主离席认输";
                         return finished;
                     }()}));
    EXPECT_THAT(sequences.back(), ElementsAre(Sound("seat"), Voice("female/order", "click")));
    EXPECT_EQ(Last(), "小雨坐下。地主离席认输。轮到上家叫地主。");
}

TEST_F(OnlineRepliesTest, ThePlayersConfirmedMoveDropsWhatCameBeforeIt) {
    Seated(OnlineState("35").Phase(DoudizhuGame::PLAY).Turn(0).Landlord(0));
    Do("home");
    Do("up");
    Do("confirm");
    ASSERT_THAT(sent.back(), ::testing::StartsWith("{\"kind\":\"online.move\""));
    const int stops = effectStops;
    const std::size_t played = sequences.size();

    CoinEvent play = Event("play", 0, 0, "3");
    play.remaining = 1;
    play.move = Combination("3", DoudizhuGame::SINGLE, 0);
    // This answers the move, not a poll. The earlier pass of seat 2 comes in the same reply but is
    // neither voiced nor announced as timed out, and running effects are stopped once before the
    // player's own clip. The hand shrinks from 3 and 5 to the 5, so the last-card warning follows.
    Answer(WithEvents(
        RoundReply(2, OnlineState("5").Phase(DoudizhuGame::PLAY).Turn(1).Landlord(0), 'a', 2),
        {Acted(1, Event("pass", 2), RoundKey('a'), true), Acted(2, play, RoundKey('a'))}));
    EXPECT_EQ(effectStops, stops + 1);
    ASSERT_EQ(sequences.size(), played + 1);
    EXPECT_THAT(sequences.back(), ElementsAre(Voice("male/103", "play"), Voice("male/baojing1")));
    EXPECT_EQ(Last(), "轮到下家出牌。");
}

TEST_F(OnlineRepliesTest, StateChangesWithoutFeedbackEventsSoundTheLandlordAndTheMultiplier) {
    Seated(OnlineState().Turn(1));
    // With no events in the reply, the news has to come from comparing states: here a landlord
    // where there was none, and below a raised bomb count.
    Poll(RoundReply(2, OnlineState().Phase(DoudizhuGame::PLAY).Turn(1).Landlord(1)));
    EXPECT_THAT(sequences.back(), ElementsAre(Sound("landlord")));
    EXPECT_EQ(Last(), "轮到下家出牌。");

    CoinState bombed = OnlineState().Phase(DoudizhuGame::PLAY).Turn(2).Landlord(1);
    bombed.bombCount = 1;
    Poll(RoundReply(3, bombed));
    EXPECT_THAT(sequences.back(), ElementsAre(Sound("multiply")));

    // An event that describes its own effects is not sounded twice.
    CoinEvent bomb = Event("play", 2, 0, "5555");
    // With feedbackVersion 1 the event speaks for its own effects. The bomb count in the state
    // rises from 1 to 2 as well, so the multiplier would otherwise have two reasons to sound.
    bomb.feedbackVersion = 1;
    bomb.multiplierIncreased = true;
    bomb.move = Combination("5555", DoudizhuGame::BOMB, 2);
    bombed.bombCount = 2;
    bombed.turn = 0;
    const std::size_t played = sequences.size();
    Poll(WithEvents(RoundReply(4, bombed, 'a', 1), {Acted(1, bomb, RoundKey('a'))}));
    ASSERT_EQ(sequences.size(), played + 1);
    EXPECT_THAT(sequences.back(), ElementsAre(Voice("male/405", "play"),
                                              Voice("male/zhadan", "bomb"), Sound("multiply")));
}

struct ResultCase {
    int landlord;
    int winner;
    bool spring;
    std::int64_t delta;
    std::vector<Cues> sounds;  // every sequence the reply plays
    std::string heard;
};

TEST_F(OnlineRepliesTest, TheResultTellsTheCoinsAndReturnsToTheSeatedScreen) {
    const std::string restart = "回到本桌等待房主开始下一局。";
    // The two seats against the landlord win or lose together: with landlord 1 and winner 2 the
    // player in seat 0 wins too. A landlord of -1 means that none was chosen, so there is no win
    // or loss and no sound.
    const std::vector<ResultCase> cases = {
        {0, 0, false, 40, {{Sound("win")}}, "你赢了。获得40金币，余额8040金币。" + restart},
        {0, 1, false, -40, {{Sound("lose")}}, "你输了。扣除40金币，余额7960金币。" + restart},
        // The spring doubles the stake: the state's change sounds first.
        {1,
         1,
         true,
         -20,
         {{Sound("multiply")}, {Sound("spring"), Sound("lose")}},
         "你输了。扣除20金币，余额7980金币。" + restart},
        {1, 2, false, 20, {{Sound("win")}}, "你赢了。获得20金币，余额8020金币。" + restart},
        {-1, -1, false, 0, {}, "本局未确定地主，金币不变。" + restart},
    };
    for (const ResultCase& c : cases) {
        SCOPED_TRACE(c.heard);
        Seated(OnlineState().Phase(DoudizhuGame::PLAY).Turn(0).Landlord(c.landlord));
        const std::size_t played = sequences.size();
        CoinState end = OnlineState().Landlord(c.landlord).Won(c.winner, c.delta);
        end.spring = c.spring;
        CoinReply reply = RoundReply(2, end);
        reply.coins = 8000 + c.delta;
        Poll(reply);
        EXPECT_EQ(std::vector<Cues>(sequences.begin() + static_cast<std::ptrdiff_t>(played),
                                    sequences.end()),
                  c.sounds);
        EXPECT_EQ(Last(), c.heard);
        EXPECT_EQ(table->LobbyStage, "waiting");
        // The cursor lands on the player's own seat, past 等待房主开始 and 离开牌桌, so a stray confirm
        // reads a label and neither starts nor leaves.
        EXPECT_EQ(table->LobbyIndex, 2);
        EXPECT_EQ(table->LobbyPrompt(), "第3桌。我；阿明，房主。1号我。");
    }

    // Reported again at a later revision, the result is not told twice.
    CoinState end = OnlineState().Landlord(-1).Won(-1, 0);
    Poll(RoundReply(3, end));
    EXPECT_EQ(Last(), "本局已结束。");
}

// A reply with such numbers counts as a failed poll, and balance, phase and seat stay as they
// were. The change of -2^63 has no positive counterpart in 64 bits, so it could not be turned
// round for a sentence such as 扣除40金币.
TEST_F(OnlineRepliesTest, AResultNoRoundCanHaveIsNotToldAndTheTableIsKept) {
    const struct {
        const char* what;
        std::int64_t delta;
        std::int64_t coins;
    } cases[] = {
        {"a coin change of -2^63", std::numeric_limits<std::int64_t>::min(), 8000},
        {"a balance of -2147483647", -40, -2147483647},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Seated(OnlineState().Phase(DoudizhuGame::PLAY).Turn(0).Landlord(0));
        const std::int64_t balance = table->CoinBalance;
        const std::size_t heard = spoken.size();
        CoinReply reply = RoundReply(2, OnlineState().Landlord(0).Won(1, 0));
        reply.game->deltas[0] = c.delta;
        reply.coins = c.coins;
        Poll(reply);
        EXPECT_THAT(std::vector<std::string>(spoken.begin() + static_cast<std::ptrdiff_t>(heard),
                                             spoken.end()),
                    ElementsAre("联网同步暂未完成。正在重新连接，牌桌已保留。"));
        EXPECT_EQ(table->CoinBalance, balance);
        EXPECT_EQ(game->phase, DoudizhuGame::PLAY);
        EXPECT_EQ(table->TableId, 3);
    }
}

TEST_F(OnlineRepliesTest, TheResultWaitsForItsSoundsAndIsNotReplacedByTheNextPoll) {
    Seated(OnlineState().Phase(DoudizhuGame::PLAY).Turn(0).Landlord(0));
    // Sounds are still playing, so the result is held back. The next reply comes in while it waits
    // and has to queue its own sentence behind it instead of taking its place.
    busy = true;
    const std::size_t heard = spoken.size();
    CoinReply won = RoundReply(2, OnlineState().Landlord(0).Won(0, 40));
    won.coins = 8040;
    Poll(won);
    Poll(RoundReply(3, OnlineState().Landlord(0).Won(0, 40)));
    EXPECT_EQ(spoken.size(), heard);

    busy = false;
    TickAt(now + 0.01);
    EXPECT_EQ(
        std::vector<std::string>(spoken.begin() + static_cast<long>(heard), spoken.end()),
        (std::vector<std::string>{"你赢了。获得40金币，余额8040金币。回到本桌等待房主开始下一局。",
                                  "本局已结束。"}));
}

TEST_F(OnlineRepliesTest, ARoundEndingBehindTheLeaveDialogKeepsItsCursorOnStaying) {
    Seated(OnlineState().Phase(DoudizhuGame::PLAY).Turn(1).Landlord(0));
    Do("exit");
    ASSERT_EQ(table->LobbyStage, "leave");
    ASSERT_EQ(table->LobbyIndex, 0);
    // Otherwise the end of a round puts the cursor at index 2, which this dialog of two entries
    // does not have. The result is spoken, but the dialog and its cursor stay.
    CoinReply won = RoundReply(2, OnlineState().Landlord(0).Won(0, 40));
    won.coins = 8040;
    Poll(won);
    EXPECT_EQ(Last(), "你赢了。获得40金币，余额8040金币。回到本桌等待房主开始下一局。");
    EXPECT_EQ(table->LobbyStage, "leave");
    EXPECT_EQ(table->LobbyIndex, 0);
    EXPECT_EQ(table->LobbyLabels()[0], "取消离席");

    // A plain Enter therefore stays at the table.
    const std::size_t requests = sent.size();
    // The round is gone by now, so cancelling leads to the seated screen and not back to the card
    // table where the dialog was opened.
    Do("confirm");
    EXPECT_EQ(table->LobbyStage, "waiting");
    EXPECT_EQ(sent.size(), requests);
    EXPECT_EQ(table->TableId, 3);
}

TEST_F(OnlineRepliesTest, AFinishingEventAndTheEndInOneReplySoundTheResultOnce) {
    Seated(OnlineState().Phase(DoudizhuGame::PLAY).Turn(1).Landlord(1));
    CoinEvent last = Event("play", 1, 0, "3");
    // The event reports the finish and the state reports the end of the round. Landlord 1 wins, so
    // both mean a loss for the player, which may sound once.
    last.feedbackVersion = 1;
    last.finished = true;
    last.winner = 1;
    last.landlord = 1;
    const std::size_t played = sequences.size();
    CoinReply reply = WithEvents(RoundReply(2, OnlineState().Landlord(1).Won(1, -20), 'a', 1),
                                 {Acted(1, last, RoundKey('a'))});
    reply.coins = 7980;
    Poll(reply);
    ASSERT_EQ(sequences.size(), played + 1);
    EXPECT_THAT(sequences.back(), ElementsAre(Voice("female/103", "play"), Sound("lose")));
    EXPECT_EQ(Last(), "你输了。扣除20金币，余额7980金币。回到本桌等待房主开始下一局。");
}

TEST_F(OnlineRepliesTest, APollThatNoLongerSeatsThePlayerReturnsToTheListQuietly) {
    // Starting with an event count of 3 makes the return to 0 visible. Without that reset,
    // low-numbered events at the next table would be skipped as already told.
    Seated(Playing(1), 3);
    const std::size_t heard = spoken.size();
    Poll(ListReply());
    EXPECT_EQ(spoken.size(), heard);
    EXPECT_EQ(table->LobbyStage, "tables");
    EXPECT_EQ(table->LobbyIndex, 2);
    EXPECT_EQ(table->TableId, 0);
    EXPECT_EQ(table->SeatToken, "");
    EXPECT_EQ(table->LobbyEventSeq, 0);
    EXPECT_EQ(game->phase, DoudizhuGame::IDLE);

    const double answered = now;
    TickAt(answered + 1.99);
    PollAt(answered + 2);
    EXPECT_EQ(sent.back(), OnlineText("online.list", ids.back()));
}

TEST_F(OnlineRepliesTest, FailedPollsBackOffAndOnlyTheFirstIsSpoken) {
    OpenLobby();
    SitAtThree(SeatReply(1));
    PollAt(now + 0.75);
    const std::size_t heard = spoken.size();

    CoinReply failed;
    // Two kinds of failure: one is not ok at all, the other is ok but not marked online and so
    // cannot be used. Both have to count alike.
    CoinReply unusable = SeatReply(1);
    unusable.online = false;
    Answer(failed);
    ASSERT_EQ(spoken.size(), heard + 1);
    EXPECT_EQ(Last(), "联网同步暂未完成。正在重新连接，牌桌已保留。");

    failed.message = "服务器忙";
    // The wait doubles from 0.5 s to 4 s and stays there. The unusable reply answers the third
    // poll, and the wait after it is 4 s, as for a plain failure.
    for (const double wait : {0.5, 1.0, 2.0, 4.0, 4.0}) {
        SCOPED_TRACE(wait);
        const double failedAt = now;
        TickAt(failedAt + wait - 0.01);
        PollAt(failedAt + wait);
        Answer(wait == 2.0 ? unusable : failed);
    }
    EXPECT_EQ(spoken.size(), heard + 1);
    EXPECT_EQ(table->TableId, 3);
    EXPECT_EQ(table->LobbyStage, "waiting");

    // A poll that succeeds starts the count again.
    PollAt(now + 4);
    // One good reply clears the count: the usual 0.75 s applies, the next failure is spoken again,
    // now with its message, and its wait is back at 0.5 s.
    Answer(SeatReply(1));
    PollAt(now + 0.75);
    Answer(failed);
    EXPECT_EQ(Last(), "服务器忙。正在重新连接，牌桌已保留。");
    const double failedAt = now;
    TickAt(failedAt + 0.49);
    PollAt(failedAt + 0.5);
}

struct RequestFailure {
    CoinReply reply;
    std::string heard;
    bool retry;
};

TEST_F(OnlineRepliesTest, AFailedRequestSaysWhetherConfirmRetries) {
    CoinReply full;
    full.retry = true;
    full.message = "座位已满";
    CoinReply unusable = SeatReply(1);
    unusable.ok = true;
    // A seat token has 32 characters, so this one makes an otherwise good reply unusable. Confirm
    // may then retry although the reply does not ask for it, unlike after the plain refusal.
    unusable.seatToken = "short";
    CoinReply refused;
    const std::vector<RequestFailure> cases = {
        {full, "座位已满。确认重试。", true},
        {unusable, "联网同步暂未完成。确认重试。", true},
        {refused, "联网同步暂未完成。", false},
    };
    for (const RequestFailure& c : cases) {
        SCOPED_TRACE(c.heard);
        OpenLobby();
        SitAtThree(c.reply);
        EXPECT_EQ(Last(), c.heard);
        EXPECT_EQ(table->CoinRetry, c.retry);
        EXPECT_EQ(table->TableId, 0);
        EXPECT_EQ(table->LobbyStage, "detail");
        const std::size_t requests = sent.size();
        // After a refusal a list poll is due at once. A request that may be retried holds the
        // polling back, now and 100 s on.
        TickAt(now);
        if (c.retry) {
            // Nothing goes out until "confirm" sends the same request again.
            TickAt(now + 100);
            EXPECT_EQ(sent.size(), requests);
        } else {
            ASSERT_EQ(sent.size(), requests + 1);
            EXPECT_EQ(sent.back(), OnlineText("online.list", ids.back()));
        }
    }
}

TEST_F(OnlineRepliesTest, AReplyBehindTheLeaveWhileSyncingDialogIsTakenSilently) {
    OpenLobby();
    EnterLobby();
    Do("right");
    Do("right");
    Do("confirm");
    Do("confirm");  // 坐下
    Do("back");
    ASSERT_EQ(table->LobbyStage, "disconnect");
    Do("right");
    const std::size_t heard = spoken.size();

    // The seat is taken while the dialog stays on top, with its cursor still on the exit entry
    // chosen above.
    Answer(SeatReply(1));
    EXPECT_EQ(spoken.size(), heard);
    EXPECT_EQ(table->LobbyStage, "disconnect");
    EXPECT_EQ(table->LobbyIndex, 1);
    EXPECT_TRUE(table->Active);
    EXPECT_EQ(table->TableId, 3);

    // Taken without a word, it also set the slow pace of a table not looked at.
    const double answered = now;
    TickAt(answered + 1.99);
    EXPECT_EQ(table->LobbyStage, "disconnect");
    Do("left");
    // The dialog was opened over the table's details, but the player has a seat by now, so
    // cancelling leads to the seated screen and speaks its prompt.
    Do("confirm");  // 取消退出
    EXPECT_EQ(table->LobbyStage, "waiting");
    EXPECT_EQ(Last(), "第3桌。我；阿明，房主。等待房主开始。");
    // The 2 s set by the reply still hold, though the seated screen's own pace is 0.75 s.
    PollAt(answered + 2);
}

}  // namespace
}  // namespace SorrelDesktop
