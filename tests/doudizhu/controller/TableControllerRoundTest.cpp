#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include "TableFixture.h"

namespace SorrelDesktop::Testing {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::Not;

using LocalRoundTest = TableTest;

TEST_F(LocalRoundTest, ConfirmDealsAndNamesBothOpponents) {
    Open(11);
    Do("resume");
    effects.clear();
    Do("confirm");
    ASSERT_EQ(game->phase, DoudizhuGame::BID);
    EXPECT_EQ(Last(), game->name(1) + "，" + game->name(2) + "。" + game->briefTurn());
    EXPECT_EQ(effects.front(), "click");
    EXPECT_EQ(table->Track, "normal");
    EXPECT_EQ(music.back(), "normal");
    ASSERT_FALSE(sequences.empty());
    EXPECT_EQ(sequences.back().back(), AudioCue("", "start"));
    EXPECT_EQ(game->effect, "");
    EXPECT_TRUE(game->voiceCues.empty());
}

TEST_F(LocalRoundTest, WholeRoundFromResumeToTheResultAndTheNextDeal) {
    Open(21);
    Do("resume");
    Do("confirm");
    PlayUntil([&] { return game->phase == DoudizhuGame::END; });

    // The player never bids, so plays as a farmer and wins with the farmers.
    ASSERT_NE(game->landlord, 0);
    const bool won = game->winner != game->landlord;
    EXPECT_EQ(Last(), std::string(won ? "你赢了。" : "你输了。") + "回车再来一局。");
    EXPECT_EQ(table->Notice, Last());
    EXPECT_THAT(effects, Not(Contains("invalid")));
    ASSERT_FALSE(sequences.empty());
    EXPECT_EQ(sequences.back().back(), AudioCue("", won ? "win" : "lose"));
    EXPECT_EQ(table->NextComputer, TableController::Never);

    // The result sounds are heard out before "confirm" deals again.
    busy = true;
    Do("confirm");
    EXPECT_EQ(game->phase, DoudizhuGame::END);
    busy = false;
    const int deals = game->dealNumber;
    Do("confirm");
    EXPECT_EQ(game->phase, DoudizhuGame::BID);
    EXPECT_EQ(game->dealNumber, deals + 1);
    EXPECT_EQ(Last(), game->name(1) + "，" + game->name(2) + "。" + game->briefTurn());
}

TEST_F(LocalRoundTest, BriefWordingIsSwitchedKeptAndTellsOnlyTheComputerSeatsBriefly) {
    Open(21);
    std::vector<bool> kept;
    table->SaveBriefWording = [&kept](bool on) { kept.push_back(on); };
    Do("resume");
    Do("brief");
    EXPECT_EQ(Last(), "简洁播报已开启");
    EXPECT_EQ(kept, std::vector<bool>{true});
    Do("confirm");
    PlayUntil([&] { return game->phase == DoudizhuGame::END; });
    int brief = 0;
    for (const std::string& note : notes) {
        // The computer seats' plays in the brief form, never in the full one.
        EXPECT_EQ(note.find(game->name(1) + "打出"), std::string::npos) << note;
        EXPECT_EQ(note.find(game->name(2) + "打出"), std::string::npos) << note;
        brief += note.rfind("下家，", 0) == 0 || note.rfind("上家，", 0) == 0;
    }
    EXPECT_GT(brief, 0);
    // The result is whole.
    EXPECT_NE(Last().find("回车再来一局。"), std::string::npos);

    Do("brief");
    EXPECT_EQ(kept, (std::vector<bool>{true, false}));
    table->SaveBriefWording = [](bool) { throw std::runtime_error("read-only"); };
    Do("brief");
    EXPECT_EQ(Last(), "简洁播报设置保存失败，请重新设置。");
}

TEST_F(LocalRoundTest, LandlordIsNamedWithTheBottomCardsBeforeTheDoublingTurn) {
    Deal(SeedWhere([](DoudizhuGame& g) { return g.turn == 0; }));
    Do("left");
    const auto heard = spoken.size();
    Do("confirm");
    ASSERT_EQ(game->phase, DoudizhuGame::DOUBLE);
    const std::string landlord =
        "你是地主，底牌：" + DoudizhuGame::describeCards(game->bottom) + "。";
    // The bid itself is in the clip; the landlord and the bottom cards are not.
    EXPECT_THAT(notes, ElementsAre("你叫地主，3分。", landlord));
    EXPECT_THAT(std::vector<std::string>(spoken.begin() + static_cast<long>(heard), spoken.end()),
                ElementsAre(landlord, "轮到你选择加倍，不加倍。"));
    ASSERT_FALSE(sequences.empty());
    EXPECT_EQ(sequences.back().front().Effect, "landlord");
}

TEST_F(LocalRoundTest, TheDoublingChoiceStartsOnNoDoubleAndSaysSo) {
    Deal(SeedWhere([](DoudizhuGame& g) { return g.turn == 0; }));
    Do("left");
    Do("confirm");
    ASSERT_EQ(game->phase, DoudizhuGame::DOUBLE);
    EXPECT_EQ(table->BidIndex, 0);
    Do("turn");
    EXPECT_EQ(Last(), "轮到你选择加倍，不加倍。");
    Do("right");
    EXPECT_EQ(Last(), "加倍");
    Do("turn");
    EXPECT_EQ(Last(), "轮到你选择加倍，加倍。");
    Do("left");
    Do("confirm");
    EXPECT_EQ(game->doubleChoices[0], 0);
    EXPECT_EQ(notes.back(), "你不加倍。");
}

TEST_F(LocalRoundTest, ComputerSeatMovesEightTenthsAfterTheAnnouncement) {
    Deal(SeedWhere([](DoudizhuGame& g) { return g.turn == 1 && g.aiBid(1) < 3; }));
    EXPECT_DOUBLE_EQ(table->NextComputer, now + 0.8);
    const double dealt = now;
    const auto heard = spoken.size();

    TickAt(dealt + 0.79);
    EXPECT_EQ(game->bidCount, 0);
    EXPECT_EQ(spoken.size(), heard);
    TickAt(dealt + 0.8);
    EXPECT_EQ(game->bidCount, 1);
    EXPECT_EQ(spoken.size(), heard + 1);
    // Announced like any move: the next seat to act is told.
    EXPECT_EQ(Last(), game->briefTurn());
}

TEST_F(LocalRoundTest, QuestionsPushTheComputerLaterAndBrowsingDoesNotBringItBack) {
    Deal(SeedWhere([](DoudizhuGame& g) { return g.turn == 1; }));
    TickAt(now + 0.5);

    Do("player1");
    ASSERT_EQ(Last(), game->playerInfo(1));
    const double heardOut =
        now + std::max(0.8, std::min(20.0, 0.11 * static_cast<double>(Units(Last()))));
    EXPECT_DOUBLE_EQ(table->NextComputer, heardOut);

    Do("right");  // moves among the bid options
    Do("down");   // into the hand
    Do("right");
    EXPECT_DOUBLE_EQ(table->NextComputer, heardOut);

    Do("status");  // a long answer is heard out for at most 20 s
    const double statusOut =
        now + std::max(0.8, std::min(20.0, 0.11 * static_cast<double>(Units(Last()))));
    EXPECT_DOUBLE_EQ(table->NextComputer, statusOut);
    EXPECT_GT(statusOut, heardOut);

    TickAt(statusOut - 0.01);
    EXPECT_EQ(game->bidCount, 0);
    TickAt(statusOut);
    EXPECT_EQ(game->bidCount, 1);
}

TEST_F(LocalRoundTest, AnnouncementsWaitInOrderAndTheNextSeatWaitsForThem) {
    // Seats 1 and 2 both bid before the player.
    Deal(
        SeedWhere([](DoudizhuGame& g) { return g.turn == 1 && g.aiBid(1) < 3 && g.aiBid(2) < 3; }));
    const auto heard = spoken.size();
    busy = true;
    ComputerMoves();
    // The bid is in the transcript at once; its clip tells it, the turn line waits.
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0], game->name(1) + DoudizhuGame::bidLabel(game->highBid) + "。");
    EXPECT_EQ(spoken.size(), heard);
    const double due = table->NextComputer;
    ASSERT_NE(due, TableController::Never);

    // Due, but the last sentence has not been heard: the next seat waits.
    TickAt(due + 1);
    EXPECT_EQ(game->bidCount, 1);
    // An answer to the player is spoken at once all the same.
    Do("bottom");
    EXPECT_EQ(Last(), "确定地主后才能查看底牌。");
    EXPECT_EQ(spoken.size(), heard + 1);

    busy = false;
    const double spokenAt = now + 0.5;
    TickAt(spokenAt);
    ASSERT_EQ(spoken.size(), heard + 2);
    EXPECT_EQ(Last(), "轮到上家叫地主。");
    // Its 0.8 s count from the moment the last of them was spoken.
    TickAt(spokenAt + 0.79);
    EXPECT_EQ(game->bidCount, 1);
    TickAt(spokenAt + 0.8);
    EXPECT_EQ(game->bidCount, 2);
}

TEST_F(LocalRoundTest, ActionsAreSpokenWhenTheClipsCannotBeHeard) {
    Deal(SeedWhere([](DoudizhuGame& g) { return g.turn == 1; }));
    unheard = true;
    const auto heard = spoken.size();
    ComputerMoves();
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_THAT(std::vector<std::string>(spoken.begin() + static_cast<long>(heard), spoken.end()),
                ElementsAre(notes[0], game->briefTurn()));
}

TEST_F(LocalRoundTest, BrowsingOnYourTurnDropsTheQueuedTurnLine) {
    Deal(SeedWhere([](DoudizhuGame& g) { return g.turn == 0; }));
    Do("left");
    Do("confirm");  // the player is the landlord and plays first
    PlayUntil([&] { return game->phase == DoudizhuGame::PLAY && game->turn == 2; });
    busy = true;
    ComputerMoves();
    ASSERT_EQ(game->phase, DoudizhuGame::PLAY);
    ASSERT_EQ(game->turn, 0);
    const auto heard = spoken.size();
    Do("right");
    EXPECT_EQ(spoken.size(), heard + 1);
    busy = false;
    TickAt(now + 0.01);
    EXPECT_EQ(spoken.size(), heard + 1);
}

TEST_F(LocalRoundTest, PauseStopsEverythingAndResumeTellsTheTurn) {
    Deal(SeedWhere([](DoudizhuGame& g) { return g.turn == 1; }));
    busy = true;
    ComputerMoves();
    const auto speechStopsBefore = speechStops;
    Do("pause");
    EXPECT_EQ(speechStops, speechStopsBefore + 1);
    EXPECT_EQ(table->NextComputer, TableController::Never);
    busy = false;
    const int bids = game->bidCount;
    const auto heard = spoken.size();
    TickAt(now + 5);
    EXPECT_EQ(game->bidCount, bids);
    EXPECT_EQ(spoken.size(), heard);             // the queued announcement was dropped
    EXPECT_EQ(notes.back(), game->briefTurn());  // yet it is in the transcript

    Do("resume");
    EXPECT_EQ(Last(), game->briefTurn());
    EXPECT_EQ(music.back(), "normal");
    EXPECT_DOUBLE_EQ(table->NextComputer, now + 0.8);
}

}  // namespace
}  // namespace SorrelDesktop::Testing
