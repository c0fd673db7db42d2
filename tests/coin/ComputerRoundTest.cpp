/*
 * Plays rounds against the computer through the coin service and checks replies, settlement, saved
 * state and refusals. RuleShare and RuleDelta work out the expected coins independently of the
 * service, and a ComputerPlayer sends requests and keeps the round, revision and state that the
 * next request must name. Some tests move the clock, change the balance or restart the service
 * between requests, so the order of those steps is part of the test. Where rounds are kept differs
 * between a file and a shared database, and the tests that depend on it skip themselves on the
 * other kind.
 */
#include <gtest/gtest.h>

#include <numeric>
#include <set>

#include "coin/CoinFixture.h"
#include "coin/CoinRules.h"
#include "coin/ComputerRound.h"
#include "coin/SecureToken.h"

namespace SorrelDesktop::Coin::Testing {
namespace {

// A farmer's share as the table's instructions put it: base 10 × bid, doubled
// for every bomb, rocket and spring, doubled for the landlord's double and for
// that farmer's own, at most 64 times.
std::int64_t RuleShare(const CoinState& g, int farmer) {
    const int doublings = g.bombCount + g.rocketCount + (g.spring ? 1 : 0);
    // Capping the shift at 6 keeps it at 64 whatever the number of bombs. The doubles can still
    // take it beyond that, hence the second cap below: four bombs and both doubles give 16 × 2 × 2
    // = 64, five would give 128 and count as 64.
    int times = 1 << std::min(6, doublings);
    // The landlord is used as an index, so this needs a round in which one has been chosen; -1
    // would read out of range.
    if (g.doubleChoices[static_cast<std::size_t>(g.landlord)] == 1) {
        times *= 2;
    }
    if (g.doubleChoices[static_cast<std::size_t>(farmer)] == 1) {
        times *= 2;
    }
    return std::int64_t{10} * g.highBid * std::min(times, 64);
}

// The player's change when nobody's carried coins limit it.
std::int64_t RuleDelta(const CoinState& g) {
    const bool landlordWon = g.winner == g.landlord;
    // Seat 0 is the player. As landlord the player wins or loses both farmers' shares; as a
    // farmer, just their own.
    if (g.landlord == 0) {
        const std::int64_t both = RuleShare(g, 1) + RuleShare(g, 2);
        return landlordWon ? both : -both;
    }
    const std::int64_t share = RuleShare(g, 0);
    return landlordWon ? -share : share;
}

// A round saved between any two moves is made again exactly from its text,
// so that any server can go on with it.
TEST(ComputerRoundSavedTest, ARoundSavedAtAnyMoveIsMadeAgainExactly) {
    for (const std::uint32_t seed : {1u, 7u, 42u, 2024u, 99991u}) {
        for (const ComputerLevel level : {ComputerLevel::Normal, ComputerLevel::Expert}) {
            // The carried coins, 777, are an arbitrary figure that must come back from the saved
            // text.
            ComputerRound round("r" + std::to_string(seed), seed, 777, level);
            for (int guard = 0; guard < 400 && RoundAction::Acting(round.game); ++guard) {
                // The computer moves for whichever seat is to act, seat 0 included, so the rounds
                // play out without a client.
                const RoundEvent event = RoundAction::Computer(round.game);
                // The event is recorded and the revision raised before saving, so the text
                // describes the round after this move. Saving earlier would compare against a game
                // that is one move ahead.
                round.Record(event);
                round.revision += 1;
                const ComputerRound again = ComputerRound::Restored(round.Saved());
                ASSERT_EQ(again.id, round.id);
                ASSERT_EQ(again.seed, seed);
                ASSERT_EQ(again.carried, 777);
                ASSERT_EQ(again.level, level);
                ASSERT_EQ(again.revision, round.revision);
                ASSERT_EQ(again.game.hands, round.game.hands);
                ASSERT_EQ(again.game.bottom, round.game.bottom);
                ASSERT_EQ(again.game.phase, round.game.phase);
                ASSERT_EQ(again.game.turn, round.game.turn);
                ASSERT_EQ(again.game.landlord, round.game.landlord);
                ASSERT_EQ(again.game.multiplier(), round.game.multiplier());
                ASSERT_EQ(again.turns.size(), round.turns.size());
                // Comparing the texts as well covers whatever is saved but not compared field by
                // field above.
                ASSERT_EQ(again.Saved(), round.Saved());
            }
            // Shows that the round was played out and that the guard of 400 moves did not cut it
            // short.
            EXPECT_EQ(round.game.phase, DoudizhuGame::END) << "seed " << seed;
        }
    }
}

TEST(ComputerRoundSavedTest, TextThatIsNoRoundIsAStoreError) {
    ComputerRound round("r", 5, 100, ComputerLevel::Normal);
    const std::string saved = round.Saved();
    // The variants start from a valid saved text where possible, so that one thing is wrong at a
    // time: an empty text, an unknown level, a card play before bidding is over, another edition
    // in place of the first number, and cards that were not dealt.
    for (const std::string& broken :
         {std::string(), std::string("1 r 5 100 nonsense 1\n"), saved + "play 0 0 1 2\n",
          // Saved under other rules.
          std::to_string(CoinRules::Edition + 1) + saved.substr(saved.find(' ')),
          // A move the deal does not allow.
          saved + "play 1 0 4 4 4 4 4 4 4 4 4 4 4 4 4 1 1\n"}) {
        EXPECT_THROW(ComputerRound::Restored(broken), CoinStoreError) << broken;
    }
}

using ComputerRoundTest = CoinTest;

TEST_F(ComputerRoundTest, StartDealsAndBringsTheComputerBidsUpToThePlayer) {
    // Several rounds are started so that different deals, and different seats to bid first, are
    // likely to be met.
    for (int round = 0; round < 12; ++round) {
        ComputerPlayer player(*this);
        const CoinReply reply = player.Act("start");
        ASSERT_TRUE(reply.ok) << reply.message;
        EXPECT_TRUE(SecureToken::IsHex(reply.roundId));
        EXPECT_EQ(reply.pipelineVersion, 2);
        EXPECT_EQ(reply.coins, 10000);
        EXPECT_FALSE(reply.event.has_value());
        // No look at the cards against the computer: bidding starts at once.
        EXPECT_EQ(reply.game->phase, DoudizhuGame::BID);
        EXPECT_EQ(reply.game->baseScore, 10);
        EXPECT_EQ(DoudizhuGame::count(ToCards(reply.game->hand0)), 17);
        // The bottom cards must not be told while bidding is still going on, so their count is
        // zero.
        EXPECT_EQ(DoudizhuGame::count(ToCards(reply.game->bottom)), 0);
        // The steps stop where the player is to act (or after four).
        EXPECT_TRUE(player.state->turn == 0 || player.steps == 4);
        for (const auto& step : *reply.computerSteps) {
            EXPECT_EQ(step->event->kind, "bid");
        }
    }
}

// The balance runs on from round to round, so an error in one settlement also shows in the rounds
// after it.
TEST_F(ComputerRoundTest, WholeRoundsSettleByTheRules) {
    std::int64_t balance = 10000;
    for (int round = 0; round < 16; ++round) {
        ComputerPlayer player(*this);
        ASSERT_TRUE(player.Act("start").ok);
        ASSERT_EQ(player.coins, balance);
        player.PlayToEnd();
        const CoinState& end = *player.state;
        ASSERT_GE(end.landlord, 0);
        const std::int64_t delta = end.deltas[0];
        // RuleDelta leaves out the limit by carried coins. A share is at most 3 × 10 × 64 = 1920,
        // so a landlord can lose 3840 in one round, well within the starting 10000.
        EXPECT_EQ(delta, RuleDelta(end)) << "round " << round;
        EXPECT_EQ(std::accumulate(end.deltas.begin(), end.deltas.end(), std::int64_t{0}), 0);
        // Both sides of the first comparison are true for a winning landlord at seat 0 and both
        // false for a winning farmer there, so equality means that the player's side won.
        EXPECT_EQ((end.winner == end.landlord) == (end.landlord == 0), delta > 0);
        balance += delta;
        EXPECT_EQ(player.coins, balance);
    }
}

// The first deal seed after which, with the player refusing every bid, more
// than four computer moves come in a row during bidding and doubling.
std::uint32_t SeedWithALongComputerRun() {
    for (std::uint32_t seed = 1; seed < 100000; ++seed) {
        DoudizhuGame game(seed);
        // Set before the deal, so that the game follows the rules version that the requests name.
        game.rulesVersion = 2;
        game.start();
        int run = 0;
        while (game.phase == DoudizhuGame::BID || game.phase == DoudizhuGame::DOUBLE) {
            // The player's turn breaks a run. The answers given here, 0 to a bid and 1 to
            // doubling, must be the same as in the test that uses the seed, or the game there
            // would take another course.
            if (game.turn == 0) {
                run = 0;
                game.phase == DoudizhuGame::BID ? game.bid(0, 0) : game.chooseDouble(0, 1);
                continue;
            }
            game.stepComputer();
            // Four moves fit into one reply; the fifth is the first that has to be asked for.
            if (++run > 4) {
                return seed;
            }
        }
    }
    ADD_FAILURE() << "no deal gives a long computer run";
    // The failure is already recorded; some seed has to be returned so that the caller can go on.
    return 1;
}

TEST_F(ComputerRoundTest, ComputerMovesBeyondFourAreServedOnDemand) {
    // Set before the round starts, since the deal is made then.
    seed = SeedWithALongComputerRun();
    ComputerPlayer player(*this);
    CoinReply last = player.Act("start");
    ASSERT_TRUE(last.ok);
    int served = 0;
    while (player.state->phase == DoudizhuGame::BID ||
           player.state->phase == DoudizhuGame::DOUBLE) {
        if (player.state->turn == 0) {
            const bool bidding = player.state->phase == DoudizhuGame::BID;
            last = player.Act(bidding ? "bid" : "double", bidding ? 0 : 1);
            ASSERT_TRUE(last.ok);
            continue;
        }
        // Only a reply that brought the full four steps leaves a computer to act.
        if (served == 0) {
            // Checked before the first move asked for, because last is not updated by the
            // "computer" requests below.
            ASSERT_EQ(last.computerSteps->size(), 4u);
        }
        const int before = player.revision;
        const int seat = player.state->turn;
        const CoinReply reply = player.Act("computer");
        ASSERT_TRUE(reply.ok) << reply.message;
        // One request makes one move: the revision goes up by one, the event belongs to the seat
        // that was to act, and no further steps follow.
        EXPECT_EQ(reply.revision, before + 1);
        EXPECT_EQ(reply.event->player, seat);
        EXPECT_TRUE(reply.computerSteps->empty());
        served += 1;
    }
    // Guards against a run in which no computer move had to be asked for, which would leave the
    // loop's checks untested.
    EXPECT_GT(served, 0);
}

TEST_F(ComputerRoundTest, WithoutFollowingStepsEveryComputerMoveIsAskedFor) {
    ComputerPlayer player(*this);
    const auto request = [&](const std::string& kind, int value, const Cards& cards) {
        // Request writes version 2, so the number is changed in the text. Both spellings are 19
        // characters long, and the rest of the request stays as it was.
        std::string text = player.Request(kind, value, cards);
        text.replace(text.find("\"pipelineVersion\":2"), 19, "\"pipelineVersion\":0");
        return text;
    };
    CoinReply reply = player.Send(request("start", 0, {}));
    ASSERT_TRUE(reply.ok);
    EXPECT_EQ(reply.pipelineVersion, 0);
    int computerMoves = 0;
    for (int guard = 0; guard < 400 && player.state->phase != DoudizhuGame::END; ++guard) {
        // The field has to be absent, not merely empty: at version 0 the client does not know of
        // steps.
        EXPECT_FALSE(reply.computerSteps.has_value());
        if (player.state->turn == 0) {
            const CoinReply mine = player.MyMove();
            ASSERT_TRUE(mine.ok);
            // MyMove writes version 2; one reply is enough to see that steps follow then.
            reply = player.Send(request("sync", 0, {}));
            continue;
        }
        const int seat = player.state->turn;
        reply = player.Send(request("computer", 0, {}));
        ASSERT_TRUE(reply.ok) << reply.message;
        // The move must come from the seat that was to act when it was asked for.
        EXPECT_EQ(reply.event->player, seat);
        computerMoves += 1;
    }
    EXPECT_EQ(player.state->phase, DoudizhuGame::END);
    EXPECT_GT(computerMoves, 0);
}

TEST_F(ComputerRoundTest, RepeatedRequestIsAnsweredOnceAndMarkedReplayed) {
    ComputerPlayer player(*this);
    ASSERT_TRUE(player.Act("start").ok);
    const std::string request = player.Request("bid", 0);
    // The raw text is kept because the repeat is compared character by character, not just by the
    // fields that are read from it.
    const std::string first = Raw(request);
    const CoinReply applied = CoinReplyReader::Read(first);
    ASSERT_TRUE(applied.ok) << applied.message;
    EXPECT_FALSE(applied.replayed);

    const std::string again = Raw(request);
    const CoinReply replayed = CoinReplyReader::Read(again);
    EXPECT_TRUE(replayed.replayed);
    std::string unmarked = again;
    // Apart from this flag the two replies must be identical, so the flag is set back before
    // comparing. The 15 is the length of "replayed":true with its quotes.
    unmarked.replace(unmarked.find("\"replayed\":true"), 15, "\"replayed\":false");
    EXPECT_EQ(unmarked, first);

    // Applied once: the round stands where the first reply left it.
    player.Take(applied);
    // Had the bid been applied twice, the revision here would be ahead of the one in the first
    // reply.
    const CoinReply sync = player.Act("sync");
    EXPECT_EQ(sync.revision, player.revision);

    // The same identifier on another request is not taken for a repeat.
    std::string other = request;
    // Just the value changes from 0 to 1 while the identifier stays, which must lead to a refusal
    // and not to the earlier reply.
    other.replace(other.find("\"value\":0"), 9, "\"value\":1");
    const CoinReply reused = Send(other);
    EXPECT_FALSE(reused.ok);
    EXPECT_EQ(reused.message, "请求标识已被另一个请求使用");
}

TEST_F(ComputerRoundTest, RefusedRequestsChangeNothing) {
    ComputerPlayer player(*this);
    ASSERT_TRUE(player.Act("start").ok);
    // Plays on until the player is to act on another seat's cards. That is where passing is
    // allowed, so the pass requests below fail for their own fault, and the last one can succeed.
    for (int guard = 0; guard < 40; ++guard) {
        if (player.state->phase == DoudizhuGame::PLAY && player.state->turn == 0 &&
            player.state->targetPlayer >= 0) {
            break;
        }
        // A round may end before such a moment comes; another is then started.
        if (player.state->phase == DoudizhuGame::END) {
            ASSERT_TRUE(player.Act("start").ok);
            continue;
        }
        ASSERT_TRUE((player.state->turn == 0 ? player.MyMove() : player.Act("computer")).ok);
    }
    ASSERT_EQ(player.state->phase, DoudizhuGame::PLAY);
    ASSERT_EQ(player.state->turn, 0);
    const Cards hand = ToCards(player.state->hand0);
    // One card of a rank the player does not hold: a well-formed play that fails on the hand
    // alone.
    Cards missing{};
    for (int r = 0; r < 15; ++r) {
        if (hand[static_cast<std::size_t>(r)] == 0) {
            missing[static_cast<std::size_t>(r)] = 1;
            break;
        }
    }
    const std::string id = CoinRequestWriter::NewRequestId();
    const std::string zeros = "[0,0,0,0,0,0,0,0,0,0,0,0,0,0,0]";
    // Builds the request by hand, since the cases need values the normal writer has no reason to
    // produce. Each call takes a new identifier; a shared one would be answered as a reused
    // identifier and hide the refusal being tested.
    const auto round = [&](const std::string& kind, const std::string& roundId, int revision,
                           int value, const std::string& cards) {
        return "{\"kind\":\"" + kind + "\",\"rulesVersion\":2,\"pipelineVersion\":2," +
               "\"requestId\":\"" + CoinRequestWriter::NewRequestId() + "\",\"roundId\":\"" +
               roundId + "\",\"revision\":" + std::to_string(revision) +
               ",\"value\":" + std::to_string(value) + ",\"cards\":" + cards + "}";
    };
    const std::string rid = player.roundId;
    const int rev = player.revision;
    struct Case {
        std::string request;
        std::string message;
    };
    // Each case has one fault, and the message tells which check caught it. Some sit right at a
    // limit: a bid of 4 where 3 is the highest, or five cards of one rank. For the missing card,
    // the array is cut out of a written request; it is as long as zeros because its counts are
    // single digits too.
    const std::vector<Case> cases{
        {"not json", "请求格式无效"},
        {"[1,2]", "请求格式无效"},
        {std::string(5000, ' '), "请求过长"},
        {round("fly", rid, rev, 0, zeros), "不支持的请求类型"},
        {"{\"kind\":\"pass\",\"rulesVersion\":1,\"pipelineVersion\":2,\"requestId\":\"" + id +
             "\",\"roundId\":\"" + rid + "\",\"revision\":" + std::to_string(rev) +
             ",\"value\":0,\"cards\":" + zeros + "}",
         "规则版本不受支持，请更新游戏"},
        {"{\"kind\":\"pass\",\"rulesVersion\":2,\"pipelineVersion\":2,\"requestId\":\"ABC\","
         "\"roundId\":\"\",\"revision\":0,\"value\":0,\"cards\":" +
             zeros + "}",
         "请求标识无效"},
        {round("pass", "x'; DROP TABLE accounts; --", rev, 0, zeros), "请求字段roundId无效"},
        {round("pass", rid, -1, 0, zeros), "请求字段revision无效"},
        {round("pass", rid, rev, 0, "[0,0,0]"), "请求字段cards无效"},
        {round("play", rid, rev, 0, "[5,0,0,0,0,0,0,0,0,0,0,0,0,0,0]"), "请求字段cards无效"},
        {round("play", rid, rev, 0, "[1.5,0,0,0,0,0,0,0,0,0,0,0,0,0,0]"), "请求字段cards无效"},
        {round("pass", rid, rev, 0, "[1,0,0,0,0,0,0,0,0,0,0,0,0,0,0]"), "请求字段cards无效"},
        {round("bid", rid, rev, 4, zeros), "请求字段value无效"},
        {round("pass", rid, rev, 0, zeros).insert(1, "\"extra\":1,"), "请求含有未知字段"},
        {round("pass", SecureToken::NewHex(), rev, 0, zeros), "找不到这一局，请返回后重新开始"},
        {round("pass", rid, rev + 1, 0, zeros), "牌局版本不符，请返回后重新开始"},
        {round(
             "play", rid, rev, 0,
             CoinRequestWriter::Round("play", id, rid, rev, 0, missing)
                 .substr(
                     CoinRequestWriter::Round("play", id, rid, rev, 0, missing).find("\"cards\":") +
                     8)
                 .substr(0, zeros.size())),
         "手里没有这些牌"},
        {round("bid", rid, rev, 1, zeros), "还没轮到你抢地主"},
        {round("computer", rid, rev, 0, zeros), "现在轮到你行动"},
    };
    for (const Case& c : cases) {
        const CoinReply reply = Send(c.request);
        EXPECT_FALSE(reply.ok) << c.request;
        // Sending the same request again would not help, so none of these may be marked for a
        // retry.
        EXPECT_FALSE(reply.retry) << c.request;
        EXPECT_EQ(reply.message, c.message) << c.request;
    }
    const CoinReply sync = player.Act("sync");
    ASSERT_TRUE(sync.ok);
    // An unchanged revision and hand show that none of the refused requests was partly applied.
    EXPECT_EQ(sync.revision, rev);
    EXPECT_EQ(ToCards(sync.game->hand0), hand);

    // The refused requests left the round playable: a pass stands.
    EXPECT_TRUE(player.Act("pass").ok);
}

TEST_F(ComputerRoundTest, FewerThanTenCoinsCannotStart) {
    ComputerPlayer player(*this);
    ASSERT_TRUE(player.Act("start").ok);
    // The first start created the account. The service is closed before the balance is changed and
    // opened again afterwards, so it works from the new figure.
    service.reset();
    SetCoins(9);
    Open();
    const CoinReply reply = ComputerPlayer(*this).Act("start");
    EXPECT_FALSE(reply.ok);
    EXPECT_FALSE(reply.retry);
    EXPECT_EQ(reply.message, "金币不足10，不能开局");
    // The refusal still tells the balance, so a client can show it.
    EXPECT_EQ(reply.coins, 9);
}

TEST_F(ComputerRoundTest, WinsAndLossesStayWithinTheCoinsCarried) {
    ComputerPlayer first(*this);
    ASSERT_TRUE(first.Act("start").ok);
    service.reset();
    SetCoins(25);
    Open();
    std::int64_t balance = 25;
    // With fewer than 10 coins no round can start, so the loop ends there instead of failing on
    // the start.
    for (int round = 0; round < 10 && balance >= 10; ++round) {
        ComputerPlayer player(*this);
        ASSERT_TRUE(player.Act("start").ok);
        player.PlayToEnd();
        const std::int64_t delta = player.state->deltas[0];
        const std::int64_t uncapped = RuleDelta(*player.state);
        const std::int64_t carried = std::min<std::int64_t>(balance, 10000);
        // The player can neither win nor lose more than was carried. With 25 coins, a farmer's
        // loss of 30 (bid 3, nothing doubled) becomes 25.
        EXPECT_EQ(delta, std::clamp(uncapped, -carried, carried));
        balance += delta;
        EXPECT_EQ(player.coins, balance);
        EXPECT_GE(balance, 0);
    }
}

TEST_F(ComputerRoundTest, TheDailyGrantFollowsTheBeijingDay) {
    // 2024-03-01 15:59:59 UTC is 23:59:59 in Beijing.
    utc = March1 + 16 * 3600 - 1;
    // Each look at the balance starts a new round. The one left running is given up without a coin
    // change, so differences come from the grant alone.
    const auto balance = [this] { return ComputerPlayer(*this).Act("start").coins; };
    EXPECT_EQ(balance(), 10000);  // the first day brings the starting coins only
    utc += 1;                     // midnight in Beijing: a new day
    EXPECT_EQ(balance(), 15000);
    utc += 20 * 3600;  // still the same Beijing day
    EXPECT_EQ(balance(), 15000);
    utc += 4 * 3600;  // next Beijing day
    EXPECT_EQ(balance(), 20000);
    utc += 5 * 24 * 3600;  // days missed are not paid later
    EXPECT_EQ(balance(), 25000);
    // The clock now stands on a day before the last one paid. Comparing days merely for being
    // different would pay again here.
    utc -= 3 * 24 * 3600;  // a clock set back pays nothing
    EXPECT_EQ(balance(), 25000);
    Restart();
    // The day last paid must be kept with the account; if it were held in memory, a restart would
    // bring a second grant.
    EXPECT_EQ(balance(), 25000);
}

TEST_F(ComputerRoundTest, SettledRoundsSurviveARestartAndAreNeverPaidTwice) {
    ComputerPlayer player(*this);
    ASSERT_TRUE(player.Act("start").ok);
    player.PlayToEnd();
    const std::int64_t balance = player.coins;
    // PlayToEnd finishes with the request that settled the round, so its text and reply are taken
    // here before other requests replace them.
    const std::string settling = player.lastRequest;
    const std::string answer = player.lastReply;

    Restart();
    // The request that settled the round, sent again after the restart.
    std::string again = Raw(settling);
    // After a restart nothing is left in memory, so a repeat can only be answered from the receipt
    // stored with the settlement.
    ASSERT_NE(again.find("\"replayed\":true"), std::string::npos);
    again.replace(again.find("\"replayed\":true"), 15, "\"replayed\":false");
    EXPECT_EQ(again, answer);
    // The balance is the same as before, so the repeated request did not pay a second time.
    EXPECT_EQ(ComputerPlayer(*this).Act("start").coins, balance);
}

TEST_F(ComputerRoundTest, ARunningRoundEndsWithoutACoinChangeOnRestart) {
    if (database) {
        GTEST_SKIP() << "a shared database keeps the rounds other servers may be playing";
    }
    ComputerPlayer player(*this);
    ASSERT_TRUE(player.Act("start").ok);
    // Bidding and doubling are played through first, so that the round stopped by the restart has
    // a landlord and stakes.
    while (player.state->phase != DoudizhuGame::PLAY) {
        ASSERT_TRUE((player.state->turn == 0 ? player.MyMove() : player.Act("computer")).ok);
    }
    Restart();
    const CoinReply stale = player.Act("sync");
    EXPECT_FALSE(stale.ok);
    // The player is told what became of the round, in words that differ from those for one given
    // up by a new start.
    EXPECT_EQ(stale.message, "这一局在金币服务停止时已结束，金币没有变化。请返回后重新开始");
    EXPECT_EQ(stale.coins, 10000);
    EXPECT_EQ(ComputerPlayer(*this).Act("start").coins, 10000);
}

// A shared database keeps the round: the service that starts again (or any
// other) goes on with it where it stood, at the expert level too.
TEST_F(ComputerRoundTest, OnASharedDatabaseARunningRoundGoesOnAfterARestart) {
    if (!database) {
        GTEST_SKIP() << "a file's rounds are in the memory of its one program";
    }
    // The level has to be kept with the round too, so both are tried.
    for (const char* level : {"normal", "expert"}) {
        ComputerPlayer player(*this);
        player.level = level;
        ASSERT_TRUE(player.Act("start").ok);
        const std::int64_t before = player.coins;
        while (player.state->phase != DoudizhuGame::PLAY) {
            ASSERT_TRUE((player.state->turn == 0 ? player.MyMove() : player.Act("computer")).ok);
        }
        const std::string round = player.roundId;
        // A copy, because the sync after the restart replaces the state it is compared with.
        const CoinState seen = *player.state;
        const std::int32_t revision = player.revision;
        Restart();
        ASSERT_TRUE(player.Act("sync").ok);
        EXPECT_EQ(player.roundId, round);
        // The same state as before the restart.
        EXPECT_EQ(player.revision, revision);
        EXPECT_EQ(player.state->hand0, seen.hand0);
        EXPECT_EQ(player.state->turn, seen.turn);
        EXPECT_EQ(player.state->landlord, seen.landlord);
        player.PlayToEnd();
        // Playing on to the end shows that the restored round can also be settled, on top of the
        // balance from before the restart.
        EXPECT_EQ(player.coins, before + player.state->deltas[0]) << level;
    }
}

TEST_F(ComputerRoundTest, OnASharedDatabaseAKeptRoundThatCannotBeReadDoesNotBlockTheNext) {
    if (!database) {
        GTEST_SKIP() << "a file's rounds are in the memory of its one program";
    }
    ComputerPlayer player(*this);
    ASSERT_TRUE(player.Act("start").ok);
    // Writes a text that cannot be read as a round over the saved one, past the service and on a
    // separate connection.
    PgConnection(database->Conninfo()).Run("UPDATE computer_rounds SET state = 'no round'");
    const CoinReply stale = player.Act("sync");
    EXPECT_FALSE(stale.ok);
    // The unreadable round is treated as ended, which leaves the player free to start another.
    EXPECT_EQ(stale.message, "这一局已经结束，请返回后重新开始");
    ComputerPlayer next(*this);
    ASSERT_TRUE(next.Act("start").ok);
    next.PlayToEnd();
    EXPECT_EQ(next.state->phase, DoudizhuGame::END);
}

TEST_F(ComputerRoundTest, AnotherProgramHoldingTheFileGetsARetryableFailure) {
    if (database) {
        GTEST_SKIP() << "only a file is held by one program";
    }
    ASSERT_TRUE(ComputerPlayer(*this).Act("start").ok);
    // Built while the first service holds the file. The constructor does not fail; the trouble is
    // told in the reply, marked as worth a retry.
    auto second = std::make_unique<CoinService>(Options());
    const CoinReply refused = CoinReplyReader::Read(second->Handle(
        CoinRequestWriter::Round("start", CoinRequestWriter::NewRequestId(), "", 0, 0, {}), now));
    EXPECT_FALSE(refused.ok);
    EXPECT_TRUE(refused.retry);
    // Once the first lets go, the second opens the file and finds the balance.
    service.reset();
    // The same second service is asked again, so it must try to open the file anew and not stay
    // with its first failure.
    const CoinReply opened = CoinReplyReader::Read(second->Handle(
        CoinRequestWriter::Round("start", CoinRequestWriter::NewRequestId(), "", 0, 0, {}), now));
    EXPECT_TRUE(opened.ok) << opened.message;
    EXPECT_EQ(opened.coins, 10000);
}

// The bids of the computer seats over the first steps of rounds on seeds 1 to 12.
std::set<int> ComputerBids(CoinTest& test, const std::string& level) {
    std::set<int> bids;
    // Set back for each call, so that the levels are compared on the same twelve deals.
    test.seed = 1;
    for (int round = 0; round < 12; ++round) {
        ComputerPlayer player(test);
        player.level = level;
        const CoinReply reply = player.Act("start");
        EXPECT_TRUE(reply.ok) << reply.message;
        // Just the steps in the start reply are looked at. No further move is made before the next
        // round takes over.
        for (const auto& step : *reply.computerSteps) {
            if (step->event->kind == "bid") {
                bids.insert(step->event->value);
            }
        }
    }
    return bids;
}

// At "expert" the computer seats are the search player, which bids all or
// nothing; the strategy's bids follow the hand's strength.
TEST_F(ComputerRoundTest, TheStartLevelDecidesHowTheComputerSeatsPlay) {
    const std::set<int> normal = ComputerBids(*this, "");
    EXPECT_TRUE(normal.contains(1) || normal.contains(2));
    // Leaving the level out and naming "normal" must give the same bids on the same deals.
    EXPECT_EQ(ComputerBids(*this, "normal"), normal);
    const std::set<int> expert = ComputerBids(*this, "expert");
    EXPECT_FALSE(expert.contains(1) || expert.contains(2));
    EXPECT_TRUE(expert.contains(3));

    // Whole rounds at that level play out and settle by the rules; the level
    // holds for every move of the round, not only the start.
    std::int64_t balance = 10000;
    // The 10000 still holds although many rounds were started above: they were given up
    // unfinished, which costs nothing.
    for (int round = 0; round < 3; ++round) {
        ComputerPlayer player(*this);
        player.level = "expert";
        ASSERT_TRUE(player.Act("start").ok);
        player.PlayToEnd();
        const CoinState& end = *player.state;
        EXPECT_EQ(end.deltas[0], RuleDelta(end)) << "round " << round;
        balance += end.deltas[0];
        EXPECT_EQ(player.coins, balance);
    }
}

// What a server asks before giving a request a thread that may wait: a
// start at expert, and every request of an account whose round is expert.
TEST_F(ComputerRoundTest, RequestsOfExpertRoundsAreKnownToMakeTheSeatsSearch) {
    const std::string start =
        CoinRequestWriter::Round("start", CoinRequestWriter::NewRequestId(), "", 0, 0, {});
    // The account has no round yet and this start names no level, so nothing in it calls for a
    // search.
    EXPECT_FALSE(service->MaySearch("local", start));

    ComputerPlayer expert(*this);
    expert.level = "expert";
    ASSERT_TRUE(expert.Act("start").ok);
    // The same text now counts as a search, because the answer depends on the account's running
    // round as well as on the request.
    EXPECT_TRUE(service->MaySearch("local", start));
    // The answer belongs to one account; another must not be slowed down by it.
    EXPECT_FALSE(service->MaySearch("another", start));

    // A normal round started over it: nothing searches any more.
    ComputerPlayer normal(*this);
    ASSERT_TRUE(normal.Act("start").ok);
    EXPECT_FALSE(service->MaySearch("local", start));
    const std::string expertStart = CoinRequestWriter::Round(
        "start", CoinRequestWriter::NewRequestId(), "", 0, 0, {}, "expert");
    // This account has no round, so the level named in the request decides.
    EXPECT_TRUE(service->MaySearch("another", expertStart));

    // Played to its end, an expert round is forgotten with the rest.
    ComputerPlayer finished(*this);
    finished.level = "expert";
    ASSERT_TRUE(finished.Act("start").ok);
    finished.PlayToEnd();
    // A finished round that was still remembered would keep sending the account's requests to
    // waiting threads.
    EXPECT_FALSE(service->MaySearch("local", start));
}

TEST_F(ComputerRoundTest, AnUnknownLevelIsRefusedAndTheRunningRoundKept) {
    ComputerPlayer player(*this);
    ASSERT_TRUE(player.Act("start").ok);
    const std::string running = player.roundId;
    const int revision = player.revision;
    const std::string zeros = "[0,0,0,0,0,0,0,0,0,0,0,0,0,0,0]";
    // The level goes in as raw JSON, so a number and null can be tried besides texts. A start
    // names no round; other kinds name the running one.
    const auto request = [&](const std::string& kind, const std::string& level) {
        return "{\"kind\":\"" + kind +
               "\",\"rulesVersion\":2,\"pipelineVersion\":2,\"requestId\":\"" +
               CoinRequestWriter::NewRequestId() + "\",\"roundId\":\"" +
               (kind == "start" ? std::string() : running) +
               "\",\"revision\":" + std::to_string(revision) + ",\"value\":0,\"cards\":" + zeros +
               ",\"level\":" + level + "}";
    };
    // The sync is refused although "expert" is a valid level, because a level may be given at the
    // start only. An empty text is refused too and does not count as leaving the level out.
    for (const auto& refused :
         {request("start", "\"master\""), request("start", "\"高手\""), request("start", "\"\""),
          request("start", "1"), request("start", "null"), request("sync", "\"expert\"")}) {
        const CoinReply reply = Send(refused);
        EXPECT_FALSE(reply.ok) << refused;
        EXPECT_FALSE(reply.retry) << refused;
        EXPECT_EQ(reply.message, "电脑水平无效，只能是普通（normal）或高手（expert）") << refused;
    }
    // A refused start must not have given up the running round: its identifier and revision are as
    // before.
    const CoinReply sync = player.Act("sync");
    ASSERT_TRUE(sync.ok) << sync.message;
    EXPECT_EQ(sync.roundId, running);
    EXPECT_EQ(sync.revision, revision);
}

TEST_F(ComputerRoundTest, StartingAgainAbandonsTheRunningRoundWithoutACoinChange) {
    ComputerPlayer player(*this);
    ASSERT_TRUE(player.Act("start").ok);
    const std::string abandoned = player.roundId;
    ASSERT_TRUE(player.Act("start").ok);
    EXPECT_NE(player.roundId, abandoned);
    EXPECT_EQ(player.coins, 10000);
    // Pointed back at the old round, so that the sync asks about the one given up and not the one
    // now running.
    player.roundId = abandoned;
    EXPECT_EQ(player.Act("sync").message, "这一局已经结束，请返回后重新开始");
}

}  // namespace
}  // namespace SorrelDesktop::Coin::Testing
