/*
 * Checks how CoinReplyReader::Read turns JSON text into a CoinReply: every level of nesting,
 * missing and null keys, values of the wrong type, and text that is not JSON. The reader answers
 * for types and integer ranges only; whether the values make sense as a round is left to
 * CoinReplyRules. Failures arrive as exceptions whose message gives the path to the bad value.
 * Optional members tell an absent object from an empty one, so the tests check presence before
 * they look inside.
 */
#include "doudizhu/controller/CoinReplyReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace SorrelDesktop {
namespace {

TEST(CoinReplyReader, ReadsEveryLevelOfAReply) {
    // The values mostly differ from a field's default, so a key that is not read shows up as a
    // failure. They need not form a possible round: the revision is negative and the hands have
    // different lengths.
    const CoinReply reply = CoinReplyReader::Read(R"({
        "ok": true, "retry": false, "online": true, "host": true, "replayed": true,
        "requestId": "00ff", "message": "余额不足", "nickname": "阿明", "roundId": "r7",
        "seatToken": "t", "coins": 9007199254740993, "revision": -4, "tableId": 12, "seat": 2,
        "eventSeq": 30, "pipelineVersion": 2, "autoPlay": true,
        "game": {"previewUntilMs": 1700000000123, "previewRemainingMs": 19000,
                 "turnRemainingMs": 12500, "phase": 5,
                 "turn": 1, "landlord": -1, "bidder": 2, "highBid": 1, "bidCount": 2,
                 "passCount": 1, "winner": -1, "doubleCount": 3, "bombCount": 1,
                 "rocketCount": 1, "dealNumber": 9, "targetPlayer": 2, "lastPlayer": 1,
                 "spring": true, "rulesVersion": 2, "baseScore": 100,
                 "remaining": [17, 16, 15], "players": ["你", "小雨", ""],
                 "voices": ["male", "female", "male"],
                 "hand0": [1,0,0,0,0,0,0,0,0,0,0,0,0,0,1], "hand1": [], "hand2": [0],
                 "bottom": [0,0,0,0,0,0,0,0,0,0,0,0,0,1,0], "discarded": [4],
                 "doubleChoices": [-1, 0, 1], "playCounts": [0, 2, 1],
                 "deltas": [-20, 10, 10],
                 "target": {"type": 2, "high": 3, "span": 1, "size": 2, "cards": [0,0,0,2]},
                 "lastPlay": {"type": 1}},
        "event": {"kind": "play", "player": 1, "value": 3, "remaining": 2, "cards": [0,1],
                  "move": {"type": 1, "high": 1, "span": 1, "size": 1},
                  "feedbackVersion": 1, "landlord": 2, "winner": 1,
                  "multiplierIncreased": true, "landlordChosen": true, "finished": true,
                  "spring": true, "redeal": true},
        "tables": [{"id": 3, "revision": 8, "count": 1, "playing": true, "turnSeconds": 60,
                    "seats": [{"occupied": true, "host": true, "nickname": "阿明"}, null, {}]},
                   null],
        "table": {"id": 3},
        "events": [{"seq": 5, "player": 1, "kind": "action", "nickname": "小雨",
                    "reason": "超时", "roundId": "r7", "automatic": true,
                    "action": {"kind": "pass", "player": 1}}, null],
        "computerSteps": [{"ok": true, "revision": 5, "event": {"kind": "pass", "player": 2}},
                          null]
    })");

    EXPECT_TRUE(reply.ok);
    EXPECT_FALSE(reply.retry);
    EXPECT_TRUE(reply.online && reply.host && reply.replayed);
    EXPECT_EQ(reply.requestId, "00ff");
    EXPECT_EQ(reply.message, "余额不足");
    EXPECT_EQ(reply.nickname, "阿明");
    EXPECT_EQ(reply.roundId, "r7");
    EXPECT_EQ(reply.seatToken, "t");
    // This is 2^53 + 1, which a double cannot hold; a reader going through floating point would
    // return 9007199254740992.
    EXPECT_EQ(reply.coins, 9007199254740993);
    EXPECT_EQ(reply.revision, -4);
    EXPECT_EQ(reply.tableId, 12);
    EXPECT_EQ(reply.seat, 2);
    EXPECT_EQ(reply.eventSeq, 30);
    EXPECT_EQ(reply.pipelineVersion, 2);
    EXPECT_TRUE(reply.autoPlay);

    // ASSERT ends the test here if the state is missing, because the next line dereferences the
    // optional. EXPECT would carry on into undefined behaviour.
    ASSERT_TRUE(reply.game);
    const CoinState& g = *reply.game;
    // A millisecond time of this size needs 64 bits; the durations below fit in 32.
    EXPECT_EQ(g.previewUntilMs, 1700000000123);
    EXPECT_EQ(g.previewRemainingMs, 19000);
    EXPECT_EQ(g.turnRemainingMs, 12500);
    EXPECT_EQ(g.phase, 5);
    EXPECT_EQ(g.turn, 1);
    EXPECT_EQ(g.landlord, -1);
    EXPECT_EQ(g.bidder, 2);
    EXPECT_EQ(g.highBid, 1);
    EXPECT_EQ(g.bidCount, 2);
    EXPECT_EQ(g.passCount, 1);
    EXPECT_EQ(g.winner, -1);
    EXPECT_EQ(g.doubleCount, 3);
    EXPECT_EQ(g.bombCount, 1);
    EXPECT_EQ(g.rocketCount, 1);
    EXPECT_EQ(g.dealNumber, 9);
    EXPECT_EQ(g.targetPlayer, 2);
    EXPECT_EQ(g.lastPlayer, 1);
    EXPECT_TRUE(g.spring);
    EXPECT_EQ(g.rulesVersion, 2);
    EXPECT_EQ(g.baseScore, 100);
    EXPECT_EQ(g.remaining, (std::vector<std::int32_t>{17, 16, 15}));
    EXPECT_EQ(g.players, (std::vector<std::string>{"你", "小雨", ""}));
    EXPECT_EQ(g.voices, (std::vector<std::string>{"male", "female", "male"}));
    EXPECT_EQ(g.hand0, (std::vector<std::int32_t>{1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}));
    EXPECT_TRUE(g.hand1.empty());
    // Arrays keep the length they were sent with: one zero stays one entry and is not padded to
    // fifteen ranks, nor is a short array refused here.
    EXPECT_EQ(g.hand2, (std::vector<std::int32_t>{0}));
    EXPECT_EQ(g.bottom[13], 1);
    EXPECT_EQ(g.discarded, (std::vector<std::int32_t>{4}));
    EXPECT_EQ(g.doubleChoices, (std::vector<std::int32_t>{-1, 0, 1}));
    EXPECT_EQ(g.playCounts, (std::vector<std::int32_t>{0, 2, 1}));
    EXPECT_EQ(g.deltas, (std::vector<std::int64_t>{-20, 10, 10}));
    ASSERT_TRUE(g.target);
    EXPECT_EQ(g.target->type, 2);
    EXPECT_EQ(g.target->high, 3);
    EXPECT_EQ(g.target->span, 1);
    EXPECT_EQ(g.target->size, 2);
    EXPECT_EQ(g.target->cards, (std::vector<std::int32_t>{0, 0, 0, 2}));
    ASSERT_TRUE(g.lastPlay);
    EXPECT_EQ(g.lastPlay->type, 1);
    // The sent move has only a type, so its cards stay an empty vector.
    EXPECT_TRUE(g.lastPlay->cards.empty());

    ASSERT_TRUE(reply.event);
    const CoinEvent& e = *reply.event;
    EXPECT_EQ(e.kind, "play");
    EXPECT_EQ(e.player, 1);
    EXPECT_EQ(e.value, 3);
    EXPECT_EQ(e.remaining, 2);
    EXPECT_EQ(e.cards, (std::vector<std::int32_t>{0, 1}));
    ASSERT_TRUE(e.move);
    EXPECT_EQ(e.move->high, 1);
    EXPECT_EQ(e.feedbackVersion, 1);
    EXPECT_EQ(e.landlord, 2);
    EXPECT_EQ(e.winner, 1);
    EXPECT_TRUE(e.multiplierIncreased && e.landlordChosen && e.finished && e.spring && e.redeal);

    ASSERT_EQ(reply.tables.size(), 2u);
    ASSERT_TRUE(reply.tables[0]);
    const LobbyTable& t = *reply.tables[0];
    EXPECT_EQ(t.id, 3);
    EXPECT_EQ(t.revision, 8);
    EXPECT_EQ(t.count, 1);
    EXPECT_TRUE(t.playing);
    EXPECT_EQ(t.turnSeconds, 60);
    ASSERT_EQ(t.seats.size(), 3u);
    ASSERT_TRUE(t.seats[0]);
    EXPECT_TRUE(t.seats[0]->occupied && t.seats[0]->host);
    EXPECT_EQ(t.seats[0]->nickname, "阿明");
    // A null in an array keeps its place as an absent element, so the seat after it is still index
    // 2. An empty object, by contrast, is a present seat with default fields.
    EXPECT_FALSE(t.seats[1]);
    ASSERT_TRUE(t.seats[2]);
    EXPECT_FALSE(t.seats[2]->occupied);
    EXPECT_FALSE(reply.tables[1]);
    ASSERT_TRUE(reply.table);
    EXPECT_EQ(reply.table->id, 3);

    ASSERT_EQ(reply.events.size(), 2u);
    ASSERT_TRUE(reply.events[0]);
    const LobbyEvent& le = *reply.events[0];
    EXPECT_EQ(le.seq, 5);
    EXPECT_EQ(le.player, 1);
    EXPECT_EQ(le.kind, "action");
    EXPECT_EQ(le.nickname, "小雨");
    EXPECT_EQ(le.reason, "超时");
    EXPECT_EQ(le.roundId, "r7");
    EXPECT_TRUE(le.automatic);
    ASSERT_TRUE(le.action);
    EXPECT_EQ(le.action->kind, "pass");
    EXPECT_FALSE(reply.events[1]);

    // Two levels of optional: the list itself may be absent, and so may each step in it.
    ASSERT_TRUE(reply.computerSteps);
    ASSERT_EQ(reply.computerSteps->size(), 2u);
    ASSERT_TRUE((*reply.computerSteps)[0]);
    EXPECT_TRUE((*reply.computerSteps)[0]->ok);
    EXPECT_EQ((*reply.computerSteps)[0]->revision, 5);
    ASSERT_TRUE((*reply.computerSteps)[0]->event);
    EXPECT_EQ((*reply.computerSteps)[0]->event->player, 2);
    EXPECT_FALSE((*reply.computerSteps)[1]);
}

// An explicit null counts the same as a missing key, for plain values, objects and lists alike,
// and a key the reader does not know is skipped whatever it holds.
TEST(CoinReplyReader, AbsentAndNullKeysLeaveTheDefaults) {
    for (const char* text :
         {"{}", R"({"ok":null,"game":null,"computerSteps":null,"tables":null,"unknown":[1]})"}) {
        SCOPED_TRACE(text);
        const CoinReply reply = CoinReplyReader::Read(text);
        EXPECT_FALSE(reply.ok);
        EXPECT_EQ(reply.requestId, "");
        EXPECT_EQ(reply.coins, 0);
        EXPECT_FALSE(reply.game);
        EXPECT_FALSE(reply.event);
        EXPECT_TRUE(reply.tables.empty());
        EXPECT_FALSE(reply.computerSteps);
    }

    // Empty is not absent: {} gives a present state with defaults, and [] a present list without
    // steps. ValidComputerSteps depends on this, as it accepts an empty list where it refuses a
    // missing one.
    const CoinReply empty = CoinReplyReader::Read(R"({"game":{},"computerSteps":[]})");
    ASSERT_TRUE(empty.game);
    // The default seat is 0, not the -1 that means nobody, so a sender has to write -1 out.
    EXPECT_EQ(empty.game->landlord, 0);
    EXPECT_TRUE(empty.game->hand0.empty());
    EXPECT_FALSE(empty.game->target);
    ASSERT_TRUE(empty.computerSteps);
    EXPECT_TRUE(empty.computerSteps->empty());
}

TEST(CoinReplyReader, NamesTheKeyWhoseValueHasTheWrongType) {
    struct Case {
        const char* text;
        const char* message;
    };
    // Paths join keys with dots and count array elements from 0; a fault at the top is reported as
    // "the reply". 2147483648 is 2^31, one past a 32-bit field, and 9223372036854775808 is 2^63,
    // one past a 64-bit one; both are refused and not wrapped round. A null inside an integer
    // array is an error, although a null key or a null table is accepted.
    const Case cases[] = {
        {R"({"ok":1})", "coin reply: ok must be true or false"},
        {R"({"coins":"5"})", "coin reply: coins must be an integer"},
        {R"({"revision":1.5})", "coin reply: revision must be an integer"},
        {R"({"revision":2147483648})", "coin reply: revision must be an integer in range"},
        {R"({"coins":9223372036854775808})", "coin reply: coins must be an integer in range"},
        {R"({"requestId":7})", "coin reply: requestId must be a string"},
        {R"({"game":[]})", "coin reply: game must be an object"},
        {R"({"game":{"hand0":[1,"x"]}})", "coin reply: game.hand0[1] must be an integer"},
        {R"({"game":{"hand0":[1,null]}})", "coin reply: game.hand0[1] must be an integer"},
        {R"({"game":{"players":"abc"}})", "coin reply: game.players must be an array"},
        {R"({"game":{"target":{"cards":[true]}}})",
         "coin reply: game.target.cards[0] must be an integer"},
        {R"({"tables":[{"seats":[{},{"nickname":5}]}]})",
         "coin reply: tables[0].seats[1].nickname must be a string"},
        {R"({"events":[{"action":{"winner":"1"}}]})",
         "coin reply: events[0].action.winner must be an integer"},
        {R"({"computerSteps":[{"ok":"yes"}]})",
         "coin reply: computerSteps[0].ok must be true or false"},
        {"[]", "coin reply: the reply must be an object"},
        {"\"ok\"", "coin reply: the reply must be an object"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // EXPECT_THROW would check only the type, and the message is the point here. ADD_FAILURE
        // covers the case where nothing is thrown, and the loop then goes on to the next text.
        try {
            CoinReplyReader::Read(c.text);
            ADD_FAILURE() << "read without error";
        } catch (const CoinReplyError& error) {
            EXPECT_STREQ(error.what(), c.message);
        }
    }
}

TEST(CoinReplyReader, TextThatIsNotJsonRaisesAnInvalidArgument) {
    // Nothing at all, two objects cut short, a complete object with a trailing character, and
    // single quotes. The fourth shows that parsing must reach the end of the text and not stop at
    // the closing brace.
    for (const char* text : {"", "{", "{\"ok\":true", "{\"ok\":true}x", "{'ok':true}"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(CoinReplyReader::Read(text), std::invalid_argument);
    }
    // Broken UTF-8 inside a string is not JSON either.
    EXPECT_THROW(CoinReplyReader::Read("{\"message\":\"\xE4\xB8\"}"), CoinReplyError);
}

}  // namespace
}  // namespace SorrelDesktop
