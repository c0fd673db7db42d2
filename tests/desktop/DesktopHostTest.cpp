/*
 * Runs the desktop host, its voice menu and a booted table in one process and compares the text
 * the voice writes to a string stream. Start wires the parts together, and HostPump calls the
 * host's Frame from inside the scene. The tests press keys through Key, move virtual time with
 * loop->Advance and read the text with TakeSpoken. Reading also empties the stream, so an
 * expectation covers just what was said since the last read. Menu answers can be read straight
 * after a key, while the table is mostly given a short Advance first.
 */
#include "desktop/host/DesktopHost.h"

#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <sstream>
#include <string>

#include "desktop/host/HostPump.h"
#include "desktop/speech/HostVoice.h"
#include "doudizhu/table/DoudizhuTable.h"
#include "platform/Scene.h"
#include "platform/Services.h"
#include "platform/shared/FrameLoop.h"
#include "speech/FakeEspeak.h"
#include "support/HeadlessFixture.h"
#include "tables/Tables.h"

namespace SorrelDesktop::Desktop {
namespace {

// The four sentences come out as one line with a single newline at its end, so comparing for
// equality also shows that nothing else was said at startup.
constexpr const char* kWelcome =
    "欢迎来到斗地主。按Esc可以打开菜单查看操作说明。请选择对战方式。人机对战。\n";

// The desktop host in front of a real table, on virtual time: what it prints
// is what the player hears.
class DesktopHostTest : public Testing::HeadlessFixture {
  protected:
    // Builds the parts in the order they need each other: the host takes the voice, the services
    // take the host, the scene takes the services and the loop takes the scene. The fixture's
    // switches are read here, so changing one afterwards has no effect on the running host.
    void Start(bool xiangqi) {
        Platform::Headless::HeadlessPlatform& services = Make();
        DesktopHostSettings settings;
        settings.AudioBundlePath = SORREL_AUDIO_ARCHIVE;
        settings.XiangqiAudioDirectory = SORREL_XIANGQI_SOUNDS;
        settings.Xiangqi = xiangqi;
        // The coin database goes into the fixture's own directory, where the coin round test looks
        // for the file.
        settings.Coins.databasePath = (directory.Path() / "coins.sqlite").string();
        // No engine can be started from this path, so the chess tests hear the missing-engine
        // sentences whatever is installed on the machine.
        settings.Engine.Path = "/nonexistent/fairy-stockfish";
        settings.Sound = sound;
        settings.Pointer = pointer;
        settings.VirtualTime = true;
        // Both choices write their text to the same stream, so TakeSpoken works with and without a
        // speech program.
        voice = espeak ? std::make_unique<HostVoice>(spoken, SpeechChoice::Espeak, *espeak)
                       : std::make_unique<HostVoice>(spoken, SpeechChoice::None);
        host = std::make_unique<DesktopHost>(*voice, services.Clock, services.Settings,
                                             services.Audio, services.Log, std::move(settings));
        // The host is itself one of the services the table gets, which is how the table's words
        // reach it.
        engine = std::make_unique<Platform::Services>(Platform::Services{
            services.Clock, services.Screen, services.Application, services.Settings,
            services.Fonts, services.Audio, services.Assets, services.Services.DataDirectory,
            services.Tasks, *host, services.Keyboard, services.Log, std::int64_t{7}});
        scene = std::make_unique<Platform::Scene>(*engine);
        loop =
            std::make_unique<Platform::Shared::FrameLoop>(*scene, services.Clock, services.Tasks);
        // The callback reaches through this to the host and the scene, so the host must live for
        // as long as the scene runs frames.
        scene->CreateObject(HostPump::ObjectName).Add<HostPump>([this] { host->Frame(*scene); });
        loop->Start([this] { Tables::Boot(*scene); });
    }

    // The loop goes before the scene it drives, and the scene before the fixture takes down the
    // platform underneath it.
    void TearDown() override {
        loop.reset();
        scene.reset();
        HeadlessFixture::TearDown();
    }

    // A key as the terminal gives it: the menu's, or pressed and released at the table.
    void Key(const char* name, bool shift = false) {
        // The name must be one that KeyFromName knows, because its result is dereferenced without
        // a check.
        const Platform::KeyPress press{*Platform::KeyFromName(name), false, shift, false, {}};
        // The order decides who owns a key: the voice is asked first, then the menu, and a key
        // that either takes never reaches the table. An arrow key thus moves the menu while it is
        // open and the table's choice otherwise.
        if (!host->VoiceKey(press) && !host->MenuKey(*scene, press)) {
            scene->KeyDown(press);
            scene->KeyUp(press.key);
        }
    }

    // Several tests call this just to throw away earlier speech before the step they check.
    std::string TakeSpoken() {
        std::string fresh = spoken.str();
        spoken.str("");
        return fresh;
    }

    // Given before Start: the command line's rate and volumes, and a speaking voice.
    std::array<std::optional<int>, SoundSettings::Count> sound;
    std::optional<EspeakSettings> espeak;
    bool pointer = true;
    std::ostringstream spoken;
    // Members are destroyed in reverse order of declaration, so the loop and scene go before the
    // services, the host and the voice they were built on.
    std::unique_ptr<HostVoice> voice;
    std::unique_ptr<DesktopHost> host;
    std::unique_ptr<Platform::Services> engine;
    std::unique_ptr<Platform::Scene> scene;
    std::unique_ptr<Platform::Shared::FrameLoop> loop;
};

TEST_F(DesktopHostTest, TheTableIsLetInAndKeptRunningFarBeyondOneLoginWindow) {
    Start(false);
    loop->Advance(0.1);
    EXPECT_EQ(TakeSpoken(), kWelcome);
    // Three times the 30-second window: a lapse would pause the table and drop keys.
    loop->Advance(95);
    Key("Right");
    loop->Advance(0.1);
    EXPECT_EQ(TakeSpoken(), "联网对战。\n");
}

TEST_F(DesktopHostTest, TheVoiceMenuOpensOnEscAndItsEntriesReachThePausedTable) {
    Start(false);
    loop->Advance(0.1);
    TakeSpoken();
    // No time is advanced between the key and the read: the menu answers within the key press
    // itself.
    Key("Escape");
    EXPECT_EQ(TakeSpoken(), "主菜单，继续\n");
    Key("Down");
    EXPECT_EQ(TakeSpoken(), "操作说明\n");
    // rfind with position 0 matches at the very start or not at all, so the next check is for a
    // prefix: the resumed table repeats its question, then the help begins.
    Key("Return");
    // "resume" first: a paused table would drop "help".
    EXPECT_EQ(TakeSpoken().rfind("请选择对战方式。人机对战。\n电脑版斗地主。", 0), 0u);
    EXPECT_FALSE(host->MenuOpen());

    // From the help pages the menu opens again; Esc closes it and the table goes on.
    Key("F10", true);
    EXPECT_EQ(TakeSpoken(), "主菜单，继续\n");
    Key("Escape");
    EXPECT_EQ(TakeSpoken().rfind("电脑版斗地主。", 0), 0u);

    // Two steps down from 继续 pass the help and stop at the background music switch.
    Key("Escape");
    Key("Down");
    Key("Down");
    TakeSpoken();
    Key("Return");
    EXPECT_NE(TakeSpoken().find("背景音乐已关闭"), std::string::npos);
    // The fallback of 1 differs from the expected 0, so the check fails if nothing was stored.
    EXPECT_EQ(owned->Settings.GetInt(DoudizhuTable::MusicSetting, 1), 0);
}

TEST_F(DesktopHostTest, TheVolumesReachTheirOwnSoundsAndAreKept) {
    Start(false);
    loop->Advance(0.1);
    TakeSpoken();
    Key("Escape");
    // End jumps to the last entry, and three steps up from there reach the music volume, which is
    // shorter than walking down from the top.
    Key("End");
    Key("Up");
    Key("Up");
    Key("Up");
    EXPECT_EQ(TakeSpoken(), "主菜单，继续\n退出游戏\n联网昵称\n简洁播报，已关闭\n音乐音量100\n");
    Key("Left");
    Key("Left");
    EXPECT_EQ(TakeSpoken(), "音乐音量90\n音乐音量80\n");
    Key("Up");
    Key("Up");
    std::string stepped = "音效音量100\n配音音量100\n";
    // One press lowers the volume by 10, so ten presses go from 100 through 90 to 0, and the
    // eleventh, after the loop, says 0 again.
    for (int volume = 90; volume >= 0; volume -= 10) {
        Key("Left");
        stepped += "配音音量" + std::to_string(volume) + "\n";
    }
    // Past the end it stays where it is.
    Key("Left");
    EXPECT_EQ(TakeSpoken(), stepped + "配音音量0\n");
    const Platform::AudioDevice& audio = owned->Audio;
    // The three groups end at different levels, 80, 0 and 100, so a volume sent to the wrong group
    // would show.
    EXPECT_EQ(audio.Volume(Platform::SoundGroup::Music), 80);
    EXPECT_EQ(audio.Volume(Platform::SoundGroup::Voices), 0);
    EXPECT_EQ(audio.Volume(Platform::SoundGroup::Effects), 100);
    EXPECT_EQ(owned->Settings.GetInt("sorrel.volume.music", -1), 80);
    EXPECT_EQ(owned->Settings.GetInt("sorrel.volume.voices", -1), 0);
    // The effects entry was passed over but not changed, so nothing is stored for it and the
    // fallback of -1 comes back.
    EXPECT_EQ(owned->Settings.GetInt("sorrel.volume.effects", -1), -1);
    // Enter on one tells how to change it; the menu stays open.
    Key("Return");
    EXPECT_EQ(TakeSpoken(), "配音音量0，左右方向键调整。\n");
    EXPECT_TRUE(host->MenuOpen());
}

TEST_F(DesktopHostTest, BriefWordingFromTheMenuIsKeptForTheNextStart) {
    Start(false);
    loop->Advance(0.1);
    Key("Escape");
    // From the last entry, two steps up pass the online name and stop at the brief wording switch.
    Key("End");
    Key("Up");
    Key("Up");
    TakeSpoken();
    Key("Return");
    EXPECT_NE(TakeSpoken().find("简洁播报已开启"), std::string::npos);
    EXPECT_EQ(owned->Settings.GetInt(DoudizhuTable::BriefWordingSetting, 0), 1);
}

TEST_F(DesktopHostTest, TheMenuSwitchesPassingWhenNothingBeatsAndAutoPlay) {
    Start(false);
    loop->Advance(0.1);
    TakeSpoken();
    Key("Escape");
    for (int i = 0; i < 6; ++i) {
        Key("Down");
    }
    EXPECT_EQ(TakeSpoken(),
              "主菜单，继续\n操作说明\n背景音乐，已开启\n音效，已开启\n切换看牌操作，已关闭\n"
              "托管，已关闭\n要不起自动过，已关闭\n");
    Key("Return");
    EXPECT_NE(TakeSpoken().find("要不起自动过已开启"), std::string::npos);
    EXPECT_EQ(owned->Settings.GetInt(DoudizhuTable::AutoPassSetting, 0), 1);

    // 托管 needs a round: at the mode choice the table says so.
    Key("Escape");
    // The reopened menu starts at 继续 again, so five steps reach 托管, where six reached the entry
    // below it.
    for (int i = 0; i < 5; ++i) {
        Key("Down");
    }
    EXPECT_NE(TakeSpoken().find("托管，已关闭\n"), std::string::npos);
    Key("Return");
    EXPECT_NE(TakeSpoken().find("牌局开始后才能托管。"), std::string::npos);
}

TEST_F(DesktopHostTest, TheMenuSwitchesSayWhetherTheyAreOn) {
    Start(false);
    loop->Advance(0.1);
    // Opens the menu, collects what the first four entries below 继续 say and closes it again. The
    // read before each step drops the menu's opening line and anything the table said earlier.
    auto walk = [&] {
        Key("Escape");
        std::string said;
        for (int i = 0; i < 4; ++i) {
            TakeSpoken();
            Key("Down");
            said += TakeSpoken();
        }
        Key("Escape");
        loop->Advance(0.1);
        return said;
    };
    EXPECT_EQ(walk(), "操作说明\n背景音乐，已开启\n音效，已开启\n切换看牌操作，已关闭\n");
    // Switched at the table by its own keys, the menu knows it.
    Key("E");
    Key("M");
    loop->Advance(0.5);
    EXPECT_EQ(walk(), "操作说明\n背景音乐，已关闭\n音效，已关闭\n切换看牌操作，已关闭\n");
}

// The level is the table's setting; the menu says what is stored.
TEST_F(DesktopHostTest, TheMenuSwitchesTheComputerLevelAndSaysItsState) {
    Start(false);
    loop->Advance(0.1);
    TakeSpoken();
    // Opens the menu and goes down to the level entry: what that entry says.
    const auto toLevel = [this] {
        Key("Escape");
        EXPECT_EQ(TakeSpoken(), "主菜单，继续\n");
        // The entry is searched for by its text, so its place in the menu may change. The number
        // of entries bounds the walk: if the level entry were absent, the empty string returned
        // below would fail the comparison.
        for (std::size_t i = 0; i < VoiceMenu::Entries.size(); ++i) {
            Key("Down");
            const std::string said = TakeSpoken();
            if (said.starts_with("电脑水平")) {
                return said;
            }
        }
        return std::string();
    };
    EXPECT_EQ(toLevel(), "电脑水平，普通\n");
    Key("Return");
    loop->Advance(0.1);
    EXPECT_NE(TakeSpoken().find("电脑水平改为高手。"), std::string::npos);
    // The setting is stored as a word, not as the spoken name of the level.
    EXPECT_EQ(owned->Settings.GetText(DoudizhuTable::LevelSetting, ""), "expert");
    EXPECT_EQ(toLevel(), "电脑水平，高手\n");
    Key("Return");
    loop->Advance(0.1);
    EXPECT_NE(TakeSpoken().find("电脑水平改为普通。"), std::string::npos);
    EXPECT_EQ(owned->Settings.GetText(DoudizhuTable::LevelSetting, ""), "normal");
}

TEST_F(DesktopHostTest, WithoutAMouseTheCardViewIsNotOfferedAsIfThereWereOne) {
    // Must come before Start, which copies the value into the host's settings.
    pointer = false;
    Start(false);
    loop->Advance(0.1);
    Key("Escape");
    for (int i = 0; i < 4; ++i) {
        Key("Down");
    }
    TakeSpoken();
    Key("Return");
    loop->Advance(0.1);
    // After the table's own word on resuming.
    const std::string said = TakeSpoken();
    // The newline at the front of the expected text makes the answer a line of its own, after
    // whatever the table said on resuming.
    EXPECT_TRUE(said.ends_with("\n终端里没有鼠标，看牌操作只在窗口中使用；按键照常出牌。\n"))
        << said;
    // The answer replaces the switch: the table's controller must not have entered the card view.
    EXPECT_FALSE(scene->Find<DoudizhuTable>()->Controller()->VisualMode);
    EXPECT_TRUE(host->AnswersWithoutPointer("visual"));
    EXPECT_FALSE(host->AnswersWithoutPointer("music"));
}

TEST_F(DesktopHostTest, LeavingFromTheMenuEndsTheProgram) {
    Start(false);
    loop->Advance(0.1);
    Key("Escape");
    Key("End");
    // The welcome was not read earlier, so it is still in the stream. kWelcome is a plain pointer,
    // so the other operand has to be a std::string for the two to be joined.
    EXPECT_EQ(TakeSpoken(), kWelcome + std::string("主菜单，继续\n退出游戏\n"));
    EXPECT_FALSE(host->Leaving());
    Key("Return");
    EXPECT_TRUE(host->Leaving());
}

TEST_F(DesktopHostTest, LeavingARunningRoundFromTheMenuAsksFirst) {
    Start(false);
    loop->Advance(0.1);
    // Return accepts the first mode, against the computer, and eight seconds of virtual time bring
    // the round under way.
    Key("Return");
    loop->Advance(8);
    Key("Escape");
    Key("End");
    TakeSpoken();
    Key("Return");
    loop->Advance(0.1);
    EXPECT_NE(TakeSpoken().find("确定退出吗？退出将结束本局。回车确认，Esc取消。\n"),
              std::string::npos);
    EXPECT_FALSE(host->Leaving());
    // This second Return answers the question; the first one, on the menu entry, must not end the
    // program by itself.
    Key("Return");
    loop->Advance(0.1);
    EXPECT_TRUE(host->Leaving());
}

TEST_F(DesktopHostTest, TheOnlineNameFromTheMenuIsKeptAndShownAtTheTables) {
    Start(false);
    loop->Advance(0.1);
    Key("Escape");
    Key("End");
    Key("Up");
    TakeSpoken();
    Key("Return");
    // Only the start is compared, because the name that follows is the one in use before the
    // change.
    EXPECT_EQ(TakeSpoken().rfind("联网昵称，现在是", 0), 0u);
    // The window's typed text comes apart from its keys.
    EXPECT_TRUE(host->MenuText("小雪"));
    Key("Return");
    EXPECT_EQ(TakeSpoken().rfind("小雪\n联网昵称已改为小雪。\n", 0), 0u);
    // Once the name is confirmed the entry is over, and typed text is no longer the menu's to
    // take.
    EXPECT_FALSE(host->MenuText("x"));
    EXPECT_EQ(owned->Settings.GetText("sorrel.online.nickname", ""), "小雪");

    // 联网对战, the first table, 坐下: the in-process service seats the new name.
    loop->Advance(0.1);
    Key("Right");
    Key("Return");
    loop->Advance(0.5);
    Key("Return");
    Key("Return");
    loop->Advance(0.5);
    const std::string said = TakeSpoken();
    EXPECT_NE(said.find("小雪坐下。你是房主"), std::string::npos) << said;
}

TEST_F(DesktopHostTest, ACoinRoundStartsThroughTheServiceInProcess) {
    Start(false);
    loop->Advance(0.1);
    TakeSpoken();
    Key("Return");
    loop->Advance(8);
    const std::string said = TakeSpoken();
    // Someone's turn being announced shows that the cards were dealt, which needs a coin reply the
    // table could read.
    EXPECT_NE(said.find("轮到"), std::string::npos) << said;
    EXPECT_EQ(said.find("金币响应无效"), std::string::npos) << said;
    EXPECT_TRUE(std::filesystem::exists(directory.Path() / "coins.sqlite"));
}

TEST_F(DesktopHostTest, WithTheVoiceClipsTurnedDownTheSeatsActionsAreSpoken) {
    // At clip volume 100 the computer seat's bid must not reach the speech program, and at 0 it
    // must. The sentence is written to the stream in both passes, which is how the test learns
    // what to look for.
    for (const int clips : {100, 0}) {
        Testing::FakeEspeak fake(0);
        espeak = EspeakSettings{.Path = fake.Program().string()};
        sound[static_cast<std::size_t>(SoundControl::Voices)] = clips;
        Start(false);
        loop->Advance(0.1);
        Key("Return");
        // Up to a computer seat's bid or double and the player's turn after
        // it, which the table tells only once the bid is spoken, when it is.
        std::string said;
        std::string bid;
        std::string prompt;
        // At most 20 steps of two seconds, so a round that never gets this far fails the assertion
        // below instead of hanging.
        for (int step = 0; step < 20 && prompt.empty(); ++step) {
            loop->Advance(2);
            std::istringstream lines(TakeSpoken());
            for (std::string line; std::getline(lines, line);) {
                said += line + "\n";
                if (bid.empty() &&
                    std::regex_match(
                        line,
                        std::regex("(下家|上家)[^，。]+(叫地主，.分|不叫地主|加倍|不加倍)。"))) {
                    bid = line;
                } else if (!bid.empty() && line.starts_with("轮到你") && prompt.empty()) {
                    prompt = line;
                }
            }
            // Finds where the last line starts, skipping its own newline. For "a\nb\n" the search
            // begins at index 2 and finds the newline at 1, so the line starts at 2. With a single
            // line nothing is found, and npos + 1 wraps to 0, the start of the text.
            const std::size_t last = said.rfind('\n', said.size() - 2);
            if (bid.empty() && said.find("轮到你", last + 1) != std::string::npos) {
                // While no computer seat has spoken yet, Return answers the player's own turn so
                // that the bidding moves on.
                Key("Return");
            }
        }
        ASSERT_FALSE(prompt.empty()) << said;
        // Speech keeps its order: once a sentence said after all of them is
        // spoken, so is every one before it that was not cut off.
        voice->Say("到此为止。");
        ASSERT_TRUE(fake.WaitFor("到此为止。", [this] { voice->Poll(); })) << said;
        // Sentences told together are spoken as one.
        EXPECT_EQ(fake.Spoken().find(bid) != std::string::npos, clips == 0)
            << bid << " at clip volume " << clips;
        // The second pass needs a fresh table and loop, so the first is taken down here by hand.
        TearDown();
    }
}

TEST_F(DesktopHostTest, TheChessTableIsResumedOnceAndGetsNoKeepAlive) {
    Start(true);
    loop->Advance(25);
    // A keep-alive word would make the setup repeat its option.
    EXPECT_EQ(TakeSpoken(), "欢迎来到象棋。方向键选择，回车确认，Esc打开菜单。请选择难度：入门\n");
    // A table that had been paused during the long wait would not answer this key.
    Key("Down");
    loop->Advance(0.1);
    EXPECT_EQ(TakeSpoken(), "普通\n");
}

TEST_F(DesktopHostTest, AHintWithoutTheEngineIsToldOnceAndTheGameKept) {
    Start(true);
    loop->Advance(0.1);
    // The two Returns accept both setup questions as offered, which gives the player the red side.
    Key("Return");
    Key("Return");
    loop->Advance(0.1);
    TakeSpoken();
    Key("H");
    loop->Advance(0.1);
    EXPECT_EQ(TakeSpoken(), "提示失败，没有找到象棋引擎，请安装fairy-stockfish。\n");
    // F2 tells the state of the game: still red and still to move, so the failed hint cost no
    // turn.
    Key("F2");
    loop->Advance(0.1);
    EXPECT_EQ(TakeSpoken(), "你执红，红方行动，轮到你\n");
}

TEST_F(DesktopHostTest, AMissingEngineIsToldAndTheGameKept) {
    Start(true);
    loop->Advance(0.1);
    Key("Return");
    // Down takes the other answer to the second question than in the test above, and the engine is
    // then needed before the player has made a move.
    Key("Down");
    Key("Return");
    loop->Advance(0.1);
    EXPECT_NE(TakeSpoken().find("象棋引擎未能完成本次思考。棋局已保留，回车重试或退格退出。"
                                "没有找到象棋引擎，请安装fairy-stockfish。"),
              std::string::npos);
}

}  // namespace
}  // namespace SorrelDesktop::Desktop
