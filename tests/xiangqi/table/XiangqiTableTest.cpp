/*
 * Tests the Xiangqi table inside the process, where the fixture gives access to the scene, the
 * controller, the recorded sounds, the log and the lines sent to the host. Words go in through
 * Send(), time passes through Advance(), and TakeLines() hands over the lines collected so far and
 * empties the list. Many tests therefore call it just before the step they look at. Sound loading,
 * cues and file work need time to pass, so a check on them comes after an advance.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "ChessTableFixture.h"
#include "platform/Camera.h"
#include "tablekit/TableKey.h"

namespace SorrelDesktop::Testing {
namespace {

using Lines = std::vector<std::string>;

// std::count gives a signed number; the cast lets callers compare with unsigned ones.
std::size_t Count(const Lines& lines, const std::string& line) {
    return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), line));
}

bool Has(const Lines& lines, const std::string& line) {
    return Count(lines, line) != 0;
}

class XiangqiTableTest : public ChessTableFixture {};

TEST_F(XiangqiTableTest, BootsOnceWithItsCameraAndFrameRate) {
    Start();
    EXPECT_TRUE(XiangqiTable::Requested(*scene));
    // Start() has already booted the table, so this second call must add neither a table nor
    // another ready line.
    XiangqiTable::Boot(*scene);
    int tables = 0;
    for (const std::string& line : TakeLines()) {
        tables += line == "onTableReady" ? 1 : 0;
    }
    EXPECT_EQ(tables, 1);
    ASSERT_NE(scene->FindObject("SorrelXiangqi"), nullptr);
    EXPECT_EQ(scene->Find<XiangqiTable>(), scene->FindObject("SorrelXiangqi")->Get<XiangqiTable>());
    const auto* camera = scene->FindObject("XiangqiCamera")->Get<Platform::Camera>();
    ASSERT_NE(camera, nullptr);
    EXPECT_FLOAT_EQ(camera->ClearColor.r, 0.08f);
    EXPECT_FLOAT_EQ(camera->ClearColor.g, 0.12f);
    EXPECT_FLOAT_EQ(camera->ClearColor.b, 0.12f);
    EXPECT_FLOAT_EQ(camera->ClearColor.a, 1.0f);
    EXPECT_EQ(platform->Application.TargetFrameRate(), 30);
    EXPECT_TRUE(platform->Application.RunInBackground());
    EXPECT_FALSE(platform->Application.TouchesAsMouse());
    // The table waits for "resume" before it becomes active.
    EXPECT_FALSE(Controller().Active);
    EXPECT_FALSE(Controller().IsAndroid);
    EXPECT_TRUE(XiangqiTable::ValidateInitialRules());
}

TEST_F(XiangqiTableTest, KeyMap) {
    const std::vector<std::pair<std::int32_t, const char*>> mapped{
        {TableKey::Backspace, "exit"},
        {TableKey::Return, "confirm"},
        {TableKey::KeypadEnter, "confirm"},
        {TableKey::Escape, "escape"},
        {TableKey::Space, "read"},
        {TableKey::R, "resign"},
        {TableKey::Up, "up"},
        {TableKey::Down, "down"},
        {TableKey::Right, "right"},
        {TableKey::Left, "left"},
        {TableKey::PageUp, "previous"},
        {TableKey::PageDown, "next"},
        {TableKey::F1, "help"},
        {TableKey::F2, "status"},
        {TableKey::F5, "new"}};
    for (const auto& [key, word] : mapped) {
        EXPECT_EQ(XiangqiTable::Key(key), word) << key;
    }
    // Keys without a meaning give no word at all, which differs from an empty word.
    for (const std::int32_t key : {TableKey::F3, TableKey::D, TableKey::Home, TableKey::Menu}) {
        EXPECT_EQ(XiangqiTable::Key(key), std::nullopt) << key;
    }
}

TEST_F(XiangqiTableTest, AHeldKeyActsOnceAndAKeyReleasedWhilePausedIsForgotten) {
    Start();
    Send("resume");
    TakeLines();
    // Sets the key's held state and also delivers the event. The table needs both, as the state
    // alone can tell it of a release whose event it missed.
    auto press = [this](std::int32_t key) {
        platform->Keyboard.Press(key);
        scene->KeyDown({key, false, false, false, {}});
    };
    // The second press comes without a release between, so it counts as the key being held and
    // reads nothing more.
    press(TableKey::Space);
    press(TableKey::Space);
    EXPECT_EQ(TakeLines(), (Lines{"speakTable\t入门"}));
    // The arrows repeat while held.
    press(TableKey::Left);
    press(TableKey::Left);
    EXPECT_EQ(TakeLines(), (Lines{"speakTable\t最强", "speakTable\t大师"}));

    // Space is still held when the table pauses, and its release is missed.
    Send("pause");
    // The keyboard changes but no release event is sent. Unless the table noticed this by itself,
    // the press after "resume" would pass for a held key and stay silent.
    platform->Keyboard.Release(TableKey::Space);
    Advance(0.02);
    Send("resume");
    TakeLines();
    press(TableKey::Space);
    // The menu kept its place over the pause, two steps up from the first level.
    EXPECT_EQ(TakeLines(), (Lines{"speakTable\t大师"}));
}

TEST_F(XiangqiTableTest, CuesPlayStrictlyOneAfterAnotherInTheOrderOfTheGame) {
    Start();
    StartGame(true);
    // Captures and checks on both sides; every cue queues before any plays out.
    const std::vector<std::pair<std::string, std::string>> game{
        {"h2e2", "h7e7"}, {"b0c2", "e7e3"}, {"c2e3", "h9g7"}, {"e3f5", "c9e7"}};
    for (const auto& [mine, reply] : game) {
        SendAll(MoveWords(mine, true));
        // The answer is given without any advance, so the cues of all eight moves pile up behind
        // "newgame".
        Answer(TakeLines(), reply);
    }
    ASSERT_EQ(Controller().Game->Moves.size(), 8u);
    Advance(6);
    // Picking up plays "moveChess" and putting down "selectChess", followed by the cue of the move
    // itself. The computer's moves have cues ending in 2 and no handling sounds. A capture that
    // gives check, as e7e3 does, queues four cues: the capture, its word, the check and its word.
    EXPECT_EQ(
        PlayedCues(),
        (Lines{"newgame",     "moveChess",   "selectChess", "move",       "move2",  "moveChess",
               "selectChess", "move",        "capture2",    "sayCapture", "check2", "sayCheck",
               "moveChess",   "selectChess", "capture",     "sayCapture", "move2",  "moveChess",
               "selectChess", "move",        "check",       "sayCheck",   "move2"}));
    // Each starts in the first frame after the one before has ended.
    for (std::size_t i = 1; i < audio->Plays.size(); ++i) {
        // A frame lasts a sixtieth of a second, so a cue may start up to that much after the
        // previous one ends. The tiny extra allows for rounding.
        const double gap = audio->Plays[i].at - audio->Plays[i - 1].at;
        EXPECT_GE(gap, kCueSeconds - 1e-9) << i;
        EXPECT_LT(gap, kCueSeconds + 1.0 / 60 + 1e-9) << i;
    }
}

TEST_F(XiangqiTableTest, CuesAskedForBeforeLoadingPlayOnceLoaded) {
    Start();
    Send("resume");
    SendAll({"confirm", "confirm"});
    // Too short for the sounds to load, so the cue for the new game has to wait in the queue and
    // must not be lost.
    Advance(0.05);
    EXPECT_TRUE(audio->Plays.empty());
    Advance(1);
    EXPECT_EQ(PlayedCues(), (Lines{"newgame"}));
}

TEST_F(XiangqiTableTest, QuietEmptiesTheQueueSilencesTheChannelAndDropsLaterCues) {
    Start();
    StartGame(true);
    Advance(0.02);
    ASSERT_EQ(PlayedCues(), (Lines{"newgame"}));
    // The king under the cursor is picked up while "newgame" still sounds.
    Send("confirm");
    // Compared as a difference, because starting the table may already have stopped the channel.
    const int stops = audio->Stops;
    Send("quiet:1");
    // The piece's cue was still queued behind "newgame"; going quiet removes it, and it does not
    // return later.
    EXPECT_EQ(audio->Stops, stops + 1);
    // Put back while muted: that cue is lost.
    Send("confirm");
    Advance(1);
    EXPECT_EQ(PlayedCues(), (Lines{"newgame"}));

    // Anything but "quiet:1" lets cues queue and play again.
    Send("quiet:0");
    // The king was put back while muted, so this confirm picks it up again and gives the pick-up
    // cue.
    Send("confirm");
    Advance(1);
    EXPECT_EQ(PlayedCues(), (Lines{"newgame", "moveChess"}));
    Send("quiet:1");
    // The odd value ends the quiet just as 0 does, and the following put-down is heard.
    Send("quiet:yes");
    Send("confirm");
    Advance(1);
    EXPECT_EQ(PlayedCues(), (Lines{"newgame", "moveChess", "selectChess"}));
}

TEST_F(XiangqiTableTest, MissingAndDamagedSoundsAreLoggedAndSilenceEveryCue) {
    ChessSetup setup;
    // One file is absent and one cannot be decoded, so both kinds of failure are logged in the
    // same run.
    setup.missing = {"win"};
    setup.damaged = {"capture"};
    Start(setup);
    Send("resume");
    Advance(1);
    const std::string path = (directory.Path() / "sounds" / "Xiangqi_win.wav").string();
    EXPECT_NE(log.str().find("warning: Xiangqi audio: 象棋音效格式无效\n"), std::string::npos)
        << log.str();
    EXPECT_NE(log.str().find("warning: Xiangqi audio: cannot open " + path +
                             ": No such file or directory\n"),
              std::string::npos)
        << log.str();
    SendAll({"confirm", "confirm"});
    SendAll(MoveWords("h2e2", true));
    Advance(2);
    // Neither the new game nor the move uses the two bad files, yet nothing plays: an incomplete
    // set silences the rest too.
    EXPECT_TRUE(audio->Plays.empty());
    const Lines lines = TakeLines();
    // Several cues were asked for after the failure, but the sentence is not repeated.
    EXPECT_EQ(Count(lines, "speakTable\t象棋音效资源不完整，请退出后重新打开象棋。"), 1u);
}

TEST_F(XiangqiTableTest, WithoutTheSoundDirectoryNothingLoadsAndNothingIsSaid) {
    ChessSetup setup;
    setup.failQuery = true;
    Start(setup);
    Send("resume");
    Advance(1);
    EXPECT_NE(log.str().find("warning: Xiangqi audio: the host is gone\n"), std::string::npos);
    // The font does not depend on the sound directory and must still be there.
    ASSERT_NE(Table().Font(), nullptr);
    EXPECT_EQ(Table().Font()->Name(), "DoudizhuFont");
    SendAll({"confirm", "confirm"});
    Advance(1);
    EXPECT_TRUE(audio->Plays.empty());
    // The sentence about incomplete sounds is for bad files. When the directory itself is unknown,
    // just the log mentions it.
    for (const std::string& line : TakeLines()) {
        EXPECT_EQ(line.find("象棋音效"), std::string::npos) << line;
    }
}

TEST_F(XiangqiTableTest, VoiceAndBridgeErrorsAreShownNotSpoken) {
    Start();
    Send("resume");
    TakeLines();
    Send("voice-error:语音服务不可用");
    // An error of the voice cannot usefully be spoken, so it appears as a notice; an empty text
    // takes the notice away.
    EXPECT_EQ(Controller().Notice, "语音服务不可用");
    EXPECT_TRUE(TakeLines().empty());
    Send("voice-error:");
    EXPECT_EQ(Controller().Notice, "");

    Send("bridge-error");
    EXPECT_FALSE(Controller().Active);
    EXPECT_EQ(Controller().Notice, "象棋连接已中断，请退出后重新打开。");
    EXPECT_EQ(TakeLines(), (Lines{"cancelXiangqiEngine", "stopTableSpeech"}));
    // The table is no longer active, so words for the game are dropped until "resume".
    Send("confirm");
    EXPECT_TRUE(TakeLines().empty());
    Send("resume");
    EXPECT_EQ(TakeLines(), (Lines{"speakTable\t象棋连接已中断，请退出后重新打开。"}));
}

TEST_F(XiangqiTableTest, PointerWordsBrowseTheCellUnderThemAndOddOnesAreIgnored) {
    Start();
    StartGame(true);
    TakeLines();
    // Covers missing and extra parts, letters, fractions, signs, blanks and numbers too large for
    // the type, besides well-formed points off the board.
    for (const char* odd : {"point:5000", "point:5000:5000:1", "point:a:5000", "point:1.5:5000",
                            "point:+5000:5000", "point: 5000:5000", "point:99999999999:5000",
                            "point:2147483647:-2147483648", "point:0:0", "point:10000:10000"}) {
        Send(odd);
    }
    EXPECT_TRUE(TakeLines().empty());
    // Squares count nine to a rank, so 4 is e0, the king's place where the cursor began.
    EXPECT_EQ(Controller().Cursor, 4);
    // The screen's centre lies on the point of file 5, row 5 from the player's side.
    Send("point:5000:5000");
    EXPECT_EQ(TakeLines(), (Lines{"speakTable\t空位，5，5"}));
    // Rank 4 and file 4 give 4 * 9 + 4 = 40, which is e4.
    EXPECT_EQ(Controller().Cursor, 40);
    Send("point:5000:5000");
    EXPECT_TRUE(TakeLines().empty());
}

TEST_F(XiangqiTableTest, TouchPointerWordsUseTheTouchLayout) {
    ChessSetup setup;
    setup.touch = true;
    Start(setup);
    platform->Screen.Resize(1080, 2340);
    StartGame(true);
    TakeLines();
    // The top-left point at (60, 772.2): the opponent's chariot on file 9, row 10.
    Send("point:556:3300");
    EXPECT_EQ(TakeLines(), (Lines{"speakTable\t黑车，9，10"}));
    // The empty top quarter of the screen is no board.
    Send("point:556:1000");
    EXPECT_TRUE(TakeLines().empty());
}

TEST_F(XiangqiTableTest, RecordsAreSavedInOrderAndAReadSeesTheLatestSave) {
    Start();
    StartGame(true);
    SendAll(MoveWords("h2e2", true));
    Answer(TakeLines(), "h7e7");
    SendAll(MoveWords("b0c2", true));
    // Asked before any of the saves has run.
    Send("history");
    TakeLines();
    Advance(0.02);
    // The data directory did not exist: it is made, for this user only.
    EXPECT_EQ(std::filesystem::status(DataDirectory()).permissions(),
              std::filesystem::perms::owner_all);
    const auto records = Records();
    // Several saves of one game go to the same file.
    ASSERT_EQ(records.size(), 1u);
    EXPECT_TRUE(
        std::regex_match(records[0].first, std::regex("xiangqi-game-[0-9]{21}-[0-9a-f]{32}\\.txt")))
        << records[0].first;
    const std::string title = records[0].second.substr(0, records[0].second.find('\n'));
    EXPECT_TRUE(std::regex_match(
        title, std::regex("[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} · 入门 · 你执红")))
        << title;
    // The last save holds the whole game. The statuses of earlier saves are gone, and there is no
    // newline at the end.
    EXPECT_EQ(records[0].second, title +
                                     "\n你，红方炮二平五\n电脑，黑方炮8平5\n你，红方马八进七\n"
                                     "你执红，黑方行动，电脑思考中");
    EXPECT_EQ(TakeLines(), (Lines{"speakTable\t" + title + " · 你执红，黑方行动，电脑思考中"}));
}

TEST_F(XiangqiTableTest, AFailingSaveIsToldAndKeepsThePreviousRecord) {
    Start();
    StartGame(true);
    Advance(0.02);
    ASSERT_EQ(Records().size(), 1u);
    const auto [name, before] = Records()[0];
    // A directory where the save writes its temporary file makes the write fail.
    const auto blocker = DataDirectory() / (name + ".tmp");
    std::filesystem::create_directory(blocker);
    TakeLines();
    SendAll(MoveWords("h2e2", true));
    Advance(0.02);
    // The log gives the type of the error, while the player hears a sentence about what to do.
    EXPECT_NE(log.str().find("warning: Xiangqi local record: SorrelDesktop::XiangqiHistoryError\n"),
              std::string::npos)
        << log.str();
    const Lines lines = TakeLines();
    EXPECT_EQ(Count(lines, "speakTable\t棋局记录保存失败，请检查可用空间。"), 1u);
    // The failed write happened in the temporary file, so the earlier record is unharmed.
    EXPECT_EQ(Records()[0].second, before);

    // Later saves are still tried.
    std::filesystem::remove(blocker);
    // `lines` still has the engine request of the move whose save failed, so the game can go on
    // from there.
    Answer(lines, "h7e7");
    Advance(0.02);
    // Cut off at the end of the title, which stays the same for the whole game. The move from the
    // failed save is here as well, since a save writes the complete record.
    EXPECT_EQ(Records()[0].second.substr(before.find('\n')),
              "\n你，红方炮二平五\n电脑，黑方炮8平5\n你执红，红方行动，轮到你");
}

TEST_F(XiangqiTableTest, AnUnusableDataDirectoryNeverStopsTheTable) {
    // The data directory's parent is a file: nothing can be created or listed there.
    const auto file = directory.Path() / "file";
    WriteFile(file, "x");
    ChessSetup setup;
    setup.dataDirectory = file / "data";
    Start(setup);
    StartGame(true);
    Advance(0.02);
    // The failure is told on the first save of the game.
    EXPECT_EQ(Count(TakeLines(), "speakTable\t棋局记录保存失败，请检查可用空间。"), 1u);
    Send("history");
    Advance(0.02);
    const Lines lines = TakeLines();
    // Reading fails as well, but it ends in a list with a retry entry, which the player can leave.
    EXPECT_TRUE(Has(lines, "speakTable\t读取记录失败，选择重试")) << lines.size();
    Send("escape");
    Send("escape");
    SendAll(MoveWords("h2e2", true));
    Advance(0.02);
    // Back on the board, the move is played although its save must fail too.
    EXPECT_EQ(Controller().Game->Moves, (Lines{"h2e2"}));
}

TEST_F(XiangqiTableTest, ANewGameAfterAFinishedOneStartsANewRecord) {
    Start();
    StartGame(true);
    SendAll({"resign", "confirm"});
    Advance(0.02);
    const auto first = Records();
    ASSERT_EQ(first.size(), 1u);
    EXPECT_TRUE(first[0].second.ends_with("\n你已认输，你输了")) << first[0].second;
    // Chooses the second level and then the computer as the one to begin, so the two records
    // differ in level and side.
    SendAll({"confirm", "down", "confirm", "down", "confirm"});
    ASSERT_EQ(Controller().Stage, 2);
    EXPECT_FALSE(Controller().Game->HumanRed);
    Advance(0.02);
    const auto both = Records();
    ASSERT_EQ(both.size(), 2u);
    // Name and text are both compared: the second game must leave the finished record as it was.
    EXPECT_EQ(both[0], first[0]);
    EXPECT_NE(both[1].second.find(" · 普通 · 你执黑\n你执黑，红方行动，电脑思考中"),
              std::string::npos)
        << both[1].second;
}

TEST_F(XiangqiTableTest, TheCursorsPositionSoundIsSwitchableStoredAndSilencedWithTheCues) {
    // Reads the tone names so far. Tones are recorded apart from the cues, so cues of the game
    // cannot disturb the count.
    const auto tones = [this] {
        Lines names;
        for (const Played& play : audio->Tones) {
            names.push_back(play.cue);
        }
        return names;
    };
    Start();
    StartGame(true);
    // From the king on e0: one file left as Red sees it, then one rank up.
    SendAll({"left", "up"});
    EXPECT_EQ(tones(), (Lines{"position-6-1", "position-6-2"}));
    TakeLines();
    Send("position-sound");
    EXPECT_EQ(TakeLines(), Lines{"speakTable\t位置音已关闭"});
    Send("right");
    // The cursor moved but no tone was added to the two from before.
    EXPECT_EQ(tones().size(), 2u);

    // The switch outlives the table.
    Stop();
    Start();
    StartGame(false);
    Send("left");
    EXPECT_TRUE(tones().empty());
    TakeLines();
    // The silent step before had already reached file 6, so this one sounds for file 7.
    SendAll({"position-sound", "left"});
    EXPECT_EQ(tones(), Lines{"position-7-1"});
    EXPECT_EQ(TakeLines(), (Lines{"speakTable\t位置音已开启", "speakTable\t黑象，7，1"}));
    Send("quiet:1");
    Send("right");
    EXPECT_EQ(tones().size(), 1u);
    // Going quiet stops a tone that may still sound, and the move after it adds none.
    EXPECT_EQ(audio->ToneStops, 1);
}

TEST_F(XiangqiTableTest, PauseNoticesPauseAndDestructionStopsEverything) {
    Start();
    StartGame(true);
    TakeLines();
    scene->ApplicationPause(true);
    EXPECT_FALSE(Controller().Active);
    EXPECT_EQ(TakeLines(), (Lines{"cancelXiangqiEngine", "stopTableSpeech"}));
    // The end of the system's pause does not wake the table; the host has to send "resume" itself.
    scene->ApplicationPause(false);
    EXPECT_FALSE(Controller().Active);
    Send("resume");
    TakeLines();
    // Counted just before the end, so the stops from the pause are not included.
    const int stops = audio->Stops;
    Stop();
    EXPECT_EQ(TakeLines(), (Lines{"cancelXiangqiEngine", "stopTableSpeech", "stopTableSpeech"}));
    EXPECT_EQ(audio->Stops, stops + 2);
}

}  // namespace
}  // namespace SorrelDesktop::Testing
