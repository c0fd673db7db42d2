/*
 * Covers the table's behaviour outside special modes: resuming and pausing, leaving, the setting
 * switches, the question words, refused moves, option wrapping and card touches. Commands go in as
 * words with a time, and results come back through recorded ports for speech, music and effects,
 * next to the state of the game. A table obeys most words only after "resume", and computer seats
 * move on ticks once their due time arrives, so the tests resume first and then advance the clock.
 * Two tests build a table without the fixture to check absent ports and a failing store.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>

#include "TableFixture.h"

namespace SorrelDesktop::Testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

using StartTest = TableTest;

TEST_F(StartTest, ConstructionIsSilentAndResumeWelcomesOnce) {
    Open(1);
    EXPECT_THAT(spoken, IsEmpty());
    EXPECT_THAT(music, IsEmpty());
    EXPECT_FALSE(table->Active);
    // The track is chosen at construction but reaches the music port only with the first resume.
    EXPECT_EQ(table->Track, "welcome");

    Do("resume");
    EXPECT_THAT(spoken,
                ElementsAre("欢迎来到斗地主。按Esc可以打开菜单查看操作说明。回车开始对局。"));
    EXPECT_THAT(music, ElementsAre("welcome"));
    EXPECT_EQ(table->Notice, spoken.back());

    Do("resume");  // already running
    EXPECT_EQ(spoken.size(), 1U);

    Do("pause");
    EXPECT_FALSE(table->Active);
    EXPECT_EQ(music.back(), "");
    Do("resume");
    // The second resume drops the welcome and says only what to do next.
    EXPECT_EQ(Last(), "回车开始对局。");
}

TEST_F(StartTest, AndroidWelcomeUsesTouchWording) {
    Open(1, true);
    Do("resume");
    EXPECT_EQ(
        Last(),
        "欢迎来到斗地主。游戏时请关闭读屏。双指长按可以打开菜单查看操作说明。单指双击开始对局。");
}

TEST_F(StartTest, WhilePausedOnlyTheTableWordsAreObeyed) {
    Open(1);
    // The list mixes words that would start a round, speak, or flip a setting, and the checks
    // after the loop look for each kind of effect.
    for (const char* word : {"confirm", "help", "status", "turn", "visual", "music", "effects",
                             "player0", "left", "continue"}) {
        Do(word);
    }
    EXPECT_THAT(spoken, IsEmpty());
    EXPECT_EQ(game->phase, DoudizhuGame::IDLE);
    EXPECT_FALSE(table->Help);
    EXPECT_FALSE(table->VisualMode);
    EXPECT_TRUE(table->MusicEnabled);

    Do("menu");
    EXPECT_EQ(menus, 1);
    EXPECT_FALSE(table->Active);
}

TEST_F(StartTest, ExitClosesForGoodAndCallsExitOnce) {
    // A computer opens, so a due time is pending when the player leaves.
    Deal(SeedWhere([](DoudizhuGame& g) { return g.turn != 0; }));
    Do("exit");
    // A round is running, so "exit" only asks and this confirm is the answer.
    Do("confirm");
    EXPECT_EQ(exits, 1);
    EXPECT_TRUE(table->Closed);
    EXPECT_FALSE(table->Active);
    EXPECT_EQ(game->phase, DoudizhuGame::IDLE);
    EXPECT_EQ(game->message, "本局已结束。");
    EXPECT_EQ(music.back(), "");

    const auto heard = spoken.size();
    Do("resume");
    Do("back");
    // Thirty seconds is far beyond a computer's delay, so a timer left running would show up here.
    TickAt(now + 30);
    EXPECT_EQ(exits, 1);
    EXPECT_FALSE(table->Active);
    EXPECT_EQ(spoken.size(), heard);
}

TEST_F(StartTest, LeavingARunningRoundAsksOnceAndOnlyConfirmLeaves) {
    Deal(SeedWhere([](DoudizhuGame& g) { return g.turn == 1; }));
    const std::string question = "确定退出吗？退出将结束本局。回车确认，Esc取消。";
    const auto stops = speechStops;
    Do("exit");
    EXPECT_EQ(Last(), question);
    EXPECT_EQ(speechStops, stops + 1);
    // The computer seats wait for the answer.
    EXPECT_EQ(table->NextComputer, TableController::Never);
    // The tick lies well past the usual delay of 0.8, so only the cleared due time keeps the
    // computer from bidding.
    TickAt(now + 5);
    EXPECT_EQ(game->bidCount, 0);
    // A second request to leave is not taken as an answer: the question still stands.
    Do("back");
    EXPECT_EQ(Last(), question);

    // Esc arrives as "menu": it keeps the player at the table, the menu closed.
    Do("menu");
    EXPECT_EQ(Last(), "已取消退出。" + game->briefTurn());
    EXPECT_EQ(menus, 0);
    EXPECT_TRUE(table->Active);
    EXPECT_EQ(exits, 0);
    // Cancelling must set the due time again, or the round would stand still at the computer's
    // seat.
    ASSERT_NE(table->NextComputer, TableController::Never);
    Do("confirm");  // an ordinary word again
    EXPECT_EQ(exits, 0);

    Do("exit");
    Do("confirm");
    EXPECT_EQ(exits, 1);
    EXPECT_TRUE(table->Closed);
}

TEST_F(StartTest, LeavingBetweenRoundsNeedsNoQuestionAndTouchHearsItsOwnWords) {
    Open(3);
    Do("resume");
    // No round has started, so there is nothing to lose and the table closes without asking.
    Do("exit");
    EXPECT_EQ(exits, 1);

    Deal(SeedWhere([](DoudizhuGame& g) { return g.turn == 1; }), true);
    Do("back");
    EXPECT_EQ(Last(), "确定退出吗？退出将结束本局。单指双击确认，双指长按取消。");
    Do("pause");  // pausing forgets the question
    Do("resume");
    // Had the question survived the pause, this confirm would close the table.
    Do("confirm");
    EXPECT_EQ(exits, 0);
}

TEST_F(StartTest, ModeScreenWelcomesWithTheModeChoiceAndExitLeaves) {
    Open(1);
    // Switched on before the first resume, so that the welcome ends with the mode choice instead
    // of the call to start.
    table->EnableModeSelection();
    EXPECT_EQ(table->LobbyStage, "modes");
    EXPECT_TRUE(table->ModeSelection);
    EXPECT_FALSE(table->CardBrowsingAvailable());

    Do("confirm");  // not yet resumed
    EXPECT_THAT(spoken, IsEmpty());
    Do("resume");
    EXPECT_EQ(Last(), "欢迎来到斗地主。按Esc可以打开菜单查看操作说明。请选择对战方式。人机对战。");
    Do("exit");
    EXPECT_EQ(exits, 1);
    EXPECT_TRUE(table->Closed);
}

TEST(UnwiredTable, PlaysWithoutAnyPortAssigned) {
    DoudizhuGame game(7);
    TableController table(game, false, true, nullptr);
    table.Command("resume", 0);
    table.Command("confirm", 0);
    EXPECT_EQ(game.phase, DoudizhuGame::BID);
    // Each pass offers a confirm and then a tick 0.9 later, past the computer's delay of 0.8, so
    // whichever seat is due can move. The player's confirm refuses the bid, and a round refused by
    // all is dealt again, so the limit of 200 keeps an unlucky run from looping for ever.
    for (int i = 1; i < 200 && game.phase != DoudizhuGame::PLAY; ++i) {
        table.Command("confirm", i);
        table.Tick(i + 0.9);
    }
    EXPECT_EQ(game.phase, DoudizhuGame::PLAY);
    table.Command("music", 300);  // no store attached
    EXPECT_FALSE(table.MusicEnabled);

    // Ports may also be cleared by an owner.
    table.Speak = nullptr;
    table.AudioBusy = nullptr;
    table.Music = nullptr;
    table.Command("status", 301);
    table.Command("help", 302);
    table.Command("continue", 303);
    // The play is still running, so leaving takes both the word and its confirmation.
    table.Command("exit", 304);
    table.Command("confirm", 305);
    EXPECT_TRUE(table.Closed);
}

using WordTest = TableTest;

TEST_F(WordTest, VisualSwitchReportsAndExplainsInBothWordings) {
    struct Case {
        bool android;
        const char* off;
    };
    // Each case opens its own table, and the exact list of true and false at the end also requires
    // the visual reports to start empty each time.
    for (const Case& c : {Case{false, "已切换语音手势操作。左右浏览，上光标拿起，回车出牌。"},
                          Case{true, "已切换语音手势操作。单指左右浏览，上滑拿起，双击出牌。"}}) {
        Open(1, c.android);
        Do("resume");
        Do("visual");
        EXPECT_TRUE(table->VisualMode);
        EXPECT_EQ(Last(), "已切换看牌操作。" + table->VisualInstructions());
        Do("visual");
        EXPECT_EQ(Last(), c.off);
        EXPECT_THAT(visualReports, ElementsAre(true, false));
    }
}

TEST_F(WordTest, MusicSwitchStoresTheSettingAndFollowsTheTrack) {
    Deal(1);
    EXPECT_EQ(music.back(), "normal");
    Do("music");
    EXPECT_EQ(Last(), "背景音乐已关闭");
    EXPECT_EQ(music.back(), "");
    Do("music");
    EXPECT_EQ(Last(), "背景音乐已开启");
    EXPECT_EQ(music.back(), "normal");
    // The store receives the new value after each switch, first off and then on.
    EXPECT_THAT(saved, ElementsAre(false, true));
    EXPECT_EQ(effects.back(), "click");
}

TEST(MusicStore, FailureIsSpokenAndTheSwitchStaysFlipped) {
    DoudizhuGame game(1);
    // The store throws on every save. The exception must stay inside the table, which reports it
    // in speech and keeps the new value in memory.
    TableController table(game, false, true, [](bool) { throw std::runtime_error("disk full"); });
    std::vector<std::string> spoken;
    table.Speak = [&](const std::string& text) { spoken.push_back(text); };
    table.Command("resume", 0);
    table.Command("music", 1);
    EXPECT_EQ(spoken.back(), "背景音乐设置保存失败，请重新设置。");
    EXPECT_FALSE(table.MusicEnabled);
}

// The level goes with the next start, so a running round is told it keeps its own.
TEST_F(WordTest, LevelSwitchStoresTheLevelAndSaysWhenItCounts) {
    std::vector<ComputerLevel> stored;
    // The first switch yields Expert, so a fresh table stands at Normal. The same word then gets
    // three endings: none before a round, the next round during one, and games against computers
    // when online.
    Open(1);
    table->SaveLevel = [&](ComputerLevel level) { stored.push_back(level); };
    Do("resume");
    Do("level");
    EXPECT_EQ(Last(), "电脑水平改为高手。");
    EXPECT_EQ(table->Level, ComputerLevel::Expert);
    Do("confirm");
    ASSERT_EQ(game->phase, DoudizhuGame::BID);
    Do("level");
    EXPECT_EQ(Last(), "电脑水平改为普通，下一局生效。");
    EXPECT_EQ(effects.back(), "click");
    table->Online = true;
    Do("level");
    EXPECT_EQ(Last(), "电脑水平改为高手，人机对战时生效。");
    EXPECT_THAT(stored,
                ElementsAre(ComputerLevel::Expert, ComputerLevel::Normal, ComputerLevel::Expert));

    // Three switches left the level at Expert. The fourth changes it to Normal although saving
    // fails, as with the music setting.
    table->SaveLevel = [](ComputerLevel) { throw std::runtime_error("disk full"); };
    Do("level");
    EXPECT_EQ(Last(), "电脑水平设置保存失败，请重新设置。");
    EXPECT_EQ(table->Level, ComputerLevel::Normal);
}

TEST_F(WordTest, EffectsSwitchSilencesEffectsAndSaysWhatWaitedForThem) {
    const auto seed = SeedWhere([](DoudizhuGame& g) { return g.turn != 0; });
    Deal(seed);
    // Busy audio holds back the computer's announcement, but Notice already carries its text,
    // which is how the test knows what is waiting.
    busy = true;
    ComputerMoves();  // its announcement waits for the audio
    const std::string waitingLine = table->Notice;
    const auto heard = spoken.size();
    const auto stops = effectStops;
    Do("effects");
    EXPECT_FALSE(table->EffectsEnabled);
    EXPECT_EQ(effectStops, stops + 1);
    busy = false;
    // One tick after the audio is free must release both lines in order, hence exactly two more
    // than before.
    TickAt(now + 0.01);
    // The waiting sentence is not lost; the switch's own sentence follows it.
    ASSERT_EQ(spoken.size(), heard + 2);
    EXPECT_EQ(spoken[heard], waitingLine);
    EXPECT_EQ(Last(), "音效已关闭");

    const auto sounds = effects.size();
    Do("pass");  // would sound "invalid"
    EXPECT_EQ(effects.size(), sounds);
    Do("effects");
    EXPECT_EQ(Last(), "音效已开启");
    EXPECT_EQ(effects.back(), "click");
}

TEST_F(WordTest, BottomCardsStayHiddenUntilTheLandlordIsKnown) {
    Deal(3);
    busy = true;  // answers are spoken at once all the same
    Do("bottom");
    EXPECT_EQ(Last(), "确定地主后才能查看底牌。");
    busy = false;
    // The landlord seat is negative until the bidding settles it, so this stops at the first
    // moment the bottom cards are open.
    PlayUntil([&] { return game->landlord >= 0; });
    busy = true;
    Do("bottom");
    EXPECT_EQ(Last(), "底牌：" + DoudizhuGame::describeCards(game->bottom) + "。");
}

TEST_F(WordTest, QuestionsTellTheTable) {
    Deal(2);
    Do("status");
    EXPECT_EQ(Last(), game->status() + "你的手牌：" + DoudizhuGame::describeCards(game->hands[0]) +
                          "。已拿起：无");
    Do("lastplay");
    EXPECT_EQ(Last(), "本局还没有人出牌。");
    Do("player0");
    // Three hands of 17 make 51 of the 54 cards. The other three are the bottom, and no role is
    // known before the bidding ends.
    EXPECT_EQ(Last(), "你，身份未定，17张牌。");
    Do("player2");
    EXPECT_EQ(Last(), game->players[2] + "，身份未定，17张牌。");
    Do("turn");
    EXPECT_EQ(Last(), game->briefTurn());
}

TEST_F(WordTest, PassIsRefusedWhenLeadingAndOutOfTurn) {
    Deal(SeedWhere([](DoudizhuGame& g) { return g.turn == 0; }));
    // From the first option "left" wraps to 3, which no seat can top.
    Do("left");
    Do("confirm");  // bids 3: the player is the landlord
    ASSERT_EQ(game->landlord, 0);
    // The landlord is asked about doubling first, and the first option declines.
    Do("confirm");  // no double; the next seat chooses
    ASSERT_EQ(game->turn, 1);
    Do("pass");
    EXPECT_EQ(Last(), "还没轮到你。");
    EXPECT_EQ(effects.back(), "invalid");

    PlayUntil([&] { return game->phase == DoudizhuGame::PLAY; });
    // The landlord leads, so the turn is the player's and there is no earlier play to pass on.
    // That gives the second reason for refusing, after the wrong turn above.
    ASSERT_EQ(game->turn, 0);
    effects.clear();
    Do("pass");
    EXPECT_EQ(Last(), "本轮领出不能过牌。");
    EXPECT_THAT(effects, ElementsAre("invalid"));
    EXPECT_EQ(game->turn, 0);
}

TEST_F(WordTest, RefusedPlayIsSpokenWithTheInvalidSound) {
    Deal(4);
    PlayUntil([&] { return game->phase == DoudizhuGame::PLAY && game->turn == 0; });
    const auto hand = game->hands[0];
    effects.clear();
    Do("confirm");  // nothing lifted
    EXPECT_EQ(Last(), "请先拿起要出的牌，或选择不出。");
    EXPECT_THAT(effects, ElementsAre("invalid"));
    // A refusal must leave both the hand and the turn alone, so that the player can choose again.
    EXPECT_EQ(game->hands[0], hand);
    EXPECT_EQ(game->turn, 0);
}

TEST_F(WordTest, ChoiceCursorWrapsAndUpMovesBackOnlyWhileChoosing) {
    // A computer opens with 1, so the player is offered 0, 2 and 3.
    const auto seed = SeedWhere([](DoudizhuGame& g) { return g.turn == 2 && g.aiBid(2) == 1; });
    Deal(seed);
    ComputerMoves();
    ASSERT_EQ(game->choiceOptions(), (std::vector<int>{0, 2, 3}));
    ASSERT_EQ(table->BidIndex, 0);
    effects.clear();
    // With three options, left from index 0 wraps to index 2, a bid of 3. "up" then goes back to
    // index 1, a bid of 2, and two steps right pass 3 and wrap to the refusal.
    Do("left");
    EXPECT_EQ(table->BidIndex, 2);
    EXPECT_EQ(Last(), "叫地主，3分");
    EXPECT_THAT(effects, ElementsAre("browse"));
    Do("up");
    EXPECT_EQ(Last(), "叫地主，2分");
    Do("right");
    Do("right");
    EXPECT_EQ(Last(), "不叫地主");

    Do("confirm");
    // The count includes the computer's bid and the player's refusal, while the highest bid stays
    // at 1.
    EXPECT_EQ(game->bidCount, 2);
    EXPECT_EQ(game->highBid, 1);

    // In play "up" lifts a card instead.
    PlayUntil([&] { return game->phase == DoudizhuGame::PLAY && game->turn == 0; });
    Do("up");
    EXPECT_EQ(DoudizhuGame::count(game->selected), 1);
}

using TouchTest = TableTest;

TEST_F(TouchTest, CardTouchesReadLiftAndLower) {
    Deal(5);
    PlayUntil([&] { return game->phase == DoudizhuGame::PLAY && game->turn == 0; });
    // Finds the lowest rank in the hand, since touching a rank without cards would test something
    // else.
    int rank = 0;
    while (game->hands[0][rank] == 0) {
        ++rank;
    }
    const auto held = std::to_string(game->hands[0][rank]);
    const auto& name = DoudizhuGame::RANKS[rank];

    const auto heard = spoken.size();
    // Neither touch may do anything: lifting needs the visual mode, and 15 is one past the last
    // rank.
    table->PointCard(rank, "take", now);  // voice gestures only read
    table->PointCard(15, "focus", now);
    EXPECT_EQ(spoken.size(), heard);
    EXPECT_EQ(DoudizhuGame::count(game->selected), 0);

    table->PointCard(rank, "focus", now);
    EXPECT_EQ(Last(), name + "，共" + held + "张，已拿起0张。");
    EXPECT_EQ(game->cursor, rank);

    table->VisualMode = true;
    // The count is only one higher than at the start, from the focus touch before it, so lowering
    // nothing adds no speech.
    table->PointCard(rank, "lower", now);  // nothing lifted: silence
    EXPECT_EQ(spoken.size(), heard + 1);

    // A touch moves one card at a time, so the lift gives 1 and the next lower brings the
    // selection back to 0.
    table->PointCard(rank, "take", now);
    EXPECT_EQ(game->selected[rank], 1);
    effects.clear();
    table->PointCard(rank, "lower", now);
    EXPECT_EQ(Last(), "放下一张" + name + "，还拿起0张。");
    EXPECT_THAT(effects, ElementsAre("put"));
    EXPECT_EQ(game->selected[rank], 0);
}

TEST_F(TouchTest, LoweringOutOfTurnIsRefused) {
    const auto seed = SeedWhere([](DoudizhuGame& g) { return g.turn != 0; });
    Deal(seed);
    table->VisualMode = true;
    const int rank = game->firstRank();
    effects.clear();
    table->PointCard(rank, "lower", now);
    // While bidding a touch on a card reads it instead.
    EXPECT_EQ(Last(), game->currentCard());

    // The refusal to lower belongs to the play phase, so the game has to reach it with another
    // seat to move.
    PlayUntil([&] { return game->phase == DoudizhuGame::PLAY && game->turn != 0; });
    table->PointCard(game->firstRank(), "lower", now);
    EXPECT_EQ(Last(), "轮到你出牌时才能放下牌。");
    EXPECT_EQ(effects.back(), "invalid");
}

TEST_F(TouchTest, CardBrowsingNeedsARunningTableAndCards) {
    // Availability needs three things together: a running table, dealt cards and closed help. The
    // steps below take each away in turn.
    Open(1);
    EXPECT_FALSE(table->CardBrowsingAvailable());
    Do("resume");
    EXPECT_FALSE(table->CardBrowsingAvailable());  // no cards dealt
    Do("confirm");
    EXPECT_TRUE(table->CardBrowsingAvailable());
    Do("help");
    EXPECT_FALSE(table->CardBrowsingAvailable());
    // Help is closed before the pause, so the last check depends on the pause alone.
    Do("continue");
    Do("pause");
    EXPECT_FALSE(table->CardBrowsingAvailable());
}

}  // namespace
}  // namespace SorrelDesktop::Testing
