/*
 * Checks the validation that CoinReplyRules applies to replies already read: single states,
 * balances and receipts, the computer steps that follow a play, and whole lobby replies. Most
 * tests are tables of small edits: each case starts from a fresh valid value, applies one change
 * and states whether the result still passes. Limits are tried at the last accepted value and just
 * past it. ValidLobby also changes its argument, dropping an empty state when there is no round,
 * so it needs a reply it can modify.
 */
#include "doudizhu/controller/CoinReplyRules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "CoinBuilders.h"

namespace SorrelDesktop {
namespace {

using Testing::Combination;
using Testing::Counts;
using Testing::Event;
using Testing::Receipt;
using Testing::StateBuilder;

// change edits a freshly built state in place, and name labels the failure output.
struct StateCase {
    const char* name;
    std::function<void(CoinState&)> change;
    bool valid;
};

TEST(CoinReplyRules, StateRules) {
    // The lambdas that use this pair capture it by reference, which works because they run inside
    // this test.
    const CoinMove pair = Combination("55", DoudizhuGame::PAIR, 2);
    // Faults covered here include a phase outside 1 to 5, a turn outside 0 to 2, a fifth card of a
    // rank, a second small joker and a card array without exactly fifteen entries. Edition 2
    // refuses a base score of 20 that edition 1 accepts. A target seat and a real target move have
    // to come together: either one alone is invalid, and the same holds for the last play.
    const std::vector<StateCase> cases = {
        {"as built", [](CoinState&) {}, true},
        {"phase 0", [](CoinState& g) { g.phase = 0; }, false},
        {"phase 6", [](CoinState& g) { g.phase = 6; }, false},
        {"turn 3", [](CoinState& g) { g.turn = 3; }, false},
        {"turn -1", [](CoinState& g) { g.turn = -1; }, false},
        {"five of a rank", [](CoinState& g) { g.hand0 = Counts("33333"); }, false},
        {"two small jokers", [](CoinState& g) { g.hand1 = Counts("xx"); }, false},
        {"negative count", [](CoinState& g) { g.discarded[4] = -1; }, false},
        {"bottom of 14 ranks", [](CoinState& g) { g.bottom.pop_back(); }, false},
        {"no hand2", [](CoinState& g) { g.hand2.clear(); }, false},
        {"edition 2, base 20", [](CoinState& g) { g.baseScore = 20; }, false},
        {"edition 2, base 0", [](CoinState& g) { g.baseScore = 0; }, true},
        {"edition 2, base 100", [](CoinState& g) { g.baseScore = 100; }, true},
        {"edition 1, base 20", [](CoinState& g) { g.rulesVersion = 1, g.baseScore = 20; }, true},
        {"preview 20000 ms",
         [](CoinState& g) {
             // Replaces the whole state by one in the preview phase, since the preview fields are
             // checked only there. 20000 ms is the longest remaining time accepted.
             StateBuilder b;
             g = b.Preview(1, 20000);
         },
         true},
        {"preview 20001 ms",
         [](CoinState& g) {
             // One millisecond past the limit.
             StateBuilder b;
             g = b.Preview(1, 20001);
         },
         false},
        {"preview -1 ms",
         [](CoinState& g) {
             StateBuilder b;
             g = b.Preview(1, -1);
         },
         false},
        {"preview until 0",
         [](CoinState& g) {
             // The remaining time is fine, so it is the end time of 0 that makes this invalid: a
             // preview needs a real one.
             StateBuilder b;
             g = b.Preview(0, 5000);
         },
         false},
        {"preview fields outside a preview", [](CoinState& g) { g.previewRemainingMs = 99999; },
         true},
        {"two double choices",
         [](CoinState& g) {
             // Each per-seat array needs exactly three entries; two, four and none are all
             // refused.
             g.doubleChoices = {-1, -1};
         },
         false},
        {"no play counts", [](CoinState& g) { g.playCounts.clear(); }, false},
        {"four deltas",
         [](CoinState& g) {
             g.deltas = {0, 0, 0, 0};
         },
         false},
        {"no target, zero move", [](CoinState& g) { g.target = CoinMove{}; }, true},
        {"no target, zero move with empty cards",
         [](CoinState& g) { g.target = CoinMove{}, g.lastPlay = CoinMove{}; }, true},
        {"no target, a real move", [&](CoinState& g) { g.target = pair; }, false},
        {"no target, zeros as cards",
         [](CoinState& g) {
             // With targetPlayer at -1 a move counts as absent only if its numbers are zero and
             // its cards are an empty vector. Counts("") gives fifteen zeros, which is not empty.
             g.target = CoinMove{0, 0, 0, 0, Counts("")};
         },
         false},
        {"target of seat 1", [&](CoinState& g) { g.target = pair, g.targetPlayer = 1; }, true},
        {"target seat without a move", [](CoinState& g) { g.targetPlayer = 1; }, false},
        {"target of seat 3", [&](CoinState& g) { g.target = pair, g.targetPlayer = 3; }, false},
        {"target type 15",
         [&](CoinState& g) { g.target = pair, g.target->type = 15, g.targetPlayer = 1; }, false},
        {"target high 15",
         [&](CoinState& g) { g.target = pair, g.target->high = 15, g.targetPlayer = 1; }, false},
        {"target span 0",
         [&](CoinState& g) { g.target = pair, g.target->span = 0, g.targetPlayer = 1; }, false},
        {"target without cards",
         [&](CoinState& g) { g.target = pair, g.target->cards = Counts(""), g.targetPlayer = 1; },
         false},
        {"last play of seat 2", [&](CoinState& g) { g.lastPlay = pair, g.lastPlayer = 2; }, true},
        {"last play seat without a move", [](CoinState& g) { g.lastPlayer = 2; }, false},
        // Seats the round indexes by.
        {"landlord 3", [](CoinState& g) { g.landlord = 3; }, false},
        {"bidder -2", [](CoinState& g) { g.bidder = -2; }, false},
        {"winner 5", [](CoinState& g) { g.winner = 5; }, false},
    };
    for (const StateCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Built anew for each case, so one change cannot leak into the next.
        CoinState state = StateBuilder();
        c.change(state);
        EXPECT_EQ(CoinReplyRules::ValidCoinState(state), c.valid);
    }
    // A missing state is invalid in itself; callers that allow none have to handle that first.
    EXPECT_FALSE(CoinReplyRules::ValidCoinState(std::nullopt));
}

// Each count at the most a real round can show (one bid per seat and deal,
// two passes end a trick, one doubling choice per seat, thirteen ranks of
// four, one pair of jokers), just past it, below zero and at the ends of its
// type, in either edition.
TEST(CoinReplyRules, CountsNoRoundCanHaveAreInvalid) {
    // The member pointer lets one loop test every field; most is the largest accepted value.
    struct Count {
        const char* name;
        std::int32_t most;
        std::int32_t CoinState::*field;
    };
    // For baseScore the loop tries only the ends of the range. Edition 2 is stricter in between,
    // as the base 20 case in StateRules shows.
    const Count counts[] = {
        {"highBid", 3, &CoinState::highBid},
        {"bidCount", 3, &CoinState::bidCount},
        {"passCount", 2, &CoinState::passCount},
        {"doubleCount", 3, &CoinState::doubleCount},
        {"bombCount", 13, &CoinState::bombCount},
        {"rocketCount", 1, &CoinState::rocketCount},
        {"baseScore", 100, &CoinState::baseScore},
        // Five minutes: no table lets one turn hold the others up longer.
        {"turnRemainingMs", 300000, &CoinState::turnRemainingMs},
    };
    // The lowest value has no positive counterpart in its type, so a check that negates or takes
    // an absolute value could go wrong on it.
    const std::int32_t lowest = std::numeric_limits<std::int32_t>::min();
    const std::int32_t highest = std::numeric_limits<std::int32_t>::max();
    // The builder defaults to edition 2; running both shows that these limits do not depend on the
    // edition.
    for (const int edition : {1, 2}) {
        for (const Count& count : counts) {
            // For bombCount this means 0 and 13 pass, while 14, -1 and the two extremes fail. most
            // + 1 cannot overflow, as the largest limit is 300000.
            for (const auto& [value, valid] :
                 std::vector<std::pair<std::int32_t, bool>>{{0, true},
                                                            {count.most, true},
                                                            {count.most + 1, false},
                                                            {-1, false},
                                                            {lowest, false},
                                                            {highest, false}}) {
                SCOPED_TRACE(std::string(count.name) + " " + std::to_string(value) + ", edition " +
                             std::to_string(edition));
                CoinState state = StateBuilder();
                state.rulesVersion = edition;
                // Reads as state.*(count.field), because the dot binds more tightly than the
                // member pointer operator.
                state.*count.field = value;
                EXPECT_EQ(CoinReplyRules::ValidCoinState(state), valid);
            }
        }
    }
    // The 38400 is 100 × 3 × 64, won from both farmers.
    for (const auto& [change, valid] : std::vector<std::pair<std::int64_t, bool>>{
             {38400, true},
             {-38400, true},
             {38401, false},
             {-38401, false},
             {std::numeric_limits<std::int64_t>::min(), false},
             {std::numeric_limits<std::int64_t>::max(), false}}) {
        // 100 × 3 × 64 is 19200 from one farmer and 38400 from two. The other seats stay at 0, so
        // a valid result here also shows that the deltas need not sum to zero.
        for (std::size_t seat = 0; seat < 3; ++seat) {
            SCOPED_TRACE("delta " + std::to_string(change) + " of seat " + std::to_string(seat));
            CoinState state = StateBuilder();
            state.deltas[seat] = change;
            EXPECT_EQ(CoinReplyRules::ValidCoinState(state), valid);
        }
    }
}

TEST(CoinReplyRules, ABalanceNoPlayerCanHoldMakesAReceiptInvalid) {
    // The state in this receipt is valid, so the balance alone decides the outcome in the loop.
    const CoinReceipt fine = Receipt(2, StateBuilder());
    // 9007199254740991 is 2^53 - 1, the end of the range in which a double holds every integer
    // exactly; one more is refused.
    for (const auto& [coins, valid] : std::vector<std::pair<std::int64_t, bool>>{
             {0, true},
             {9007199254740991, true},
             {9007199254740992, false},
             {-1, false},
             {-2147483647, false},
             {std::numeric_limits<std::int64_t>::min(), false}}) {
        SCOPED_TRACE(coins);
        CoinReceipt receipt = fine;
        receipt.coins = coins;
        EXPECT_EQ(CoinReplyRules::ValidBalance(coins), valid);
        // The receipt has to agree with ValidBalance for each value, so the check cannot be left
        // out of the receipt path.
        EXPECT_EQ(CoinReplyRules::ValidCoinReceipt(receipt), valid);
    }
    CoinReceipt broken = fine;
    // The reverse case: a good balance does not excuse a bad state.
    broken.game->bombCount = -1;
    EXPECT_FALSE(CoinReplyRules::ValidCoinReceipt(broken));
}

// A play reply whose state leaves seat 1 to act, followed by `steps`.
struct StepsFixture {
    StepsFixture() {
        // Revision 4 with seat 1 to act is what the first step has to continue from.
        reply = Receipt(4, StateBuilder().Phase(DoudizhuGame::PLAY).Turn(1).Landlord(0));
        // Announces that computer steps follow. Receipt leaves this field alone, and a step that
        // sets it is refused.
        reply.pipelineVersion = 1;
    }

    // A step by the seat to act in the state before it, leaving `nextTurn` to act.
    CoinReceipt Step(int revision, int player, int nextTurn) const {
        // The event names who acted, while the turn in the state names who acts next; validation
        // links one step's turn to the next step's player.
        return Receipt(revision,
                       StateBuilder().Phase(DoudizhuGame::PLAY).Turn(nextTurn).Landlord(0),
                       Event("pass", player));
    }

    CoinReceipt reply;
};

// change receives the reply and its steps together, since a case may break either one or the link
// between them.
struct StepsCase {
    const char* name;
    std::function<void(CoinReceipt&, std::vector<std::optional<CoinReceipt>>&)> change;
    bool valid;
};

TEST(CoinReplyRules, FollowingStepRules) {
    const StepsFixture f;
    // The unchanged chain starts from revision 4, seat 1 to act. Step 5 is by seat 1 and leaves
    // seat 2; step 6 is by seat 2 and leaves seat 0, the player. Revisions must rise by exactly
    // one, so 4 again or a jump to 7 fails. Once the turn is at seat 0 no further step may follow,
    // even one whose event names seat 0.
    const std::vector<StepsCase> cases = {
        {"two steps in order", [](auto&, auto&) {}, true},
        {"pipeline 2", [](auto& r, auto&) { r.pipelineVersion = 2; }, true},
        {"no steps", [](auto&, auto& s) { s.clear(); }, true},
        {"four steps",
         [&](auto&, auto& s) {
             // Four is the most steps accepted. Seats 1 and 2 alternate, and the last hands the
             // turn to seat 0.
             s = {f.Step(5, 1, 2), f.Step(6, 2, 1), f.Step(7, 1, 2), f.Step(8, 2, 0)};
         },
         true},
        {"five steps",
         [&](auto&, auto& s) {
             // Revisions and seats still link up from 5 to 9, so the number of steps is what
             // fails.
             s = {f.Step(5, 1, 2), f.Step(6, 2, 1), f.Step(7, 1, 2), f.Step(8, 2, 1),
                  f.Step(9, 1, 2)};
         },
         false},
        {"revision gap", [](auto&, auto& s) { s[1]->revision = 7; }, false},
        {"revision repeated", [](auto&, auto& s) { s[0]->revision = 4; }, false},
        {"second player not the seat to act", [](auto&, auto& s) { s[1]->event->player = 1; },
         false},
        {"step after the player's turn",
         [](auto&, auto& s) { s[0]->game->turn = 0, s[1]->event->player = 0; }, false},
        {"step after the round ended",
         [](auto&, auto& s) { s[0]->game->phase = DoudizhuGame::END; }, false},
        {"step not carried out", [](auto&, auto& s) { s[0]->ok = false; }, false},
        {"online step", [](auto&, auto& s) { s[0]->online = true; }, false},
        {"step with steps of its own", [](auto&, auto& s) { s[0]->pipelineVersion = 1; }, false},
        {"step of another round", [](auto&, auto& s) { s[1]->roundId = "r2"; }, false},
        {"step without an event", [](auto&, auto& s) { s[0]->event.reset(); }, false},
        {"step of kind start", [](auto&, auto& s) { s[0]->event->kind = "start"; }, false},
        {"step with an invalid state", [](auto&, auto& s) { s[1]->game->turn = 4; }, false},
        {"step with a negative balance", [](auto&, auto& s) { s[1]->coins = -1; }, false},
        {"absent step", [](auto&, auto& s) { s[1].reset(); }, false},
        {"reply with an invalid state", [](auto& r, auto&) { r.game->phase = 0; }, false},
        {"pipeline 3", [](auto& r, auto&) { r.pipelineVersion = 3; }, false},
        {"pipeline 0 with steps", [](auto& r, auto&) { r.pipelineVersion = 0; }, false},
        {"pipeline 0 without steps", [](auto& r, auto& s) { r.pipelineVersion = 0, s.clear(); },
         true},
    };
    for (const StepsCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A copy, because the fixture is shared by all cases and a change may edit the reply.
        CoinReceipt reply = f.reply;
        std::vector<std::optional<CoinReceipt>> steps{f.Step(5, 1, 2), f.Step(6, 2, 0)};
        c.change(reply, steps);
        EXPECT_EQ(CoinReplyRules::ValidComputerSteps(reply, steps), c.valid);
    }

    CoinReceipt plain = f.reply;
    // A reply that announces steps must carry a list, though the list may be empty; with pipeline
    // 0 the list may be missing. Pipeline 0 with steps fails in the table above.
    EXPECT_FALSE(CoinReplyRules::ValidComputerSteps(plain, std::nullopt));
    plain.pipelineVersion = 0;
    EXPECT_TRUE(CoinReplyRules::ValidComputerSteps(plain, std::nullopt));
}

// A seated online reply in the middle of a bidding round.
CoinReply SeatedReply() {
    CoinReply r;
    r.ok = true;
    r.online = true;
    r.tableId = 3;
    r.seat = 1;
    // The token and the round id must each be exactly 32 characters: 31 and 33 are refused below.
    r.seatToken = std::string(32, 't');
    r.roundId = std::string(32, 'a');
    r.eventSeq = 4;
    LobbyTable table;
    table.id = 3;
    table.count = 3;
    // An absent seat and a present but unoccupied one are both accepted; only the number of
    // entries has to be three.
    table.seats = {LobbySeat{true, true, "阿明"}, std::nullopt, LobbySeat{}};
    r.tables = {table};
    // The other hands become fifteen zeros and not empty vectors: they are hidden from this
    // player, but a state still needs all its ranks.
    CoinState g = StateBuilder().Hand(1, "").Hand(2, "");
    // The first number has to equal the cards in hand0, and 16 does. The player's own hand is
    // hand0 even though the reply's seat is 1.
    g.remaining = {16, 17, 17};
    g.players = {"你", "阿明", "小雨"};
    r.game = g;
    return r;
}

struct LobbyCase {
    const char* name;
    // Takes the reply by reference so that a case can combine several edits, such as clearing the
    // round and its state together.
    std::function<void(CoinReply&)> change;
    bool valid;
};

TEST(CoinReplyRules, OnlineReplyRules) {
    // The limits tried here are 100 tables, turns of 0 to 300 seconds and 20 cards left. A round
    // needs a seat, a state, edition 2, three names and three remaining counts, and it may not
    // show another player's hand, nor the bottom cards while the landlord is still -1. Without a
    // round the state has to be absent or all defaults: one filled array or a real target is too
    // much.
    const std::vector<LobbyCase> cases = {
        {"as built", [](CoinReply&) {}, true},
        {"not online", [](CoinReply& r) { r.online = false; }, false},
        {"no tables", [](CoinReply& r) { r.tables.clear(); }, false},
        {"100 tables", [](CoinReply& r) { r.tables.resize(100, r.tables[0]); }, true},
        {"101 tables", [](CoinReply& r) { r.tables.resize(101, r.tables[0]); }, false},
        {"absent table", [](CoinReply& r) { r.tables.push_back(std::nullopt); }, false},
        {"table id 0", [](CoinReply& r) { r.tables[0]->id = 0; }, false},
        {"two seats", [](CoinReply& r) { r.tables[0]->seats.pop_back(); }, false},
        {"count 4", [](CoinReply& r) { r.tables[0]->count = 4; }, false},
        {"turns of 90 s", [](CoinReply& r) { r.tables[0]->turnSeconds = 90; }, true},
        {"turns of 300 s", [](CoinReply& r) { r.tables[0]->turnSeconds = 300; }, true},
        {"turns of 301 s", [](CoinReply& r) { r.tables[0]->turnSeconds = 301; }, false},
        {"turns of -1 s", [](CoinReply& r) { r.tables[0]->turnSeconds = -1; }, false},
        {"table 101", [](CoinReply& r) { r.tableId = 101; }, false},
        {"event number -1", [](CoinReply& r) { r.eventSeq = -1; }, false},
        {"a negative balance", [](CoinReply& r) { r.coins = -2147483647; }, false},
        {"a balance past 2^53 - 1", [](CoinReply& r) { r.coins = 9007199254740992; }, false},
        {"no round, a negative balance",
         [](CoinReply& r) { r.roundId.clear(), r.game.reset(), r.coins = -1; }, false},
        {"a bomb count below zero",
         [](CoinReply& r) { r.game->bombCount = std::numeric_limits<std::int32_t>::min(); }, false},
        {"seat 3", [](CoinReply& r) { r.seat = 3; }, false},
        {"token of 31", [](CoinReply& r) { r.seatToken.pop_back(); }, false},
        {"token of 32 Chinese characters",
         [](CoinReply& r) {
             // Each of these characters takes three bytes in UTF-8, so the token is 96 bytes long
             // and still passes: length is counted in characters.
             r.seatToken.clear();
             for (int i = 0; i < 32; ++i) {
                 r.seatToken += "牌";
             }
         },
         true},
        {"round id of 33", [](CoinReply& r) { r.roundId += "a"; }, false},
        {"round without a seat", [](CoinReply& r) { r.tableId = 0, r.seatToken.clear(); }, false},
        {"round without a state", [](CoinReply& r) { r.game.reset(); }, false},
        {"invalid state", [](CoinReply& r) { r.game->turn = 3; }, false},
        {"three voices",
         [](CoinReply& r) {
             // Voices may be left out, as in the unchanged reply; if given, there must be one per
             // seat, each "male" or "female".
             r.game->voices = {"male", "female", "male"};
         },
         true},
        {"two voices",
         [](CoinReply& r) {
             r.game->voices = {"male", "female"};
         },
         false},
        {"unknown voice",
         [](CoinReply& r) {
             r.game->voices = {"male", "robot", "male"};
         },
         false},
        {"two names", [](CoinReply& r) { r.game->players.pop_back(); }, false},
        {"no remaining counts", [](CoinReply& r) { r.game->remaining.clear(); }, false},
        {"edition 1", [](CoinReply& r) { r.game->rulesVersion = 1; }, false},
        {"21 cards left", [](CoinReply& r) { r.game->remaining[1] = 21; }, false},
        {"-1 cards left", [](CoinReply& r) { r.game->remaining[2] = -1; }, false},
        {"own count differs", [](CoinReply& r) { r.game->remaining[0] = 17; }, false},
        {"a hidden hand shown", [](CoinReply& r) { r.game->hand2 = Counts("3"); }, false},
        {"bottom before the landlord", [](CoinReply& r) { r.game->bottom = Counts("xX2"); }, false},
        {"bottom after the landlord",
         [](CoinReply& r) { r.game->bottom = Counts("xX2"), r.game->landlord = 2; }, true},
        {"no round, no state", [](CoinReply& r) { r.roundId.clear(), r.game.reset(); }, true},
        {"no round, an all-default state",
         [](CoinReply& r) { r.roundId.clear(), r.game = CoinState{}; }, true},
        {"no round, a real state", [](CoinReply& r) { r.roundId.clear(); }, false},
        {"no round, one array filled",
         [](CoinReply& r) { r.roundId.clear(), r.game = CoinState{}, r.game->deltas = {0}; },
         false},
        {"no round, a real target",
         [](CoinReply& r) {
             r.roundId.clear();
             r.game = CoinState{};
             // All else is at its defaults, so this shows that the check for an empty state looks
             // inside the target too.
             r.game->target = Combination("3", DoudizhuGame::SINGLE, 0);
         },
         false},
        {"unseated lobby list",
         [](CoinReply& r) {
             // Without a table the seat number is ignored, so 7 passes here although seat 3 at a
             // table fails.
             r.tableId = 0, r.seat = 7, r.seatToken.clear(), r.roundId.clear(), r.game.reset();
         },
         true},
    };
    for (const LobbyCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Not const, since both the change and ValidLobby may modify it.
        CoinReply reply = SeatedReply();
        c.change(reply);
        EXPECT_EQ(CoinReplyRules::ValidLobby(reply), c.valid);
    }
}

TEST(CoinReplyRules, AnEmptyStateWithoutARoundIsDropped) {
    CoinReply reply = SeatedReply();
    reply.roundId.clear();
    // A default state would fail ValidCoinState, as its phase and card arrays are unset, so it has
    // to be recognised as empty before that check.
    reply.game = CoinState{};
    ASSERT_TRUE(CoinReplyRules::ValidLobby(reply));
    // A caller can then test reply.game alone to learn whether there is a round to show.
    EXPECT_FALSE(reply.game);

    // With a round id the state is kept, so dropping depends on the missing round and not merely
    // on the call.
    reply = SeatedReply();
    ASSERT_TRUE(CoinReplyRules::ValidLobby(reply));
    EXPECT_TRUE(reply.game);
}

}  // namespace
}  // namespace SorrelDesktop
