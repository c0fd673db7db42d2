/*
 * Drives a table controller through the lobby with command words and checks what it speaks, shows
 * and sends, from the choice of opponent to a seat and a round. OpenLobby installs a transport
 * that records request texts, so a request stays in flight until the test hands back a reply.
 * Answer stamps that reply with the newest request id, which is why the request has to go out
 * first. Time moves when a test ticks the clock, so the pace of the polls can be checked to the
 * hundredth of a second.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "OnlineFixture.h"

namespace SorrelDesktop {
namespace {

using Testing::Acted;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Testing::ListReply;
using Testing::Lobby;
using Testing::OnlineState;
using Testing::OnlineText;
using Testing::RoundKey;
using Testing::RoundReply;
using Testing::SeatReply;
using Testing::Sitter;
using Testing::Token;

// The cards array of a request that names no cards: fifteen counts, one for each rank. The first
// stands for the 3, so playing a single 3 sends a 1 there.
const std::string Zeros = "[0,0,0,0,0,0,0,0,0,0,0,0,0,0,0]";

class LobbyTest : public Testing::OnlineTest {};

TEST(TableLabel, ReadsTheNumberInWordsAndNamesWhoSits) {
    using Testing::Table;
    // Table() pads its seats to three, so this entry is built by hand to hold a single one. The
    // label has to cope with the shorter list and still name 阿明.
    LobbyTable shortSeats;
    shortSeats.id = 7;
    shortSeats.seats = {Sitter("阿明")};

    const std::vector<std::pair<LobbyTable, std::string>> cases = {
        {Table(1), "第一桌无人"},
        {Table(9), "第九桌无人"},
        {Table(10), "第十桌无人"},
        {Table(11, {Sitter("阿明")}), "第十一桌1人，阿明"},
        {Table(19), "第十九桌无人"},
        {Table(20, {Sitter("小雨")}), "第二十桌1人，小雨"},
        {Table(21), "第二十一桌无人"},
        {Table(90), "第九十桌无人"},
        {Table(99), "第九十九桌无人"},
        {Table(100, {std::nullopt, Sitter("阿明")}), "第100桌1人，阿明"},
        {Table(12, {Sitter("阿明", true), Sitter("")}, true), "第十二桌2人，阿明、玩家，游戏中"},
        // Blank names read as the default; a seat left empty is not counted.
        {Table(5, {Sitter("  "), LobbySeat{false, false, "走了"}, Sitter("\u3000")}),
         "第五桌2人，玩家、玩家"},
        {Table(6, {}, true), "第六桌无人，游戏中"},
        {shortSeats, "第七桌1人，阿明"},
    };
    for (const auto& [table, label] : cases) {
        EXPECT_EQ(TableController::TableLabel(table), label);
    }
}

// Walks one player through the stages in order. The cursor carries over from one step to the next,
// so a step put in or taken out changes what the later ones land on.
TEST_F(LobbyTest, EachScreenHasItsTitleLabelsAndPrompt) {
    OpenLobby();
    EXPECT_EQ(table->LobbyTitle(), "请选择对战方式");
    EXPECT_THAT(table->LobbyLabels(), ElementsAre("人机对战", "联网对战"));
    EXPECT_EQ(Last(), "欢迎来到斗地主。按Esc可以打开菜单查看操作说明。请选择对战方式。人机对战。");

    Do("right");
    Do("confirm");
    EXPECT_THAT(sent, ElementsAre(OnlineText("online.list", "id1")));
    EXPECT_TRUE(table->Online);
    EXPECT_EQ(table->LobbyTitle(), "选择牌桌");
    EXPECT_THAT(table->LobbyLabels(), ElementsAre("正在读取牌桌"));
    EXPECT_EQ(table->LobbyPrompt(), "正在读取牌桌。");

    Answer(ListReply());
    EXPECT_EQ(Last(), "第一桌无人。");
    EXPECT_THAT(table->LobbyLabels(),
                ElementsAre("第一桌无人", "第二桌1人，小雨", "第三桌1人，阿明"));

    // Left from the first of three tables wraps to the third. Its id is 3 but its index is 2, so
    // mixing up the two would show here.
    Do("left");
    EXPECT_EQ(Last(), "第三桌1人，阿明。");
    Do("confirm");
    EXPECT_EQ(table->LobbyStage, "detail");
    EXPECT_EQ(table->LobbyTitle(), "第3桌。阿明，房主");
    EXPECT_THAT(table->LobbyLabels(), ElementsAre("坐下", "返回大厅"));
    EXPECT_EQ(Last(), "第3桌。阿明，房主。坐下。");

    Do("right");
    Do("confirm");  // 返回大厅, back on the same table
    EXPECT_EQ(table->LobbyStage, "tables");
    EXPECT_EQ(table->LobbyIndex, 2);
    EXPECT_EQ(Last(), "第三桌1人，阿明。");

    Do("confirm");
    Do("confirm");  // 坐下
    EXPECT_EQ(sent.back(), OnlineText("online.sit", "id2", 3));
    Answer(SeatReply(1));
    EXPECT_EQ(table->LobbyStage, "waiting");
    EXPECT_EQ(Last(), "等待房主开始游戏。");
    EXPECT_EQ(table->LobbyTitle(), "第3桌。我；阿明，房主");
    EXPECT_THAT(table->LobbyLabels(),
                ElementsAre("等待房主开始", "离开牌桌", "1号我", "2号阿明，房主", "3号无人"));
    EXPECT_EQ(table->LobbyPrompt(), "第3桌。我；阿明，房主。等待房主开始。");

    // The seated screen has five entries, two actions and three seats. Left from 0 wraps to 4, the
    // third seat, and three more steps reach 1, 离开牌桌.
    Do("left");
    EXPECT_EQ(Last(), "3号无人。");
    Do("left");
    Do("left");
    Do("left");
    EXPECT_EQ(Last(), "离开牌桌。");
    Do("confirm");
    EXPECT_EQ(table->LobbyStage, "leave");
    EXPECT_THAT(table->LobbyLabels(), ElementsAre("取消离席", "确认离席"));
    EXPECT_EQ(Last(), "是否离开牌桌？。取消离席。");
}

TEST_F(LobbyTest, BlankNamesAreReadAsPlayersEverywhere) {
    using Testing::Table;
    OpenLobby();
    EnterLobby();
    table->Tables = {Table(3, {Sitter("", true), Sitter(" \u3000")})};
    table->TableId = 3;
    table->LobbyStage = "waiting";
    EXPECT_EQ(table->LobbyTitle(), "第3桌。玩家，房主；玩家");
    EXPECT_THAT(table->LobbyLabels(),
                ElementsAre("等待房主开始", "离开牌桌", "1号玩家，房主", "2号玩家", "3号无人"));

    // The round keeps names of its own. The default name follows the seat's position there, so two
    // nameless opponents can still be told apart as 下家 and 上家.
    CoinState state = OnlineState();
    state.players = {"我", "", "\t"};
    TableControllerTestAccess::ApplyOnlineState(*table, state);
    EXPECT_EQ(game->name(1), "下家玩家");
    EXPECT_EQ(game->name(2), "上家玩家");
}

// The list holds tables 1 to 3, so looking up 42 finds nothing. The title falls back to the bare
// number and the three seats read as empty.
TEST_F(LobbyTest, TheSeatedScreenWithoutTheTableInTheListReadsEmptySeats) {
    OpenLobby();
    EnterLobby();
    table->TableId = 42;
    table->LobbyStage = "waiting";
    EXPECT_EQ(table->LobbyTitle(), "第42桌");
    EXPECT_THAT(table->LobbyLabels(),
                ElementsAre("等待房主开始", "离开牌桌", "1号无人", "2号无人", "3号无人"));
}

// With two entries a step either way lands on the other one, so the index runs 1, 0, 1, 0, 1. The
// checks after the loop rely on the cursor being left on 联网对战.
TEST_F(LobbyTest, DirectionWordsWrapAndOtherWordsAreTakenSilently) {
    OpenLobby();
    struct Step {
        std::string word;
        int index;
        std::string heard;
    };
    const std::vector<Step> steps = {{"left", 1, "联网对战。"},
                                     {"left", 0, "人机对战。"},
                                     {"up", 1, "联网对战。"},
                                     {"down", 0, "人机对战。"},
                                     {"right", 1, "联网对战。"}};
    for (const Step& step : steps) {
        effects.clear();
        Do(step.word);
        EXPECT_EQ(table->LobbyIndex, step.index) << step.word;
        EXPECT_EQ(Last(), step.heard) << step.word;
        EXPECT_THAT(effects, ElementsAre("browse")) << step.word;
    }

    Do("turn");
    EXPECT_EQ(Last(), "请选择对战方式。联网对战。");
    spoken.clear();
    Do("status");
    EXPECT_THAT(spoken, ElementsAre("请选择对战方式。联网对战。"));

    spoken.clear();
    for (const char* word : {"pass", "group", "clear", "bottom", "lastplay", "home", "end"}) {
        Do(word);
    }
    EXPECT_THAT(spoken, IsEmpty());
    EXPECT_THAT(sent, IsEmpty());
    EXPECT_EQ(table->LobbyStage, "modes");
    EXPECT_EQ(table->LobbyIndex, 1);

    Do("effects");
    effects.clear();
    Do("left");
    EXPECT_THAT(effects, IsEmpty());
    EXPECT_EQ(Last(), "人机对战。");
}

// A round against the computer uses another request format, with rule and pipeline versions but no
// table id or seat token. An empty LobbyStage means that the card table is shown.
TEST_F(LobbyTest, PlayingTheComputerStartsACoinRound) {
    OpenLobby();
    effects.clear();
    Do("confirm");
    EXPECT_FALSE(table->Online);
    EXPECT_EQ(table->LobbyStage, "");
    EXPECT_THAT(effects, Contains("click"));
    EXPECT_THAT(sent, ElementsAre("{\"kind\":\"start\",\"rulesVersion\":2,\"pipelineVersion\":2,"
                                  "\"requestId\":\"id1\",\"roundId\":\"\",\"revision\":0,"
                                  "\"value\":0,\"cards\":" +
                                  Zeros + "}"));
}

TEST_F(LobbyTest, BackStepsOutOfTheLobbyAndStopsPolling) {
    OpenLobby();
    EnterLobby();
    Do("right");
    Do("confirm");
    ASSERT_EQ(table->LobbyStage, "detail");

    Do("back");
    EXPECT_EQ(table->LobbyStage, "tables");
    EXPECT_EQ(table->LobbyIndex, 1);
    EXPECT_EQ(Last(), "第二桌1人，小雨。");

    Do("back");
    EXPECT_EQ(table->LobbyStage, "modes");
    EXPECT_FALSE(table->Online);
    EXPECT_EQ(Last(), "请选择对战方式。联网对战。");
    // A list poll would be due 2 s after the last reply. The tick 100 s later sends nothing, so
    // leaving the list has to stop the polling and not just slow it down.
    const std::size_t requests = sent.size();
    TickAt(now + 100);
    EXPECT_EQ(sent.size(), requests);

    Do("back");
    EXPECT_EQ(exits, 1);
    EXPECT_TRUE(table->Closed);
}

TEST_F(LobbyTest, BackAtTheCardTableOpensTheLeaveDialogAndBackAgainCancelsIt) {
    OpenLobby();
    SitAtThree(RoundReply(1, OnlineState()));
    ASSERT_EQ(table->LobbyStage, "");

    Do("back");
    EXPECT_EQ(table->LobbyStage, "leave");
    EXPECT_EQ(Last(), "离席将按认输结算，是否离席？。取消离席。");
    Do("back");
    EXPECT_EQ(table->LobbyStage, "");
    EXPECT_EQ(Last(), "轮到你叫地主。");

    Do("back");
    Do("confirm");  // 取消离席
    EXPECT_EQ(table->LobbyStage, "");
    EXPECT_EQ(Last(), "轮到你叫地主。");

    Do("back");
    Do("right");
    Do("confirm");  // 确认离席
    EXPECT_EQ(sent.back(), OnlineText("online.leave", ids.back(), 3, Token, RoundKey('a'), 1));
    // The service answers a leave with the plain list. With no table id or token in it, the reply
    // clears the seat and the round, and the cursor lands on the table just left.
    CoinReply left = ListReply();
    left.coins = 7990;
    Answer(left);
    EXPECT_EQ(table->LobbyStage, "tables");
    EXPECT_EQ(table->LobbyIndex, 2);
    EXPECT_EQ(table->TableId, 0);
    EXPECT_EQ(game->phase, DoudizhuGame::IDLE);
    EXPECT_EQ(Last(), "已离席。第三桌1人，阿明。");
}

TEST_F(LobbyTest, BackOnTheSeatedScreenAsksBeforeLeaving) {
    OpenLobby();
    SitAtThree(SeatReply(1));
    Do("back");
    EXPECT_EQ(Last(), "是否离开牌桌？。取消离席。");
    Do("back");
    EXPECT_EQ(table->LobbyStage, "waiting");
    EXPECT_EQ(Last(), "第3桌。我；阿明，房主。等待房主开始。");
    EXPECT_EQ(exits, 0);
}

// A request in flight changes what back does, even if it is a quiet list poll. The three passes
// cover back, the first entry and the second entry of the dialog.
TEST_F(LobbyTest, BackWhileAnythingIsAwaitedOpensTheLeaveWhileSyncingDialog) {
    OpenLobby();
    EnterLobby();
    PollAt(now + 2);  // a background list poll in flight

    Do("back");
    EXPECT_EQ(table->LobbyStage, "disconnect");
    EXPECT_THAT(table->LobbyLabels(), ElementsAre("取消退出", "确认退出游戏"));
    EXPECT_EQ(Last(), "同步尚未完成。退出后服务器仍可能托管或结算本局，是否退出游戏？。取消退出。");
    Do("back");
    EXPECT_EQ(table->LobbyStage, "tables");
    EXPECT_EQ(Last(), "第一桌无人。");

    Do("back");
    Do("confirm");  // 取消退出
    EXPECT_EQ(table->LobbyStage, "tables");
    EXPECT_EQ(Last(), "第一桌无人。");

    Do("back");
    Do("right");
    Do("confirm");  // 确认退出游戏
    EXPECT_EQ(exits, 1);
    EXPECT_TRUE(table->Closed);
    const std::size_t heard = spoken.size();
    Answer(ListReply());
    TickAt(now + 100);
    EXPECT_EQ(spoken.size(), heard);
    EXPECT_EQ(exits, 1);
}

// The dialog depends on the pending request, not on being online. Once the refusal has ended the
// wait, with no retry offered, the same word closes the table at once.
TEST_F(LobbyTest, AComputerRoundClosesOnBackOnceNothingIsAwaited) {
    OpenLobby();
    Do("confirm");  // 人机对战: "start" in flight
    Do("back");
    EXPECT_EQ(table->LobbyStage, "disconnect");
    Do("back");
    EXPECT_EQ(table->LobbyStage, "");
    EXPECT_EQ(Last(), "请开始对局。");

    CoinReply refused;
    refused.message = "金币不足";
    Answer(refused);
    EXPECT_EQ(Last(), "金币不足。");
    Do("back");
    EXPECT_EQ(exits, 1);
}

TEST_F(LobbyTest, AFailedRequestThatMayBeRetriedAlsoAsksBeforeLeaving) {
    OpenLobby();
    EnterLobby();
    Do("confirm");
    Do("confirm");  // 坐下 at table 1
    // The whole text is kept, request id included, to prove below that the retry repeats this very
    // request and not a new one under a new id.
    const std::string sit = sent.back();
    Do("confirm");
    EXPECT_EQ(Last(), "正在同步，请稍候。");
    EXPECT_EQ(sent.back(), sit);

    CoinReply full;
    full.retry = true;
    full.message = "座位已满";
    Answer(full);
    EXPECT_EQ(Last(), "座位已满。确认重试。");
    Do("back");
    EXPECT_EQ(table->LobbyStage, "disconnect");
    Do("back");
    EXPECT_EQ(table->LobbyStage, "detail");

    const std::size_t requests = sent.size();
    Do("confirm");
    ASSERT_EQ(sent.size(), requests + 1);
    EXPECT_EQ(sent.back(), sit);
    EXPECT_TRUE(table->CoinBusy);
}

// A guest's confirm on the first entry sends nothing, and a seat entry just reads itself again.
// The second half opens a fresh table with the reply's host flag set; the list in that reply still
// marks 阿明 as host, so the first entry follows the flag.
TEST_F(LobbyTest, TheSeatedScreenStartsOnlyForTheHostAndSeatLabelsReadThemselves) {
    OpenLobby();
    SitAtThree(SeatReply(1));
    const std::size_t requests = sent.size();
    Do("confirm");
    EXPECT_EQ(Last(), "请等待房主开始游戏。");
    Do("right");
    Do("right");
    Do("confirm");
    EXPECT_EQ(Last(), "1号我。");
    Do("right");
    Do("confirm");
    EXPECT_EQ(Last(), "2号阿明，房主。");
    EXPECT_EQ(sent.size(), requests);

    OpenLobby();
    SitAtThree(SeatReply(1, 0, true));
    EXPECT_EQ(Last(), "你是房主，三人坐齐后选择开始游戏。");
    EXPECT_EQ(table->LobbyLabels().front(), "开始游戏");
    effects.clear();
    const int stops = speechStops;
    Do("confirm");
    EXPECT_EQ(sent.back(), OnlineText("online.start", ids.back(), 3, Token, "", 1));
    EXPECT_THAT(effects, ElementsAre("click"));
    EXPECT_EQ(speechStops, stops + 1);
}

// A default CoinReply has ok false. Confirm on the placeholder entry then asks under a new id,
// unlike a request marked for retry, which repeats its old text.
TEST_F(LobbyTest, AnUnreadListIsAskedForAgain) {
    OpenLobby();
    Do("right");
    Do("confirm");
    Answer(CoinReply{});  // a failed list
    EXPECT_EQ(Last(), "联网同步暂未完成。正在重新连接，牌桌已保留。");
    EXPECT_THAT(table->LobbyLabels(), ElementsAre("正在读取牌桌"));
    Do("confirm");
    EXPECT_THAT(sent,
                ElementsAre(OnlineText("online.list", "id1"), OnlineText("online.list", "id2")));
}

// LobbyChoose moves to an entry and confirms it in one call. The mode screen has indexes 0 and 1,
// so 2 and -1 are ignored, and so is a valid index while the table is paused.
TEST_F(LobbyTest, TouchingALabelChoosesIt) {
    OpenLobby();
    table->LobbyChoose(2, now);
    table->LobbyChoose(-1, now);
    EXPECT_THAT(sent, IsEmpty());
    Do("pause");
    table->LobbyChoose(1, now);
    EXPECT_THAT(sent, IsEmpty());
    Do("resume");
    table->LobbyChoose(1, now);
    EXPECT_THAT(sent, ElementsAre(OnlineText("online.list", "id1")));
    EXPECT_EQ(table->LobbyStage, "tables");
}

// A tick just short of the due time needs no assert of its own: PollAt counts what its own tick
// sends, so a poll that had left early would be missing there.
TEST_F(LobbyTest, PollsComeFasterTheCloserThePlayerIsToTheGame) {
    OpenLobby();
    EnterLobby();
    // In the lobby every 2 s, counted from the last reply.
    TickAt(now + 1.99);
    EXPECT_EQ(sent.size(), 1u);
    PollAt(now + 0.01);
    EXPECT_EQ(sent.back(), OnlineText("online.list", ids.back()));
    Answer(ListReply());

    // Seated between rounds: 0.75 s.
    Do("left");
    Do("confirm");
    Do("confirm");
    Answer(SeatReply(1));
    const double seatedAt = now;
    TickAt(seatedAt + 0.74);
    PollAt(seatedAt + 0.75);
    EXPECT_EQ(sent.back(), OnlineText("online.poll", ids.back(), 3, Token, "", 1));
    Answer(RoundReply(2, OnlineState().Turn(1), 'a', 4));

    // During a round: 0.35 s, and the poll carries the round, revision and events seen.
    const double inRound = now;
    // Ticking 2 s later, far past the 0.35 s, still sends one poll and not a backlog. Its last
    // number, 4, is the event count of the reply before.
    PollAt(inRound + 2);
    EXPECT_EQ(sent.back(), OnlineText("online.poll", ids.back(), 3, Token, RoundKey('a'), 2, 4));
    Answer(RoundReply(2, OnlineState().Turn(1), 'a', 4));
    const double polled = now;
    TickAt(polled + 0.34);
    PollAt(polled + 0.35);

    // Paused: every 2 s, and still polling.
    Do("pause");
    Answer(RoundReply(2, OnlineState().Turn(1), 'a', 4));
    const double paused = now;
    TickAt(paused + 1.99);
    PollAt(paused + 2);

    Do("resume");
    Do("exit");  // the poll in flight: the leave-while-syncing dialog
    Do("right");
    Do("confirm");
    ASSERT_TRUE(table->Closed);
    const std::size_t requests = sent.size();
    TickAt(now + 100);
    EXPECT_EQ(sent.size(), requests);
}

struct MoveCase {
    CoinState state;
    std::vector<std::string> words;
    std::string action;
};

TEST_F(LobbyTest, ThePlayersMoveIsSentWithTheSeatAndTheRound) {
    using Testing::Combination;
    // In the play case home goes to the first card, up raises it and confirm plays it, which gives
    // a count of 1 for the 3. In the pass case the raised card must not end up in the request. For
    // bid and double, one step right goes from refusing to value 1.
    const std::vector<MoveCase> cases = {
        {OnlineState("35").Phase(DoudizhuGame::PLAY).Turn(0).Landlord(0),
         {"home", "up", "confirm"},
         "{\"kind\":\"play\",\"value\":0,\"cards\":[1,0,0,0,0,0,0,0,0,0,0,0,0,0,0]}"},
        {OnlineState("35")
             .Phase(DoudizhuGame::PLAY)
             .Turn(0)
             .Landlord(0)
             .Target(2, Combination("4", DoudizhuGame::SINGLE, 1)),
         {"home", "up", "pass"},
         "{\"kind\":\"pass\",\"value\":0,\"cards\":" + Zeros + "}"},
        {OnlineState(),
         {"right", "confirm"},
         "{\"kind\":\"bid\",\"value\":1,\"cards\":" + Zeros + "}"},
        {OnlineState().Phase(DoudizhuGame::DOUBLE).Turn(0).Landlord(1),
         {"right", "confirm"},
         "{\"kind\":\"double\",\"value\":1,\"cards\":" + Zeros + "}"},
    };
    for (const MoveCase& c : cases) {
        OpenLobby();
        SitAtThree(RoundReply(1, c.state, 'a', 2));
        ASSERT_EQ(table->LobbyStage, "");
        effects.clear();
        const int stops = speechStops;
        for (const std::string& word : c.words) {
            Do(word);
        }
        EXPECT_EQ(sent.back(),
                  OnlineText("online.move", ids.back(), 3, Token, RoundKey('a'), 1, 2, c.action));
        EXPECT_EQ(effects.back(), "click");
        EXPECT_EQ(speechStops, stops + 1);
    }
}

TEST_F(LobbyTest, AMoveOvertakesAPollInFlight) {
    OpenLobby();
    SitAtThree(RoundReply(1, OnlineState("35").Phase(DoudizhuGame::PLAY).Turn(0).Landlord(0)));
    PollAt(now + 1);
    // Kept now because the move gets a newer id, and Answer would stamp the late reply with that
    // one.
    const std::string pollId = ids.back();
    Do("home");
    Do("up");
    Do("confirm");
    EXPECT_EQ(sent.size(), 4u);  // list, sit, poll, move
    EXPECT_THAT(sent.back(), ::testing::StartsWith("{\"kind\":\"online.move\""));

    // This late poll reply would pass the turn to seat 1. Its id is no longer the one awaited, so
    // the turn stays at 0 and the move stays pending.
    CoinReply late = RoundReply(2, OnlineState("35").Phase(DoudizhuGame::PLAY).Turn(1).Landlord(0));
    late.requestId = pollId;
    table->AcceptCoins(late, now);
    EXPECT_EQ(game->turn, 0);
    EXPECT_TRUE(table->CoinBusy);
}

// After a refusal without retry the shown round may be out of date. Another confirm is held back,
// with a spoken hint, until a poll has been answered.
TEST_F(LobbyTest, AfterARefusedMoveTheNextMoveWaitsForAFreshPoll) {
    OpenLobby();
    SitAtThree(RoundReply(1, OnlineState("35").Phase(DoudizhuGame::PLAY).Turn(0).Landlord(0)));
    Do("home");
    Do("up");
    Do("confirm");
    CoinReply refused;
    refused.message = "出牌无效";
    Answer(refused);
    EXPECT_EQ(Last(), "出牌无效。");
    EXPECT_FALSE(table->CoinRetry);

    const std::size_t requests = sent.size();
    Do("confirm");
    EXPECT_EQ(Last(), "正在刷新最新牌局，请稍后确认。");
    EXPECT_EQ(sent.size(), requests);

    PollAt(now);  // due at once after the refusal
    EXPECT_THAT(sent.back(), ::testing::StartsWith("{\"kind\":\"online.poll\""));
    // The same revision 1 is enough to lift the hold. The raised 3 survives the refusal and the
    // poll, so one confirm sends the move again.
    Answer(RoundReply(1, OnlineState("35").Phase(DoudizhuGame::PLAY).Turn(0).Landlord(0)));
    Do("confirm");
    EXPECT_THAT(sent.back(), ::testing::StartsWith("{\"kind\":\"online.move\""));
}

}  // namespace
}  // namespace SorrelDesktop
