/*
 * Plays simulated clients against the coin service and checks what they are told about a shared
 * table: seating, deals, bids, timeouts, leaving, settlement and refusals. Requests travel through
 * Send, and a client's picture of the table (state, revision, seat, coins and heard events) is as
 * old as its last reply. Time is the fixture's own clock, moved by hand; the Wait helper steps it,
 * ticks the service and polls, in that order. Game state is told from the viewer's seat, so seat
 * numbers must be converted before two players' views are compared.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>

#include "coin/CoinFixture.h"
#include "coin/SecureToken.h"

namespace SorrelDesktop::Coin::Testing {
namespace {

using ::testing::ElementsAre;

// Three clients share one service and one clock. The helpers bring them to a known point with
// their views up to date, which ToAct and the move checks rely on.
class OnlineTableTest : public CoinTest {
  public:
    void SetUp() override {
        CoinTest::SetUp();
        players = {&a, &b, &c};
    }

    void SeatAll(int table = 2) {
        // At an empty table this order gives a, b and c the seats 0, 1 and 2 and makes a the host,
        // the one who may start a round.
        for (OnlinePlayer* p : players) {
            // A failed ASSERT leaves this helper but not the test that called it, so the test goes
            // on with fewer players seated.
            ASSERT_TRUE(p->Send("online.sit", table).ok);
        }
        // Those who sat early have not yet heard of later arrivals. Polling and then draining
        // Heard leaves no seating news to disturb a test's own event checks.
        for (OnlinePlayer* p : players) {
            p->Poll();
            p->Heard();
        }
    }

    void PollAll() {
        for (OnlinePlayer* p : players) {
            ASSERT_TRUE(p->Poll().ok);
        }
    }

    // Everyone seated, a round dealt and its look at the cards over.
    void StartRound() {
        SeatAll();
        ASSERT_TRUE(a.Send("online.start").ok);
        Wait(OnlineTableLook);
        for (OnlinePlayer* p : players) {
            p->Heard();
        }
    }

    void Wait(double seconds) {
        now += seconds;
        // A single Tick covers the whole step, however long, so turns that ran out one after
        // another within it are taken in one go. The polls come after it, or the players would
        // still hold the old state.
        service->Tick(now);
        PollAll();
    }

    // The player whose turn it is, as everyone's view agrees.
    OnlinePlayer& ToAct() {
        // turn counts from the viewer, with 0 for the viewer's own turn, so adding the viewer's
        // seat gives the table seat: seen from seat 2, turn 1 is (2 + 1) % 3 = seat 0.
        const int seat = (a.seat + a.state->turn) % 3;
        for (OnlinePlayer* p : players) {
            // This also fails when one of the three has not polled since the last move, so poll
            // everyone before asking whose turn it is.
            EXPECT_EQ((p->seat + p->state->turn) % 3, seat);
        }
        for (OnlinePlayer* p : players) {
            if (p->seat == seat) {
                return *p;
            }
        }
        ADD_FAILURE() << "nobody sits in the seat to act";
        // A reference has to be returned even on failure; the test is already marked as failed by
        // then.
        return a;
    }

    // Takes a seat number of the table, not one counted from a viewer, and compares it with the
    // seat the clients were last told.
    OnlinePlayer& InSeat(int tableSeat) {
        for (OnlinePlayer* p : players) {
            if (p->seat == tableSeat) {
                return *p;
            }
        }
        ADD_FAILURE() << "nobody in seat " << tableSeat;
        return a;
    }

    // In seconds, while the replies give the same span in milliseconds, as 20000.
    static constexpr double OnlineTableLook = 20;

    OnlinePlayer a{*this, {"alice", "阿明"}};
    OnlinePlayer b{*this, {"bob", "小雨"}};
    OnlinePlayer c{*this, {"carol", ""}};
    std::vector<OnlinePlayer*> players;
};

TEST_F(OnlineTableTest, TheFirstToSitHostsAndTheHostRolePassesOn) {
    const CoinReply list = a.Send("online.list");
    ASSERT_TRUE(list.ok);
    EXPECT_EQ(list.tableId, 0);
    ASSERT_EQ(list.tables.size(), 5u);
    for (std::size_t i = 0; i < list.tables.size(); ++i) {
        // Ids count from 1 and the list from 0, so table 2 is tables[1] in the checks of this
        // file.
        EXPECT_EQ(list.tables[i]->id, static_cast<int>(i) + 1);
        EXPECT_EQ(list.tables[i]->count, 0);
    }

    const CoinReply sat = a.Send("online.sit", 2);
    ASSERT_TRUE(sat.ok);
    EXPECT_EQ(sat.tableId, 2);
    EXPECT_EQ(sat.seat, 0);
    EXPECT_TRUE(sat.host);
    EXPECT_TRUE(SecureToken::IsHex(sat.seatToken));
    EXPECT_THAT(a.Heard(), ElementsAre("sat:阿明"));

    ASSERT_TRUE(b.Send("online.sit", 2).ok);
    EXPECT_FALSE(b.host);
    EXPECT_NE(b.seatToken, a.seatToken);
    EXPECT_THAT(b.Heard(), ElementsAre("sat:小雨"));  // nothing from before b sat
    ASSERT_TRUE(c.Send("online.sit", 2).ok);
    EXPECT_THAT(c.Heard(), ElementsAre("sat:玩家"));
    // Others' arrivals reach a only with a poll. The event of a's own seat was drained above, so
    // just the two later ones remain.
    a.Poll();
    EXPECT_THAT(a.Heard(), ElementsAre("sat:小雨", "sat:玩家"));
    const LobbyTable& full = *a.tables[1];
    EXPECT_EQ(full.count, 3);
    EXPECT_TRUE(full.seats[0]->host);
    EXPECT_EQ(full.seats[1]->nickname, "小雨");

    // Drains what b had still to hear of c's arrival, so that the next check sees nothing but the
    // effects of the leave.
    b.Poll();
    b.Heard();
    const CoinReply left = a.Send("online.leave");
    ASSERT_TRUE(left.ok);
    EXPECT_EQ(left.tableId, 0);
    EXPECT_EQ(left.seatToken, "");
    b.Poll();
    EXPECT_THAT(b.Heard(), ElementsAre("left:阿明", "host:小雨"));
    EXPECT_TRUE(b.host);
    c.Poll();
    EXPECT_FALSE(c.host);

    // One seat per account; a full table takes nobody more.
    EXPECT_EQ(c.Send("online.sit", 3).message, "你已在第2桌就座，请先离席");
    OnlinePlayer d(*this, {"dan", "阿东"});
    OnlinePlayer e(*this, {"eve", "小芳"});
    ASSERT_TRUE(d.Send("online.sit", 2).ok);
    // Seat 0 is the one a gave up; the others kept their numbers when it became free.
    EXPECT_EQ(d.seat, 0);
    EXPECT_EQ(e.Send("online.sit", 2).message, "这张牌桌已满");
    EXPECT_EQ(e.Send("online.sit", 9).message, "没有这张牌桌");
}

TEST_F(OnlineTableTest, OnlyTheHostStartsAndOnlyWithThreeSeated) {
    ASSERT_TRUE(a.Send("online.sit", 2).ok);
    ASSERT_TRUE(b.Send("online.sit", 2).ok);
    // The host is refused with two seated and a guest with three, so either refusal has one
    // possible cause.
    EXPECT_EQ(a.Send("online.start").message, "三人坐齐后才能开始游戏");
    ASSERT_TRUE(c.Send("online.sit", 2).ok);
    EXPECT_EQ(b.Send("online.start").message, "只有房主可以开始游戏");

    const CoinReply started = a.Send("online.start");
    ASSERT_TRUE(started.ok) << started.message;
    EXPECT_TRUE(SecureToken::IsHex(started.roundId));
    EXPECT_TRUE(started.tables[1]->playing);
    EXPECT_EQ(a.Send("online.start").message, "本局正在进行中");

    // Each player sees the own hand only, the others' counts, names from the own seat.
    b.Poll();
    const CoinState& seen = *b.state;
    EXPECT_EQ(DoudizhuGame::count(ToCards(seen.hand0)), 17);
    EXPECT_EQ(DoudizhuGame::count(ToCards(seen.hand1)), 0);
    EXPECT_EQ(DoudizhuGame::count(ToCards(seen.hand2)), 0);
    EXPECT_EQ(DoudizhuGame::count(ToCards(seen.bottom)), 0);
    // Three hands of 17 make 51 cards; the remaining 3 are the bottom, which nobody is shown yet.
    EXPECT_THAT(seen.remaining, ElementsAre(17, 17, 17));
    // The list starts at the viewer: b sits in seat 1, so it runs through seats 1, 2 and 0.
    EXPECT_THAT(seen.players, ElementsAre("小雨", "玩家", "阿明"));
    EXPECT_EQ(b.roundId, started.roundId);
}

TEST_F(OnlineTableTest, EveryDealIsFollowedByATwentySecondLook) {
    SeatAll();
    ASSERT_TRUE(a.Send("online.start").ok);
    EXPECT_EQ(a.state->phase, DoudizhuGame::PREVIEW);
    EXPECT_EQ(a.state->previewRemainingMs, 20000);
    const std::int64_t until = a.state->previewUntilMs;
    EXPECT_GE(until, 1);

    // The clock moves without a Tick. The remaining time is worked out for the reply, 20 - 12.5 =
    // 7.5 seconds, while the moment the look ends stays fixed.
    now += 12.5;
    PollAll();
    EXPECT_EQ(a.state->phase, DoudizhuGame::PREVIEW);
    EXPECT_EQ(a.state->previewRemainingMs, 7500);
    EXPECT_EQ(a.state->previewUntilMs, until);
    // It is this player's turn already, so the look alone is the reason for the refusal.
    EXPECT_EQ(ToAct().Move("bid", 1).message, "看牌时间未结束，请稍候");

    const int before = a.revision;
    // 12.5 + 7.5 reaches the 20 seconds exactly, and the limit itself counts as over. The revision
    // must rise although nobody moved, since a move is checked against it.
    Wait(7.5);
    EXPECT_EQ(a.state->phase, DoudizhuGame::BID);
    EXPECT_GT(a.revision, before);

    // Nobody bids: the cards are dealt again and looked at again.
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(ToAct().Move("bid", 0).ok);
        // The next bidder needs the new turn and revision, or ToAct would see differing views and
        // the bid would be refused as out of date.
        PollAll();
    }
    EXPECT_EQ(a.state->phase, DoudizhuGame::PREVIEW);
    EXPECT_EQ(a.state->dealNumber, 2);
    EXPECT_EQ(a.state->previewRemainingMs, 20000);
    // A new end moment tells the second look from the first, although both last 20 seconds.
    EXPECT_NE(a.state->previewUntilMs, until);
    ASSERT_FALSE(b.heard.empty());
    // The redeal is told as part of the third bid's own event, and that bid was a player's, not
    // the table's.
    const LobbyEvent& third = b.heard.back();
    EXPECT_EQ(third.kind, "action");
    EXPECT_TRUE(third.action->redeal);
    EXPECT_FALSE(third.automatic);
}

TEST_F(OnlineTableTest, ATurnLeftAloneIsTakenForThePlayerAfterThirtySeconds) {
    StartRound();
    // The first bidder takes the landlord with 3; nobody else acts any more.
    OnlinePlayer& landlord = ToAct();
    ASSERT_TRUE(landlord.Move("bid", 3).ok);
    PollAll();
    EXPECT_EQ(landlord.state->landlord, 0);
    EXPECT_EQ(DoudizhuGame::count(ToCards(landlord.state->hand0)), 20);
    EXPECT_EQ(DoudizhuGame::count(ToCards(a.state->bottom)),
              3);  // shown once the landlord is known
    // Emptied so that the last event heard below cannot be the bid.
    for (OnlinePlayer* p : players) {
        p->heard.clear();
    }

    // The turn is still open at 29 seconds and is taken at exactly 30.
    Wait(29);
    EXPECT_EQ(a.state->doubleCount, 0);
    Wait(1);
    ASSERT_EQ(a.state->doubleCount, 1);
    ASSERT_FALSE(a.heard.empty());
    const LobbyEvent first = a.heard.back();
    EXPECT_TRUE(first.automatic);
    EXPECT_EQ(first.action->kind, "double");
    EXPECT_EQ(first.action->value, 0);

    // Every turn that runs out is taken: two more doubles, then the landlord's
    // lead (the lowest single), then a pass.
    const Cards hand = ToCards(landlord.state->hand0);
    // Two turns of 30 seconds run out within this one step, and the single Tick has to take both
    // of them in order.
    Wait(60);
    EXPECT_EQ(a.state->phase, DoudizhuGame::PLAY);
    EXPECT_THAT(landlord.state->doubleChoices, ElementsAre(0, 0, 0));
    Wait(30);
    const LobbyEvent lead = landlord.heard.back();
    EXPECT_TRUE(lead.automatic);
    ASSERT_EQ(lead.action->kind, "play");
    // Cards holds a count for each rank, lowest first, so the first count above zero is the lowest
    // rank held: counts of 0, 2, 1 give index 1. The landlord holds 20 cards here, so the search
    // finds one.
    const int lowest = static_cast<int>(
        std::find_if(hand.begin(), hand.end(), [](int n) { return n > 0; }) - hand.begin());
    Cards single{};
    single[static_cast<std::size_t>(lowest)] = 1;
    EXPECT_EQ(ToCards(lead.action->cards), single);
    // One card of the landlord's 20 is gone.
    EXPECT_EQ(lead.action->remaining, 19);
    Wait(30);
    const LobbyEvent pass = a.heard.back();
    EXPECT_TRUE(pass.automatic);
    EXPECT_EQ(pass.action->kind, "pass");
}

TEST_F(OnlineTableTest, EveryThirdTableIsASlowOneWhoseTurnsLastSixtySeconds) {
    const CoinReply list = a.Send("online.list");
    std::vector<int> seconds;
    for (const auto& table : list.tables) {
        seconds.push_back(table->turnSeconds);
    }
    EXPECT_THAT(seconds, ElementsAre(30, 30, 60, 30, 30));

    SeatAll(3);
    ASSERT_TRUE(a.Send("online.start").ok);
    EXPECT_EQ(a.state->turnRemainingMs, 0);  // no turn runs while the cards are looked at
    Wait(OnlineTableLook);
    EXPECT_EQ(a.state->turnRemainingMs, 60000);
    // A table with 30-second turns would have taken the first bid long before this.
    Wait(59);
    EXPECT_EQ(a.state->bidCount, 0);
    EXPECT_EQ(a.state->turnRemainingMs, 1000);
    Wait(1);
    EXPECT_EQ(a.state->bidCount, 1);
    EXPECT_TRUE(a.heard.back().automatic);
}

TEST_F(OnlineTableTest, ASeatWhoseTimeRanOutTwiceInARowIsPlayedUntilItsPlayerActs) {
    StartRound();
    OnlinePlayer& landlord = ToAct();
    ASSERT_TRUE(landlord.Move("bid", 3).ok);
    PollAll();
    OnlinePlayer& next = InSeat((landlord.seat + 1) % 3);
    OnlinePlayer& last = InSeat((landlord.seat + 2) % 3);
    Wait(30);  // the landlord's double runs out: once
    EXPECT_FALSE(landlord.Poll().autoPlay);
    // The two farmers' doubles run out here, one in either wait, which leaves both of them at one
    // timeout when the landlord's second comes.
    Wait(30);
    Wait(30);
    Wait(30);  // the landlord's lead runs out: twice in a row
    EXPECT_TRUE(landlord.Poll().autoPlay);
    EXPECT_FALSE(next.Poll().autoPlay);

    // A move of the player's own counts as being back.
    ASSERT_EQ((next.seat + next.state->turn) % 3, next.seat);
    // MyMove is a request from the player, so it clears the timeout left over from the double. The
    // last seat makes no such move and keeps its count.
    ASSERT_TRUE(next.MyMove().ok);
    PollAll();
    EXPECT_FALSE(next.Poll().autoPlay);
    Wait(30);  // the last seat's answer runs out: its second in a row
    EXPECT_TRUE(last.Poll().autoPlay);

    // The landlord's turn is played by the computer strategy two seconds in.
    ASSERT_EQ(landlord.state->turn, 0);
    // The expected choice is worked out from the landlord's view before the clock moves, because
    // the play changes the hand and the target. With a negative targetPlayer the target stays
    // empty and is not read.
    std::optional<DoudizhuGame::Move> target;
    const CoinState& seen = *landlord.state;
    if (seen.targetPlayer >= 0) {
        target = DoudizhuGame::Move(ToCards(seen.target->cards), seen.target->type,
                                    seen.target->high, seen.target->span);
    }
    const Cards chosen = DoudizhuStrategy::Choose(
        ToCards(seen.hand0), target, seen.targetPlayer, 0, 0,
        {seen.remaining[0], seen.remaining[1], seen.remaining[2]}, ToCards(seen.discarded));
    // A seat that is being played for gets 2 seconds instead of the table's 30.
    EXPECT_EQ(seen.turnRemainingMs, 2000);
    landlord.heard.clear();
    Wait(1.9);
    EXPECT_TRUE(landlord.heard.empty());
    Wait(0.1);
    ASSERT_FALSE(landlord.heard.empty());
    const LobbyEvent& played = landlord.heard.back();
    EXPECT_TRUE(played.automatic);
    // A choice of no cards is expected as a pass, which carries an empty set of cards, so the next
    // comparison holds for either kind.
    EXPECT_EQ(played.action->kind, DoudizhuGame::count(chosen) > 0 ? "play" : "pass");
    EXPECT_EQ(ToCards(played.action->cards), chosen);

    // The next seat plays, the last seat is played for; then the landlord
    // asks for the seat back and gets the whole turn again.
    ASSERT_TRUE(next.MyMove().ok);
    // Two seconds are enough for the last seat because it is being played for; a present player
    // would still have 28 seconds left.
    Wait(2);
    ASSERT_EQ(landlord.state->turn, 0);
    const CoinReply back = landlord.Send("online.attend");
    ASSERT_TRUE(back.ok);
    EXPECT_FALSE(back.autoPlay);
    EXPECT_EQ(landlord.state->turnRemainingMs, 30000);
    // Far beyond the 2 seconds after which the seat would have been played for, and one second
    // short of the full turn.
    Wait(29);
    EXPECT_EQ(landlord.state->turn, 0);
}

TEST_F(OnlineTableTest, LeavingAfterTheLandlordIsKnownLosesForTheLeaversSide) {
    for (const bool landlordLeaves : {false, true}) {
        SCOPED_TRACE(landlordLeaves ? "landlord leaves" : "farmer leaves");
        StartRound();
        // The second pass starts from the balances the first one left, so the test compares
        // changes and not totals.
        std::map<const OnlinePlayer*, std::int64_t> before;
        for (const OnlinePlayer* p : players) {
            before[p] = p->coins;
        }
        OnlinePlayer& landlord = ToAct();
        ASSERT_TRUE(landlord.Move("bid", 3).ok);
        PollAll();
        OnlinePlayer& farmer = InSeat((landlord.seat + 1) % 3);
        OnlinePlayer& partner = InSeat((landlord.seat + 2) % 3);
        OnlinePlayer& leaver = landlordLeaves ? landlord : farmer;
        // The stayer is a farmer in both passes, so it shares the loss when its partner leaves and
        // wins when the landlord does.
        OnlinePlayer& stayer = landlordLeaves ? farmer : partner;
        // Drains the bid so that the first two events heard afterwards come from the leave.
        stayer.Heard();

        ASSERT_TRUE(leaver.Send("online.leave").ok);
        EXPECT_EQ(leaver.tableId, 0);
        ASSERT_TRUE(stayer.Poll().ok);
        // A player without a nickname is told to the others under a stock name, and the expected
        // events have to use it too.
        const std::string name = leaver.caller.nickname.empty() ? "玩家" : leaver.caller.nickname;
        const auto told = stayer.Heard();
        ASSERT_GE(told.size(), 2u);
        // The round is settled before the seat is given up, so the end is told first and the
        // departure second.
        EXPECT_EQ(told[0], "finished:" + name + "离席，按认输结算");
        EXPECT_EQ(told[1], "left:" + name);
        ASSERT_EQ(stayer.state->phase, DoudizhuGame::END);
        // winner and landlord are counted from the same viewer and can be compared directly. The
        // check for 0 or more keeps a round without a winner from passing as the landlord's win.
        EXPECT_EQ(stayer.state->winner >= 0 && (stayer.state->winner == stayer.state->landlord),
                  !landlordLeaves);

        // Base 10 × bid 3, nothing doubled yet: 30 coins a share.
        const std::int64_t share = landlordLeaves ? -30 : 30;
        // The list can be asked for without a seat, so it brings the new balance to the one who
        // left as well.
        for (OnlinePlayer* p : players) {
            ASSERT_TRUE(p->Send("online.list").ok);
        }
        EXPECT_EQ(landlord.coins - before[&landlord], 2 * share);
        EXPECT_EQ(farmer.coins - before[&farmer], -share);
        EXPECT_EQ(partner.coins - before[&partner], -share);
        EXPECT_EQ(stayer.state->deltas[0], stayer.coins - before[&stayer]);

        // The table must be empty before the next pass, or a would not be first to sit and could
        // not start the round. The leaver already has table 0 and is skipped.
        for (OnlinePlayer* p : players) {
            if (p->tableId != 0) {
                ASSERT_TRUE(p->Send("online.leave").ok);
            }
        }
        for (OnlinePlayer* p : players) {
            p->heard.clear();
        }
    }
}

TEST_F(OnlineTableTest, LeavingBeforeTheLandlordIsKnownChangesNoCoins) {
    SeatAll();
    ASSERT_TRUE(a.Send("online.start").ok);
    // The cards are still being looked at, so there is no landlord and no side that could lose;
    // the round ends with winner -1 and no settlement.
    ASSERT_TRUE(c.Send("online.leave").ok);
    a.Poll();
    EXPECT_THAT(a.Heard(), ElementsAre("finished:玩家离席，本局结束", "left:玩家"));
    EXPECT_EQ(a.state->phase, DoudizhuGame::END);
    EXPECT_EQ(a.state->winner, -1);
    EXPECT_THAT(a.state->deltas, ElementsAre(0, 0, 0));
    EXPECT_EQ(a.coins, 10000);
    EXPECT_FALSE(a.tables[1]->playing);
}

TEST_F(OnlineTableTest, ADisconnectedPlayerKeepsTheSeatAndGetsItBackFromTheList) {
    StartRound();
    // A new client of the same account knows nothing of the seat.
    OnlinePlayer again(*this, a.caller);
    const CoinReply restored = again.Send("online.list");
    ASSERT_TRUE(restored.ok);
    EXPECT_EQ(restored.tableId, 2);
    EXPECT_EQ(restored.seat, a.seat);
    // The seat's token is handed out again, not replaced, so the first client's requests would
    // still match the seat.
    EXPECT_EQ(restored.seatToken, a.seatToken);
    EXPECT_TRUE(restored.host);
    EXPECT_EQ(restored.roundId, a.roundId);
    EXPECT_EQ(ToCards(restored.game->hand0), ToCards(a.state->hand0));
    EXPECT_TRUE(again.Heard().empty());  // a restored seat tells none of the past
    EXPECT_TRUE(again.Poll().ok);
}

TEST_F(OnlineTableTest, WrongSeatsRoundsAndRevisionsAreRefusedAndChangeNothing) {
    StartRound();
    OnlinePlayer& actor = ToAct();
    const int revision = actor.revision;
    // The steps below spoil one field, expect its message and put the field back, so that no
    // refusal can come from an earlier change. Keep that order when adding a case.
    const auto refused = [&](OnlinePlayer& p, const std::string& kind, const std::string& action,
                             const std::string& message) {
        const CoinReply reply = p.Send(kind, 0, action);
        EXPECT_FALSE(reply.ok) << kind;
        EXPECT_EQ(reply.message, message) << kind;
    };
    // A bid the actor may really make, so the refusals cannot be blamed on the action itself.
    const std::string bid = CoinRequestWriter::OnlineAction("bid", 1, {});

    const std::string token = actor.seatToken;
    // Has the form of a token but belongs to no seat, so it is compared with the seat's own and
    // not merely checked for form.
    actor.seatToken = SecureToken::NewHex();
    refused(actor, "online.poll", "", "座位凭证无效");
    refused(actor, "online.move", bid, "座位凭证无效");
    actor.seatToken = token;
    // The token is right, but for table 2: it does not open another table.
    actor.tableId = 3;
    refused(actor, "online.move", bid, "座位凭证无效");
    actor.tableId = 2;
    const std::string round = actor.roundId;
    actor.roundId = SecureToken::NewHex();
    refused(actor, "online.move", bid, "这一局已经结束或不是当前牌局");
    actor.roundId = round;
    actor.revision = revision - 1;
    refused(actor, "online.move", bid, "牌局已更新，请稍后再试");
    actor.revision = revision;
    refused(InSeat((actor.seat + 1) % 3), "online.move", bid, "还没轮到你");
    // The right player with an action of the wrong phase: passing belongs to play, and this is
    // still the bidding.
    refused(actor, "online.move", CoinRequestWriter::OnlineAction("pass", 0, {}), "还没轮到你出牌");
    OnlinePlayer stranger(*this, {"mallory", "外人"});
    stranger.tableId = 2;
    // A genuine token does not help another account; the caller has to be the one who sits there.
    stranger.seatToken = token;
    refused(stranger, "online.move", bid, "你已不在牌桌上");

    PollAll();
    EXPECT_EQ(actor.revision, revision);
    // The same player's bid goes through with the unchanged revision, which shows that the
    // refusals left the turn alone.
    EXPECT_TRUE(actor.Move("bid", 1).ok);
}

TEST_F(OnlineTableTest, ThreePlayersPlayARoundToTheEndAndSettle) {
    StartRound();
    std::int64_t startCoins = 10000;
    // The bound makes a round that gets stuck fail at the phase check below instead of running for
    // ever.
    for (int guard = 0; guard < 300 && a.state->phase != DoudizhuGame::END; ++guard) {
        OnlinePlayer& actor = ToAct();
        const CoinReply moved = actor.MyMove(2);
        ASSERT_TRUE(moved.ok) << moved.message;
        PollAll();
        // When nobody bids the cards are dealt again, and moves are refused until that new look is
        // over.
        if (a.state->phase == DoudizhuGame::PREVIEW) {
            Wait(OnlineTableLook);
        }
    }
    ASSERT_EQ(a.state->phase, DoudizhuGame::END);
    std::int64_t total = 0;
    for (OnlinePlayer* p : players) {
        // deltas[0] is the viewer's own result, so adding it up over the three views covers the
        // whole table, and the coins won must equal the coins lost.
        EXPECT_EQ(p->coins, startCoins + p->state->deltas[0]);
        total += p->state->deltas[0];
        EXPECT_FALSE(p->heard.empty());
    }
    EXPECT_EQ(total, 0);
    EXPECT_NE(a.state->deltas[0], 0);
    const auto told = a.Heard();
    EXPECT_TRUE(told.back() == "finished:地主获胜" || told.back() == "finished:农民获胜" ||
                told.back() == "finished:地主获胜，春天" ||
                told.back() == "finished:农民获胜，反春天");
    EXPECT_FALSE(a.tables[1]->playing);
}

TEST_F(OnlineTableTest, AfterARestartTheSeatIsGoneAndTheRoundEndedWithoutCoins) {
    if (database) {
        GTEST_SKIP() << "a shared database keeps the tables (the test below)";
    }
    StartRound();
    // The landlord is known by now, so a player's leave would cost coins here; a restart must not.
    ASSERT_TRUE(ToAct().Move("bid", 3).ok);
    Restart();
    const CoinReply poll = a.Poll();
    // The client still sends its old seat, and the reply is a success that reports no table, not
    // an error.
    ASSERT_TRUE(poll.ok);
    EXPECT_EQ(poll.tableId, 0);
    EXPECT_EQ(poll.coins, 10000);
}

TEST_F(OnlineTableTest, InASharedDatabaseTheTableAndItsRoundOutliveTheService) {
    if (!database) {
        GTEST_SKIP() << "tables in memory end with the service (the test above)";
    }
    StartRound();
    ASSERT_TRUE(ToAct().Move("bid", 3).ok);
    PollAll();
    // Kept from before the restart, to show that the same round goes on and not a new one.
    const std::string roundId = a.roundId;
    Restart();
    PollAll();
    for (OnlinePlayer* p : players) {
        EXPECT_EQ(p->tableId, 2);
        EXPECT_EQ(p->roundId, roundId);
    }
    // Playing on to the settlement shows that the round can still be moved and paid out, not just
    // read.
    for (int guard = 0; guard < 300 && a.state->phase != DoudizhuGame::END; ++guard) {
        ASSERT_TRUE(ToAct().MyMove(2).ok);
        PollAll();
        if (a.state->phase == DoudizhuGame::PREVIEW) {
            Wait(OnlineTableLook);
        }
    }
    ASSERT_EQ(a.state->phase, DoudizhuGame::END);
    for (OnlinePlayer* p : players) {
        EXPECT_EQ(p->coins, 10000 + p->state->deltas[0]);
    }
}

TEST_F(OnlineTableTest, MalformedOnlineRequestsAreRefused) {
    ASSERT_TRUE(a.Send("online.sit", 2).ok);
    // table and afterEvent go in as raw JSON, so a case can pass a quoted number or a negative
    // one. action is either empty or a further member with its leading comma.
    const auto request = [&](const std::string& kind, const std::string& table,
                             const std::string& token, const std::string& after,
                             const std::string& action) {
        return "{\"kind\":\"" + kind + "\",\"requestId\":\"" + CoinRequestWriter::NewRequestId() +
               "\",\"tableId\":" + table + ",\"seatToken\":\"" + token +
               "\",\"roundId\":\"\",\"revision\":0,\"afterEvent\":" + after + action + "}";
    };
    const std::string token = a.seatToken;
    const std::string zeros = "[0,0,0,0,0,0,0,0,0,0,0,0,0,0,0]";
    struct Case {
        std::string request;
        std::string message;
    };
    // The messages show which check answers. Table 101 is refused as a field, whereas table 9 in
    // the seating test passes that check and fails because no such table exists.
    const std::vector<Case> cases{
        {request("online.poll", "2", token, "0", ",\"action\":{}"), "请求字段action无效"},
        {request("online.move", "2", token, "0", ""), "请求字段action无效"},
        {request("online.move", "2", token, "0",
                 ",\"action\":{\"kind\":\"steal\",\"value\":0,\"cards\":" + zeros + "}"),
         "请求字段action无效"},
        {request("online.move", "2", token, "0",
                 ",\"action\":{\"kind\":\"bid\",\"value\":7,\"cards\":" + zeros + "}"),
         "请求字段value无效"},
        {request("online.poll", "2", "not-a-token", "0", ""), "座位凭证无效"},
        {request("online.poll", "101", token, "0", ""), "请求字段tableId无效"},
        {request("online.sit", "0", "", "0", ""), "请求字段tableId无效"},
        {request("online.poll", "2", token, "-1", ""), "请求字段afterEvent无效"},
        {request("online.poll", "\"2\"", token, "0", ""), "请求字段tableId无效"},
    };
    for (const Case& item : cases) {
        const CoinReply reply = Send(item.request, a.caller);
        EXPECT_FALSE(reply.ok) << item.request;
        // Even a refused request is answered as an online one.
        EXPECT_TRUE(reply.online) << item.request;
        EXPECT_EQ(reply.message, item.message) << item.request;
    }
    // The real seat is untouched by the refusals and its token still works.
    EXPECT_TRUE(a.Poll().ok);
}

TEST_F(OnlineTableTest, NamesAreShownWithoutControlCharactersAndAtMostTwelveLong) {
    // The two control characters and the invalid byte are dropped; 2 + 10 characters remain,
    // exactly the twelve allowed, so nothing is cut.
    OnlinePlayer odd(*this, {"odd", "\x01小\n雨\xff一二三四五六七八九十"});
    ASSERT_TRUE(odd.Send("online.sit", 4).ok);
    EXPECT_EQ(odd.tables[3]->seats[0]->nickname, "小雨一二三四五六七八九十");
}

TEST_F(OnlineTableTest, ASeatSilentForTwoMinutesOutsideARoundIsFreed) {
    SeatAll();
    // Alice and Bob keep polling; Carol says nothing.
    for (int minute = 0; minute < 4; ++minute) {
        // Each step is 30 seconds, 120 in all. Wait cannot be used here because it polls for all
        // three players and would keep the silent seat alive.
        now += 30;
        service->Tick(now);
        ASSERT_TRUE(a.Poll().ok);
        ASSERT_TRUE(b.Poll().ok);
    }
    EXPECT_THAT(a.Heard(), ElementsAre("left:玩家"));
    EXPECT_EQ(a.tables[1]->count, 2);
    // Polling from a freed seat succeeds and reports table 0, which is how the client learns of
    // it; an action from there is refused.
    const CoinReply gone = c.Poll();
    ASSERT_TRUE(gone.ok);
    EXPECT_EQ(gone.tableId, 0);
    EXPECT_EQ(c.Send("online.start").message, "你已不在牌桌上");
    // The freed seat is open to anyone, Carol too.
    ASSERT_TRUE(c.Send("online.sit", 2).ok);
    EXPECT_EQ(c.seat, 2);

    // While a round runs the table plays for the silent; nobody loses a seat.
    ASSERT_TRUE(a.Send("online.start").ok);
    // 20 + 100 seconds pass without a poll, the same silence that freed the seat above.
    now += OnlineTableLook + 100;
    service->Tick(now);
    PollAll();
    ASSERT_TRUE(a.state);
    EXPECT_NE(a.state->phase, DoudizhuGame::END);
    EXPECT_EQ(a.tables[1]->count, 3);
}

}  // namespace
}  // namespace SorrelDesktop::Coin::Testing
