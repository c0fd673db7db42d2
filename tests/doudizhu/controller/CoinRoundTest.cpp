/*
 * Plays coin rounds against a scripted service and checks what the table sends, says, sounds and
 * keeps. Request texts are captured in a list instead of being sent, and each test hands back
 * receipts through AcceptCoins. Time moves when a test sets now or calls TickAt, so due times such
 * as 0.8 s after a reply can be checked exactly. A receipt carries a revision, a state and often
 * the event that led to it; the table echoes the round and revision in its next request. A reply
 * has to carry the id of the request in flight, which is why Answer uses the newest id.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "CoinBuilders.h"
#include "TableFixture.h"
#include "support/CardText.h"

namespace SorrelDesktop {
namespace {

using Testing::Cards;
using Testing::Combination;
using ::testing::ElementsAre;
using Testing::Event;
using ::testing::IsEmpty;
using Testing::Receipt;
using Testing::StateBuilder;

using Steps = std::vector<std::optional<CoinReceipt>>;

// The request text as the service reads it, with the cards written as players say them.
std::string Request(const std::string& kind, const std::string& id, const std::string& roundId,
                    int revision, int value = 0, const std::string& cards = "") {
    // Joins the counts with commas, with none before the first. An empty cards argument still
    // gives fifteen zeros, as in the requests that play no cards.
    std::string list;
    for (const int n : Cards(cards)) {
        list += (list.empty() ? "" : ",") + std::to_string(n);
    }
    return "{\"kind\":\"" + kind + "\",\"rulesVersion\":2,\"pipelineVersion\":2,\"requestId\":\"" +
           id + "\",\"roundId\":\"" + roundId + "\",\"revision\":" + std::to_string(revision) +
           ",\"value\":" + std::to_string(value) + ",\"cards\":[" + list + "]}";
}

// The player leads from "35" as landlord; seat 1 holds "59", seat 2 "6K".
StateBuilder PlayerLeads() {
    // The builder is returned unfinished, so a test can override parts of it:
    // PlayerLeads().Turn(1).Hand(0, "5") is the position after the player's 3.
    return StateBuilder()
        .Phase(DoudizhuGame::PLAY)
        .Turn(0)
        .Landlord(0)
        .Hand(0, "35")
        .Hand(1, "59")
        .Hand(2, "6K");
}

// Stands in for the service: requests land in sent, and ids count up from id1 in the order the
// table asks for them.
class CoinRoundTest : public Testing::TableTest {
  protected:
    // The hooks go onto the table after Open and before the first command. Neither sent nor ids is
    // emptied here, so a test that opens a second table and expects fixed ids must clear both
    // first.
    void OpenTable(std::int64_t seed = 1) {
        Open(seed);
        table->CoinTransport = [this](const std::string& text) { sent.push_back(text); };
        table->NewRequestId = [this] {
            // The size is read before the new entry is added, so the first id is "id1".
            // emplace_back returns the stored string, which is then handed to the table.
            return ids.emplace_back("id" + std::to_string(ids.size() + 1));
        };
        Do("resume");
    }

    // Answers the request in flight.
    void Answer(CoinReceipt receipt, std::optional<Steps> steps = std::nullopt) {
        // No steps and an empty list of steps are different answers: an empty list replaces what
        // is queued, as AnEmptyStepListEmptiesTheQueue shows.
        CoinReply reply;
        // Assigns just the receipt part of the reply; the id and the steps belong to CoinReply and
        // are filled in afterwards.
        static_cast<CoinReceipt&>(reply) = std::move(receipt);
        reply.requestId = ids.empty() ? "" : ids.back();
        reply.computerSteps = std::move(steps);
        table->AcceptCoins(reply, now);
    }

    // "confirm" at the start and the service's deal.
    void Begin(const CoinState& state) {
        // Leaves the table at revision 1 of round "r1" with nothing in flight, which is what the
        // requests expected later build on. A failed ASSERT here ends this helper, not the calling
        // test.
        Do("confirm");
        ASSERT_EQ(sent.back(), Request("start", ids.back(), "", 0));
        Answer(Receipt(1, state));
        ASSERT_FALSE(table->CoinBusy);
    }

    // Lifts the lowest card and plays it.
    void PlayLowest() {
        // The cursor may be anywhere, so it goes to the first card before lifting. From "35" this
        // plays the 3.
        Do("home");
        Do("up");
        Do("confirm");
    }

    // Texts in the order sent, retries included. The list of ids can be longer, because the table
    // also takes an id when it presents a move it already holds.
    std::vector<std::string> sent;
    std::vector<std::string> ids;
};

TEST_F(CoinRoundTest, TheStartReplyDealsNamesTheOpponentsAndKeepsTheRoundForTheNextRequest) {
    OpenTable();
    Do("confirm");
    // Spelled out instead of built with Request, so a mistake in that helper cannot hide here.
    ASSERT_THAT(sent, ElementsAre("{\"kind\":\"start\",\"rulesVersion\":2,\"pipelineVersion\":2,"
                                  "\"requestId\":\"id1\",\"roundId\":\"\",\"revision\":0,"
                                  "\"value\":0,\"cards\":[0,0,0,0,0,0,0,0,0,0,0,0,0,0,0]}"));
    const std::string oldNames = game->name(1) + game->name(2);
    sequences.clear();

    CoinReceipt reply = Receipt(7, StateBuilder().Turn(0).Hand(0, "3344"));
    reply.coins = 12345;
    reply.roundId = "round-a";
    Answer(reply);

    EXPECT_EQ(game->phase, DoudizhuGame::BID);
    EXPECT_EQ(game->hands[0], Cards("3344"));
    // The test sets no hand for seat 1, so this one is the builder's default.
    EXPECT_EQ(game->hands[1], Cards("44556677889910JJQ"));
    EXPECT_NE(game->name(1) + game->name(2), oldNames);
    EXPECT_EQ(Last(), game->name(1) + "，" + game->name(2) + "。轮到你叫地主，不叫地主。");
    // One sequence with two cues, so the start sound follows the deal instead of overlapping it as
    // a sequence of its own.
    EXPECT_THAT(sequences, ElementsAre(ElementsAre(AudioCue("", "deal"), AudioCue("", "start"))));
    EXPECT_EQ(table->Track, "normal");
    EXPECT_EQ(music.back(), "normal");
    EXPECT_EQ(table->CoinBalance, 12345);
    EXPECT_EQ(table->RoundId, "round-a");
    EXPECT_EQ(table->CoinRevision, 7);
    EXPECT_FALSE(table->CoinBusy);

    Do("confirm");  // the first option: no bid
    // Value 0 is the refusal to bid. The round and revision 7 come from the reply just taken.
    EXPECT_EQ(sent.back(), Request("bid", "id2", "round-a", 7, 0));
}

TEST_F(CoinRoundTest, FollowingComputerMovesArePresentedOneByOneAtTheirDueTimes) {
    OpenTable();
    Begin(PlayerLeads());
    PlayLowest();
    ASSERT_EQ(sent.back(), Request("play", "id2", "r1", 1, 0, "3"));

    // Combination takes the cards, the type and the rank index: 0 for a 3 and, further down, 2 for
    // a 5.
    CoinEvent own = Event("play", 0, 0, "3");
    own.move = Combination("3", DoudizhuGame::SINGLE, 0);
    CoinReceipt reply =
        Receipt(2, PlayerLeads().Turn(1).Hand(0, "5").Target(0, Combination("3", 1, 0)), own);
    // With version 1 the computer moves arrive as steps inside the reply, so the table has nothing
    // to ask for until the player's next turn.
    reply.pipelineVersion = 1;
    // Revisions run on without a gap: 2 for the player's own move, then 3 and 4 for the two steps.
    const CoinReceipt seat1Plays = Receipt(
        3, PlayerLeads().Turn(2).Hand(0, "5").Hand(1, "9").Target(1, Combination("5", 1, 2)),
        Event("play", 1, 0, "5"));
    CoinReceipt seat2Passes = Receipt(
        4, PlayerLeads().Turn(0).Hand(0, "5").Hand(1, "9").Target(1, Combination("5", 1, 2)),
        Event("pass", 2));
    seat2Passes.game->passCount = 1;

    spoken.clear();
    sequences.clear();
    // effectStops keeps counting through the whole test, so the value before the reply is needed
    // to see the one new stop.
    const int stops = effectStops;
    const double arrival = now;
    Answer(reply, Steps{seat1Plays, seat2Passes});

    // Both steps are known by now, but only the player's move is shown: the turn passes to seat 1
    // and its 5 waits.
    EXPECT_THAT(spoken, ElementsAre("轮到下家出牌。"));
    EXPECT_EQ(effectStops, stops + 1);  // earlier sounds give way to the confirmed play
    ASSERT_EQ(sequences.size(), 1U);
    // rfind with position 0 matches only at the start, so this asks whether the voice path begins
    // with seat 0's folder.
    EXPECT_EQ(sequences[0].front().Voice.rfind("voices/" + game->voices[0] + "/", 0), 0U);
    EXPECT_EQ(game->hands[0], Cards("5"));
    EXPECT_DOUBLE_EQ(table->NextComputer, arrival + 0.8);

    // Just short of the 0.8 s, so nothing new may be said.
    TickAt(arrival + 0.79);
    EXPECT_EQ(spoken.size(), 1U);

    TickAt(table->NextComputer);
    EXPECT_THAT(spoken, ElementsAre("轮到下家出牌。", "轮到上家出牌。"));
    EXPECT_EQ(sequences.back().front().Voice.rfind("voices/" + game->voices[1] + "/", 0), 0U);
    EXPECT_EQ(game->hands[1], Cards("9"));
    EXPECT_EQ(game->targetPlayer, 1);
    // The second step follows 0.8 s after the first: 0.8 + 0.8 = 1.6.
    EXPECT_DOUBLE_EQ(table->NextComputer, arrival + 1.6);

    TickAt(arrival + 1.55);
    EXPECT_EQ(spoken.size(), 2U);
    TickAt(table->NextComputer);
    EXPECT_THAT(spoken, ElementsAre("轮到下家出牌。", "轮到上家出牌。", "轮到你出牌。"));
    // It is the player's turn and the queue is used up, so no computer move is due.
    EXPECT_EQ(table->NextComputer, TableController::Never);
    EXPECT_EQ(sent.size(), 2U);  // the moves came with the reply
    EXPECT_EQ(table->CoinRevision, 4);

    Do("pass");
    // This is the third text sent, yet it carries id5: presenting the two queued steps took id3
    // and id4. Revision 4 is that of the last step.
    EXPECT_EQ(sent.back(), Request("pass", "id5", "r1", 4));
}

TEST_F(CoinRoundTest, ABidRepliedWithALaterStateSoundsTheBidAndTellsTheState) {
    OpenTable();
    Begin(StateBuilder().Turn(0));
    // The cursor starts on the refusal, so one step to the left wraps round to the highest bid.
    Do("left");  // the last option: 3
    Do("confirm");
    ASSERT_EQ(sent.back(), Request("bid", "id2", "r1", 1, 3));

    sequences.clear();
    // The service has already moved past the bidding: the landlord is settled and doubling has
    // begun, while the event still reports the bid of 3.
    CoinState after = StateBuilder()
                          .Phase(DoudizhuGame::DOUBLE)
                          .Turn(0)
                          .Landlord(0)
                          .Bid(0, 3)
                          .Hand(0, "345678910JQKA2xX3AA");
    spoken.clear();
    Answer(Receipt(2, after, Event("bid", 0, 3)));

    // The bid from the replayed event, the landlord and the turn from the state.
    EXPECT_EQ(notes.back(), "你是地主，底牌：无。");
    EXPECT_THAT(spoken, ElementsAre("你是地主，底牌：无。", "轮到你选择加倍，不加倍。"));
    ASSERT_EQ(sequences.size(), 1U);
    // The cue comes from the event, in seat 0's voice; the state alone no longer has a bidding
    // turn to sound.
    EXPECT_EQ(sequences[0].front(), AudioCue("voices/" + game->voices[0] + "/order", "landlord"));
    EXPECT_EQ(game->phase, DoudizhuGame::DOUBLE);
    EXPECT_EQ(game->hands[0], Cards("345678910JQKA2xX3AA"));
    EXPECT_EQ(game->bottom, Cards(""));
}

TEST_F(CoinRoundTest, AnUnusableStateMayBeRetriedWithTheSameText) {
    OpenTable();
    Begin(PlayerLeads());
    PlayLowest();
    const std::string play = sent.back();
    const DoudizhuGame::Cards hand = game->hands[0];

    CoinReceipt broken = Receipt(2, PlayerLeads().Turn(1));
    // A deck has four 3s, so five of them cannot be a hand and the whole state is refused.
    broken.game->hand0 = Testing::Counts("33333");
    Answer(broken);
    EXPECT_EQ(Last(), "金币同步失败。确认重试或返回。");
    EXPECT_TRUE(table->CoinRetry);
    EXPECT_FALSE(table->CoinBusy);
    // The refused receipt leaves no trace: hand, turn and revision are as they were before it.
    EXPECT_EQ(game->hands[0], hand);
    EXPECT_EQ(game->turn, 0);
    EXPECT_EQ(table->CoinRevision, 1);

    Do("confirm");
    // The text is the same down to the request id, so the service can recognise the repeat. No new
    // id is taken, and Answer below still matches.
    EXPECT_EQ(sent.back(), play);
    EXPECT_TRUE(table->CoinBusy);
    Answer(Receipt(2, PlayerLeads().Turn(1).Hand(0, "5"), Event("play", 0, 0, "3")));
    EXPECT_EQ(Last(), "轮到下家出牌。");
    EXPECT_EQ(table->CoinRevision, 2);
}

TEST_F(CoinRoundTest, FailedRepliesTellTheReasonAndWhetherConfirmRetries) {
    struct Case {
        bool retry;
        const char* message;
        const char* sentence;
    };
    const Case cases[] = {
        {true, "余额不足", "余额不足。确认重试或返回。"},
        {false, "", "金币同步失败。"},
        {false, "本局已结束", "本局已结束。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sentence);
        // Each case starts counting at id1 again, since the fresh request at the end is expected
        // to carry id3.
        sent.clear();
        ids.clear();
        OpenTable();
        Begin(PlayerLeads());
        PlayLowest();
        const std::string play = sent.back();

        // Has no state. An empty message is replaced by the general sentence, and retry decides
        // whether the hint about confirming is added.
        CoinReceipt failed;
        failed.retry = c.retry;
        failed.message = c.message;
        Answer(failed);
        EXPECT_EQ(Last(), c.sentence);
        EXPECT_EQ(table->CoinRetry, c.retry);
        EXPECT_FALSE(table->CoinBusy);
        EXPECT_EQ(game->hands[0], Cards("35"));

        // The 3 is still lifted after the failure, so confirming is enough both to retry and to
        // ask anew.
        Do("confirm");
        if (c.retry) {
            EXPECT_EQ(sent.back(), play);
        } else {
            // Nothing stands in the way of a fresh request for the same move.
            EXPECT_EQ(sent.back(), Request("play", "id3", "r1", 1, 0, "3"));
        }
    }
}

TEST_F(CoinRoundTest, BrokenFollowingStepsApplyNothing) {
    OpenTable();
    Begin(PlayerLeads());
    PlayLowest();
    CoinReceipt reply = Receipt(2, PlayerLeads().Turn(1).Hand(0, "5"), Event("play", 0, 0, "3"));
    reply.pipelineVersion = 1;
    // Revision 4 straight after 2 leaves out 3. The reply's own receipt would be usable alone, but
    // it is dropped together with the step.
    const CoinReceipt skipsARevision =
        Receipt(4, PlayerLeads().Turn(2).Hand(0, "5"), Event("play", 1, 0, "5"));
    Answer(reply, Steps{skipsARevision});

    EXPECT_EQ(Last(), "牌局连续回执不完整，请确认重试。");
    EXPECT_TRUE(table->CoinRetry);
    EXPECT_EQ(game->hands[0], Cards("35"));
    EXPECT_EQ(game->turn, 0);
    // Still 1, not 2: the steps are checked before any part of the reply is applied.
    EXPECT_EQ(table->CoinRevision, 1);
    Do("confirm");
    EXPECT_EQ(sent.back(), Request("play", "id2", "r1", 1, 0, "3"));
}

TEST_F(CoinRoundTest, RepliesThatAreNotAwaitedAreDroppedUnheard) {
    OpenTable();
    Begin(PlayerLeads());
    spoken.clear();

    // Nothing in flight.
    Answer(Receipt(9, PlayerLeads().Turn(1).Hand(0, "5")));
    // Another request's identifier.
    PlayLowest();
    spoken.clear();
    // Built by hand because Answer would put in id2, the request that is really in flight.
    CoinReply other;
    static_cast<CoinReceipt&>(other) = Receipt(9, PlayerLeads().Turn(1).Hand(0, "5"));
    other.requestId = "id1";
    table->AcceptCoins(other, now);
    // A dropped reply does not end the wait; the play request is still open.
    EXPECT_TRUE(table->CoinBusy);
    // After leaving the table.
    Do("exit");
    Do("confirm");
    ASSERT_TRUE(table->Closed);
    spoken.clear();
    // Carries id2, the id last waited for, so here it is the closed table that turns the reply
    // away.
    Answer(Receipt(9, PlayerLeads().Turn(1).Hand(0, "5")));

    EXPECT_THAT(spoken, IsEmpty());
    // All three replies offered revision 9, and none was taken.
    EXPECT_EQ(table->CoinRevision, 1);
    EXPECT_EQ(table->CoinBalance, 5000);
}

TEST_F(CoinRoundTest, AReplyWhilePausedIsTakenSilently) {
    OpenTable();
    Begin(PlayerLeads());
    PlayLowest();
    Do("pause");
    spoken.clear();
    sequences.clear();
    CoinReceipt reply = Receipt(2, PlayerLeads().Turn(1).Hand(0, "5"), Event("play", 0, 0, "3"));
    reply.pipelineVersion = 1;
    const CoinReceipt seat1Plays =
        Receipt(3, PlayerLeads().Turn(2).Hand(0, "5").Hand(1, "9"), Event("play", 1, 0, "5"));
    Answer(reply, Steps{seat1Plays});

    // The state is applied at once, as the hand below shows, but speech, sounds and the clock for
    // the queued step are held.
    EXPECT_THAT(spoken, IsEmpty());
    EXPECT_THAT(sequences, IsEmpty());
    EXPECT_EQ(table->NextComputer, TableController::Never);
    EXPECT_EQ(game->hands[0], Cards("5"));
    // Left-over cues would sound late on resuming, so they are gone rather than postponed.
    EXPECT_TRUE(game->effect.empty());
    EXPECT_TRUE(game->voiceCues.empty());
    TickAt(now + 5);
    EXPECT_THAT(spoken, IsEmpty());

    Do("resume");
    // Resuming tells the position as it stands. The queued step has survived the pause and gets a
    // full 0.8 s from now.
    EXPECT_THAT(spoken, ElementsAre("轮到下家出牌。"));
    EXPECT_DOUBLE_EQ(table->NextComputer, now + 0.8);
    TickAt(table->NextComputer);
    EXPECT_EQ(Last(), "轮到上家出牌。");
}

TEST_F(CoinRoundTest, AFailureWhilePausedIsStillSpoken) {
    OpenTable();
    Begin(PlayerLeads());
    PlayLowest();
    Do("pause");
    CoinReceipt failed;
    failed.retry = true;
    Answer(failed);
    // Speech is held back for moves but not for failures, because the player has to act on this
    // one.
    EXPECT_EQ(Last(), "金币同步失败。确认重试或返回。");
}

TEST_F(CoinRoundTest, ComputerMovesAreFetchedAheadAndPresentedWhenDue) {
    OpenTable();
    Begin(PlayerLeads());
    PlayLowest();
    CoinReceipt reply = Receipt(2, PlayerLeads().Turn(1).Hand(0, "5"), Event("play", 0, 0, "3"));
    // With version 2 the reply brings no moves; the table asks for each computer move ahead of the
    // time it is due.
    reply.pipelineVersion = 2;
    const double arrival = now;
    Answer(reply, Steps{});

    // The next move is asked for at once, to be presented 0.8 s on.
    EXPECT_EQ(sent.back(), Request("computer", "id3", "r1", 2));
    EXPECT_DOUBLE_EQ(table->NextComputer, arrival + 0.8);
    EXPECT_TRUE(table->CoinBusy);
    Do("confirm");
    // The player's commands wait while a fetch is open.
    EXPECT_EQ(Last(), "正在同步牌局，请稍候。");

    now = arrival + 0.3;
    // Arrives 0.5 s early, so it is queued: the hand of seat 1 keeps its 5 until the due time.
    Answer(Receipt(3, PlayerLeads().Turn(2).Hand(0, "5").Hand(1, "9"), Event("play", 1, 0, "5")));
    EXPECT_EQ(Last(), "正在同步牌局，请稍候。");  // held back until due
    EXPECT_FALSE(table->CoinBusy);
    EXPECT_EQ(game->hands[1], Cards("59"));
    EXPECT_DOUBLE_EQ(table->NextComputer, arrival + 0.8);

    TickAt(arrival + 0.7);
    EXPECT_EQ(Last(), "正在同步牌局，请稍候。");
    TickAt(table->NextComputer);
    EXPECT_EQ(Last(), "轮到上家出牌。");
    EXPECT_EQ(game->hands[1], Cards("9"));
    // Seat 2 is asked for straight away too; this answer comes late.
    EXPECT_EQ(sent.back(), Request("computer", "id5", "r1", 3));
    EXPECT_DOUBLE_EQ(table->NextComputer, arrival + 1.6);
    now = arrival + 3.0;
    Answer(Receipt(4, PlayerLeads().Turn(0).Hand(0, "5").Hand(1, "9"), Event("pass", 2)));
    // The answer came at 3.0 s, after the due time of 1.6 s, so it is due at once instead of 0.8 s
    // later.
    EXPECT_EQ(table->NextComputer, now);
    TickAt(now);
    EXPECT_EQ(Last(), "轮到你出牌。");
    // The start, the play and one request for each of the two computer moves.
    EXPECT_EQ(sent.size(), 4U);
}

TEST_F(CoinRoundTest, AFailedFetchIsAskedAgainWhenDue) {
    OpenTable();
    Begin(PlayerLeads());
    PlayLowest();
    CoinReceipt reply = Receipt(2, PlayerLeads().Turn(1).Hand(0, "5"), Event("play", 0, 0, "3"));
    reply.pipelineVersion = 2;
    const double arrival = now;
    Answer(reply, Steps{});
    ASSERT_EQ(sent.back(), Request("computer", "id3", "r1", 2));

    now = arrival + 0.2;
    Answer(CoinReceipt{});  // neither carried out nor to be retried
    EXPECT_EQ(Last(), "金币同步失败。");
    // The move stays due when it was to be presented.
    const double due = table->NextComputer;
    EXPECT_DOUBLE_EQ(due, arrival + 0.8);
    TickAt(due);
    // A failure without retry leads to a new id, here id4, for the same revision.
    EXPECT_EQ(sent.back(), Request("computer", "id4", "r1", 2));

    // Still taken as the move fetched ahead: queued, then presented.
    now = due + 0.1;
    // Even past its due time the move goes through the queue, so the old sentence stands until the
    // next tick.
    Answer(Receipt(3, PlayerLeads().Turn(2).Hand(0, "5").Hand(1, "9"), Event("play", 1, 0, "5")));
    EXPECT_EQ(Last(), "金币同步失败。");
    TickAt(now);
    EXPECT_EQ(Last(), "轮到上家出牌。");
}

TEST_F(CoinRoundTest, TheWithoutFetchingComputerMoveIsAnnouncedOnArrival) {
    OpenTable();
    Begin(StateBuilder().Turn(1));
    // Without fetching ahead, the request itself waits for the 0.8 s, and the answer is then told
    // without a further delay.
    ASSERT_DOUBLE_EQ(table->NextComputer, now + 0.8);
    TickAt(table->NextComputer);
    EXPECT_EQ(sent.back(), Request("computer", "id2", "r1", 1));
    Answer(Receipt(2, StateBuilder().Turn(2).Bid(1, 1), Event("bid", 1, 1)));
    EXPECT_EQ(Last(), "轮到上家叫地主。");
    EXPECT_EQ(sequences.back().front().Voice, "voices/" + game->voices[1] + "/order");
}

TEST_F(CoinRoundTest, AnEmptyStepListEmptiesTheQueue) {
    OpenTable(1);
    now = 100.0;
    // A look at the cards with seat 1's bid already queued behind it.
    Do("confirm");
    // The look lasts 1000 ms, from 100.0 to 101.0. The bid queued behind it must wait until the
    // look is over.
    CoinReceipt start = Receipt(1, StateBuilder().Turn(1).Preview(1, 1000));
    start.pipelineVersion = 1;
    const CoinReceipt queued = Receipt(2, StateBuilder().Turn(2).Bid(1, 1), Event("bid", 1, 1));
    Answer(start, Steps{queued});

    TickAt(101.0);
    ASSERT_EQ(sent.back(), Request("sync", "id2", "r1", 1));
    CoinReceipt synced = Receipt(1, StateBuilder().Turn(1));
    synced.pipelineVersion = 1;
    // The revision is the same as before, but the empty list still replaces the queue and with it
    // the bid at revision 2.
    Answer(synced, Steps{});
    EXPECT_EQ(Last(), "轮到下家叫地主。");
    TickAt(table->NextComputer);
    // The queued bid is gone: the move is asked for.
    EXPECT_EQ(sent.back(), Request("computer", "id3", "r1", 1));
    // The queued bid by seat 1 was dropped without being applied.
    EXPECT_EQ(game->bidder, -1);
}

TEST_F(CoinRoundTest, ThePreviewClockNeverLengthensTheSameLook) {
    OpenTable();
    now = 100.0;
    Do("confirm");
    // 20000 ms counted from 100.0 put the deadline at 120.0.
    Answer(Receipt(1, StateBuilder().Turn(0).Preview(555, 20000)));
    EXPECT_EQ(Last(),
              game->name(1) + "，" + game->name(2) + "。看牌时间剩余20秒，结束后开始叫地主。");

    TickAt(112.3);
    // 7.7 s are left, and part of a second counts as a whole one.
    EXPECT_EQ(game->previewRemainingSeconds, 8);
    spoken.clear();
    Do("confirm");
    EXPECT_THAT(spoken, ElementsAre("看牌时间剩余8秒，结束后开始叫地主。"));
    // Confirming during the look tells the time left and sends nothing; the start is still the one
    // request.
    EXPECT_EQ(sent.size(), 1U);

    TickAt(119.9);
    EXPECT_EQ(sent.size(), 1U);
    TickAt(120.0);
    ASSERT_EQ(sent.back(), Request("sync", "id2", "r1", 1));

    // The same look reported again with time left keeps its deadline, says
    // nothing, and is asked about again at once.
    now = 120.5;
    spoken.clear();
    // Taken at its word, this would move the deadline to 139.5. The table keeps 120.0, which has
    // passed, so 0 seconds remain.
    Answer(Receipt(1, StateBuilder().Turn(0).Preview(555, 19000)));
    EXPECT_THAT(spoken, IsEmpty());
    EXPECT_EQ(game->previewRemainingSeconds, 0);
    TickAt(120.6);
    ASSERT_EQ(sent.back(), Request("sync", "id3", "r1", 1));

    // A new deal is a new look with its own deadline.
    Answer(Receipt(1, StateBuilder().Turn(0).Deal(2).Preview(555, 20000)));
    EXPECT_EQ(game->previewRemainingSeconds, 20);
    TickAt(140.5);
    EXPECT_EQ(sent.size(), 3U);
    TickAt(141.0);
    ASSERT_EQ(sent.back(), Request("sync", "id4", "r1", 1));

    Answer(Receipt(2, StateBuilder().Turn(0).Deal(2)));
    EXPECT_EQ(Last(), "轮到你叫地主，不叫地主。");
    EXPECT_EQ(game->previewRemainingSeconds, 0);
}

TEST_F(CoinRoundTest, TheCursorStaysDuringPlayAndWhileBrowsingTheHandInAChoice) {
    OpenTable();
    Begin(PlayerLeads().Hand(0, "3599"));
    PlayLowest();
    // The cursor is a rank index, not a position in the hand: 3 is 0, so 9 is 6.
    game->cursor = 6;  // the 9s
    Answer(Receipt(2, PlayerLeads().Turn(1).Hand(0, "599"), Event("play", 0, 0, "3")));
    EXPECT_EQ(game->cursor, 6);

    // After a bid the cursor goes back to the first card...
    sent.clear();
    ids.clear();
    OpenTable();
    Begin(StateBuilder().Turn(0).Hand(0, "3599"));
    Do("confirm");
    game->cursor = 6;
    Answer(Receipt(2, StateBuilder().Turn(1).Hand(0, "3599"), Event("bid", 0, 0)));
    EXPECT_EQ(game->cursor, 0);

    // ...unless the player is browsing the hand meanwhile.
    TickAt(table->NextComputer);
    ASSERT_EQ(sent.back(), Request("computer", "id3", "r1", 2));
    Do("down");
    // Moves over the ranks held, 3 to 5 to 9, which is 0 to 2 to 6.
    Do("right");
    Do("right");
    ASSERT_EQ(game->cursor, 6);
    Answer(Receipt(3, StateBuilder().Turn(2).Hand(0, "3599").Bid(1, 1), Event("bid", 1, 1)));
    EXPECT_EQ(game->cursor, 6);
}

TEST_F(CoinRoundTest, TheResultTellsTheCoinChangeAndBalance) {
    OpenTable();
    // A single card, so playing it ends the round.
    Begin(PlayerLeads().Hand(0, "3"));
    PlayLowest();
    CoinReceipt reply =
        Receipt(2, PlayerLeads().Hand(0, "").Won(0, 40).Target(0, Combination("3", 1, 0)),
                Event("play", 0, 0, "3"));
    // The change of 40 and the new balance are separate values in the reply; 5000 + 40 agree here.
    reply.coins = 5040;
    Answer(reply);
    EXPECT_EQ(Last(), "你赢了。获得40金币，余额5040金币。回车再来一局。");
    EXPECT_EQ(table->CoinDelta, 40);
    EXPECT_EQ(sequences.back().back(), AudioCue("", "win"));
}

TEST_F(CoinRoundTest, ChangesAndBalancesAtTheirLimitsAreToldInFull) {
    struct Case {
        int winner;
        std::int64_t delta;
        std::int64_t coins;
        const char* heard;
    };
    // 9007199254740991 is 2^53 - 1, up to which a double holds every integer exactly. A loss is
    // told as a positive amount with the word for deducting.
    const Case cases[] = {
        {0, 38400, 9007199254740991,
         "你赢了。获得38400金币，余额9007199254740991金币。回车再来一局。"},
        {1, -38400, 0, "你输了。扣除38400金币，余额0金币。回车再来一局。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.heard);
        // The lists are not cleared between the cases; Begin compares with the newest id, so
        // running numbers do no harm.
        OpenTable();
        Begin(PlayerLeads().Hand(0, "3"));
        PlayLowest();
        CoinReceipt reply = Receipt(
            2, PlayerLeads().Hand(0, "").Won(c.winner, c.delta).Target(0, Combination("3", 1, 0)),
            Event("play", 0, 0, "3"));
        reply.coins = c.coins;
        Answer(reply);
        EXPECT_EQ(Last(), c.heard);
    }
}

// Values past what a real round can have are never said nor computed with:
// the player hears the retry sentence and the round stays as it was.
TEST_F(CoinRoundTest, ValuesNoRoundCanHaveAreAFailureThatMayBeRetried) {
    struct Case {
        const char* what;
        void (*change)(CoinReceipt&);
    };
    // Each change spoils one value. Negating -2^63 would overflow a signed 64-bit integer, so that
    // change must be refused before its amount is worked out.
    const Case cases[] = {
        {"a coin change of -2^63",
         [](CoinReceipt& r) { r.game->deltas[0] = std::numeric_limits<std::int64_t>::min(); }},
        {"a balance of -2147483647", [](CoinReceipt& r) { r.coins = -2147483647; }},
        {"a bomb count of -2^31",
         [](CoinReceipt& r) { r.game->bombCount = std::numeric_limits<std::int32_t>::min(); }},
        {"a negative rocket count", [](CoinReceipt& r) { r.game->rocketCount = -1; }},
        {"a negative double count", [](CoinReceipt& r) { r.game->doubleCount = -1; }},
        {"a bid of 2147483647",
         [](CoinReceipt& r) { r.game->highBid = std::numeric_limits<std::int32_t>::max(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sent.clear();
        ids.clear();
        OpenTable();
        Begin(PlayerLeads().Hand(0, "3"));
        PlayLowest();
        const std::string play = sent.back();
        // Marks where the new sentences begin, so the check below sees just those caused by the
        // spoiled reply.
        const std::size_t heard = spoken.size();
        // The same winning reply that is accepted in the result test, so a refusal can only come
        // from the changed value.
        CoinReceipt reply =
            Receipt(2, PlayerLeads().Hand(0, "").Won(0, 40).Target(0, Combination("3", 1, 0)),
                    Event("play", 0, 0, "3"));
        c.change(reply);
        Answer(reply);
        EXPECT_THAT(std::vector<std::string>(spoken.begin() + static_cast<std::ptrdiff_t>(heard),
                                             spoken.end()),
                    ElementsAre("金币同步失败。确认重试或返回。"));
        EXPECT_TRUE(table->CoinRetry);
        EXPECT_EQ(table->CoinBalance, 5000);
        // The reply also announced a win of 40, and none of it may have been booked.
        EXPECT_EQ(table->CoinDelta, 0);
        EXPECT_EQ(game->phase, DoudizhuGame::PLAY);
        EXPECT_EQ(game->hands[0], Cards("3"));
        Do("confirm");
        EXPECT_EQ(sent.back(), play);
    }
}

TEST_F(CoinRoundTest, AnOnlineStateIsMirroredWithItsVoices) {
    OpenTable();
    // No round is started; the round and balance are set by hand because the voices and the
    // closing sentence depend on them.
    table->RoundId = "r1";
    table->CoinBalance = 980;
    game->hands[0] = Cards("3");
    game->selected = Cards("3");
    game->cursor = 0;
    table->BidIndex = 3;

    // The other hands are empty because an online state gives their sizes in remaining, not their
    // cards.
    CoinState g = StateBuilder().Turn(1).Hand(0, "3").Hand(1, "").Hand(2, "").Bid(2, 2);
    g.remaining = {1, 17, 16};
    g.players = {"你", "阿明", "b"};
    g.baseScore = 0;
    TableControllerTestAccess::ApplyOnlineState(*table, g);

    // FNV-1a over the UTF-16 units of "r1:" + name: 你 even, 阿明 odd, b even.
    EXPECT_EQ(game->voices, (std::array<std::string, 3>{"male", "female", "male"}));
    EXPECT_EQ(game->players, (std::array<std::string, 3>{"你", "阿明", "b"}));
    EXPECT_EQ(game->networkCounts, (std::array<int, 3>{1, 17, 16}));
    // Seat 1's hand is empty, so the 17 comes from the network counts.
    EXPECT_EQ(game->handCount(1), 17);
    // The state has a base score of 0, which is replaced by 100.
    EXPECT_EQ(game->baseScore, 100);
    EXPECT_EQ(game->rulesVersion, 2);
    EXPECT_EQ(game->highBid, 2);
    EXPECT_EQ(game->selected, Cards("3"));  // the same hand keeps what is lifted
    EXPECT_EQ(table->BidIndex, 0);          // a new choice starts on 不叫地主
    table->BidIndex = 3;
    TableControllerTestAccess::ApplyOnlineState(*table, g);
    // With a high bid of 2 there are two options, so index 3 is pulled back to the last one, 1.
    EXPECT_EQ(table->BidIndex, 1);  // the same choice keeps its cursor; options are 0 and 3
    EXPECT_EQ(game->message, "轮到下家叫地主。");
    EXPECT_EQ(table->NextComputer, TableController::Never);

    // Voices named by the state take the place of those derived from the names.
    g.voices = {"female", "female", "male"};
    g.hand0 = Testing::Counts("4");
    g.remaining[0] = 1;
    g.phase = DoudizhuGame::END;
    g.deltas = {-20, 10, 10};
    TableControllerTestAccess::ApplyOnlineState(*table, g);
    EXPECT_EQ(game->voices, (std::array<std::string, 3>{"female", "female", "male"}));
    // The 3 is no longer held, so the selection is emptied and the cursor moves to the one rank
    // left, index 1 for the 4.
    EXPECT_EQ(game->selected, Cards(""));
    EXPECT_EQ(game->cursor, 1);
    EXPECT_EQ(game->hands[1], Cards(""));
    EXPECT_EQ(game->message, "本局已结束。金币变化-20，余额980金币。");
}

}  // namespace
}  // namespace SorrelDesktop
