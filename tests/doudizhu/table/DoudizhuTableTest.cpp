/*
 * Tests the table as its host sees it: commands go in through the scene, and the lines it prints
 * for the host come out through TakeOut, which also empties them, so a later check sees only newer
 * output. Most commands need an open keep-alive window, which host-authorized opens for at most 30
 * seconds; resume then starts play. Time moves only when a test runs frames or advances the loop,
 * so the expiry of the window can be checked to the millisecond. Settings, keys, pointer, fonts
 * and missing sound are checked on the same booted table.
 */
#include "doudizhu/table/DoudizhuTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/Camera.h"
#include "platform/Services.h"
#include "platform/shared/FileSettings.h"
#include "support/CardText.h"
#include "support/HeadlessFixture.h"

namespace SorrelDesktop {
namespace {

// A line to the host is a method name, then a tab and the argument if there is one, then a
// newline.
const std::string kWelcome =
    "speakTable\t欢迎来到斗地主。按Esc可以打开菜单查看操作说明。请选择对战方式。人机对战。\n";

// Boot makes a platform and boots a table on its scene, so tests that loop over cases call it for
// each case and start with a closed window. The helpers work on the platform held in owned.
class DoudizhuTableTest : public Testing::HeadlessFixture {
  protected:
    DoudizhuTable& Boot(Platform::Headless::HeadlessOptions options) {
        options.tableSeed = 7;
        auto& platform = Make(options);
        DoudizhuTable::Boot(platform.Scene);
        DoudizhuTable* table = platform.Scene.Find<DoudizhuTable>();
        // Throws because a fatal gtest assertion cannot be used in a function that returns a
        // value.
        if (table == nullptr) {
            throw std::logic_error("no table was booted");
        }
        return *table;
    }
    DoudizhuTable& Boot() { return Boot(Options()); }

    Platform::Headless::HeadlessPlatform& Env() { return *owned; }
    void Send(const std::string& command) { Env().Scene.SendCommand("SorrelDoudizhu", command); }
    void Frame() { Env().Loop.Frame(); }
    void Advance(double seconds) { Env().Loop.Advance(seconds); }

    // Opens the keep-alive window and starts the table, past its welcome.
    void Run() {
        // The order matters: resume is ignored until the window is open. The frame also gets the
        // first card browsing report out of the way, and TakeOut drops it together with the
        // welcome.
        Send("host-authorized");
        Send("resume");
        Frame();
        TakeOut();
    }
};

TEST_F(DoudizhuTableTest, CreationSetsUpTheTableAndTellsTheHostLast) {
    DoudizhuTable& table = Boot();
    const std::string printed = TakeOut();
    // The word and its newline are 13 characters, so this holds only if onTableReady is the last
    // line printed. By then the table must be ready to take commands.
    EXPECT_EQ(printed.rfind("onTableReady\n"), printed.size() - 13) << printed;
    EXPECT_NE(printed.find("getAudioBundlePath\n"), std::string::npos);

    auto& platform = Env();
    EXPECT_EQ(platform.Application.TargetFrameRate(), 60);
    EXPECT_TRUE(platform.Application.RunInBackground());
    EXPECT_FALSE(platform.Application.TouchesAsMouse());
    EXPECT_EQ(platform.Screen.CurrentOrientation(), Platform::Orientation::Portrait);
    Platform::SceneObject* camera = platform.Scene.FindObject("TableCamera");
    ASSERT_NE(camera, nullptr);
    const Platform::Color clear = camera->Get<Platform::Camera>()->ClearColor;
    EXPECT_FLOAT_EQ(clear.r, 0.035f);
    EXPECT_FLOAT_EQ(clear.g, 0.13f);
    EXPECT_FLOAT_EQ(clear.b, 0.11f);
    EXPECT_FLOAT_EQ(clear.a, 1.0f);
    ASSERT_NE(table.Controller(), nullptr);
    EXPECT_FALSE(table.Controller()->Active);
    EXPECT_TRUE(table.Controller()->ModeSelection);

    // Booting a scene that already has a table keeps the existing one and prints nothing.
    DoudizhuTable::Boot(platform.Scene);
    EXPECT_EQ(platform.Scene.Find<DoudizhuTable>(), &table);
    EXPECT_EQ(TakeOut(), "");
}

TEST_F(DoudizhuTableTest, AMissingAudioArchiveIsShownLoggedAndSaid) {
    DoudizhuTable& table = Boot();
    // One message has to reach three places: the table's own error, the log and the notice the
    // player is shown.
    const std::string failure = "斗地主资源不可用，请返回后重试下载。";
    EXPECT_EQ(table.AudioError(), failure);
    EXPECT_NE(LogText().find("error: " + failure + "\n"), std::string::npos);
    EXPECT_EQ(table.Controller()->Notice, failure);
}

TEST_F(DoudizhuTableTest, BeforeTheFirstKeepAliveOnlyLeavingWordsGetThrough) {
    DoudizhuTable& table = Boot();
    TakeOut();
    for (const char* word :
         {"resume", "start", "help", "visual", "bridge-error", "voice-error:x", "pointer:cancel"}) {
        Send(word);
    }
    EXPECT_EQ(TakeOut(), "");
    EXPECT_FALSE(table.Controller()->Active);
    // The error already holds the message about the audio archive, so the test asks that the
    // refused word did not replace it rather than that it is empty.
    EXPECT_NE(table.AudioError(), "x");
    // Leaving has to work without authorization, or a player could be stuck at a table whose host
    // never answers.
    Send("exit");
    EXPECT_NE(TakeOut().find("leaveTable\n"), std::string::npos);
    EXPECT_TRUE(table.Controller()->Closed);
}

TEST_F(DoudizhuTableTest, ResumeInsideTheWindowWelcomesThePlayer) {
    Boot();
    Send("host-authorized");
    TakeOut();
    Send("resume");
    EXPECT_EQ(TakeOut(), kWelcome);
}

TEST_F(DoudizhuTableTest, KeepAliveWordsSetTheWindowOutright) {
    struct Case {
        const char* word;
        double openFor;  // seconds from now; 0: the window stays as it was (closed)
    };
    // The number is in milliseconds, so 1500 opens the window for 1.5 seconds, and the bare word
    // counts as 30000. One more than 30000 is refused rather than cut down to it. A sign, letters,
    // an empty number or text run onto the word make it invalid.
    for (const Case& c : {Case{"host-authorized", 30}, Case{"host-authorized:30000", 30},
                          Case{"host-authorized:1500", 1.5}, Case{"host-authorized:0", 0},
                          Case{"host-authorized:30001", 0}, Case{"host-authorized:-5", 0},
                          Case{"host-authorized:abc", 0}, Case{"host-authorized:", 0},
                          Case{"host-authorized:+10", 0}, Case{"host-authorizedx", 0}}) {
        DoudizhuTable& table = Boot();
        Send(c.word);
        EXPECT_EQ(table.LoginValid(), c.openFor > 0) << c.word;
        if (c.openFor > 0) {
            // The window is open 10 ms before its end and closed exactly at it, so the end itself
            // no longer counts.
            Advance(c.openFor - 0.01);
            EXPECT_TRUE(table.LoginValid()) << c.word;
            Advance(0.01);
            EXPECT_FALSE(table.LoginValid()) << c.word;
        }
    }
}

TEST_F(DoudizhuTableTest, AShorterKeepAliveShortensAnOpenWindow) {
    DoudizhuTable& table = Boot();
    Send("host-authorized");
    Advance(1);
    // 29 seconds were left. The new word replaces them with a single millisecond, so the later of
    // the two ends does not win.
    Send("host-authorized:1");
    EXPECT_TRUE(table.LoginValid());
    Advance(0.001);
    EXPECT_FALSE(table.LoginValid());
}

TEST_F(DoudizhuTableTest, ALapsedWindowPausesTheTableOnTheNextFrame) {
    DoudizhuTable& table = Boot();
    Run();
    ASSERT_TRUE(table.Controller()->Active);
    // 29.9 seconds stay inside the 30 that Run opened; the 0.2 added below goes past them.
    Advance(29.9);
    EXPECT_TRUE(table.Controller()->Active);
    TakeOut();
    Advance(0.2);
    EXPECT_FALSE(table.Controller()->Active);
    EXPECT_NE(TakeOut().find("stopTableSpeech\n"), std::string::npos);
    // Reopening the window does not resume play by itself.
    Send("host-authorized");
    Advance(0.1);
    EXPECT_FALSE(table.Controller()->Active);
}

TEST_F(DoudizhuTableTest, PauseAndResumeSetTheFrameRate) {
    DoudizhuTable& table = Boot();
    auto& application = Env().Application;
    // Pausing is obeyed without a window, while the resume that follows is not, so the frame rate
    // stays at 15 until the host has authorized the table.
    Send("pause");
    EXPECT_EQ(application.TargetFrameRate(), 15);
    Send("resume");
    EXPECT_EQ(application.TargetFrameRate(), 15);
    EXPECT_FALSE(table.Controller()->Active);
    Send("host-authorized");
    Send("resume");
    EXPECT_EQ(application.TargetFrameRate(), 60);
    EXPECT_TRUE(table.Controller()->Active);
    Send("pause");
    EXPECT_EQ(application.TargetFrameRate(), 15);
    EXPECT_FALSE(table.Controller()->Active);
}

TEST_F(DoudizhuTableTest, CardBrowsingIsReportedOnTheFirstFrameThenOnChanges) {
    Boot();
    TakeOut();
    Frame();
    EXPECT_EQ(TakeOut(), "setTableCardBrowsing\tfalse\n");
    // The state was reported once and has not changed, so neither another frame nor the
    // authorization may print anything.
    Frame();
    Send("host-authorized");
    Frame();
    EXPECT_EQ(TakeOut(), "");
}

TEST_F(DoudizhuTableTest, ErrorNoticesReplaceTheShownError) {
    DoudizhuTable& table = Boot();
    Send("host-authorized");
    TakeOut();
    // An empty message clears the error that booting left behind.
    Send("voice-error:");
    EXPECT_EQ(table.AudioError(), "");
    // The message is everything after the first colon, so a colon inside it is kept.
    Send("voice-error:语音引擎不可用:稍后再试");
    EXPECT_EQ(table.AudioError(), "语音引擎不可用:稍后再试");
    Send("bridge-error");
    EXPECT_EQ(table.AudioError(), "内置语音连接失败，请退出后重新打开。");
    // These errors are shown but not sent to the host to be spoken.
    EXPECT_EQ(TakeOut(), "");
}

TEST_F(DoudizhuTableTest, UndecodableCoinRepliesAreSaidOnce) {
    for (const char* reply :
         {"coins:", "coins:not base64!", "coins:bm90IGpzb24=", "coins:WzEsMl0=", "coins:/w=="}) {
        DoudizhuTable& table = Boot();
        Send("host-authorized");
        // Clears the lines printed by booting, so the comparison below proves that the reply
        // caused exactly one line.
        TakeOut();
        Send(reply);
        EXPECT_EQ(TakeOut(), "speakTable\t金币响应无效，请返回后重试。\n") << reply;
        EXPECT_EQ(table.Controller()->Notice, "金币响应无效，请返回后重试。");
    }
}

TEST_F(DoudizhuTableTest, ACoinReplyWhileLapsedPausesTheTableFirst) {
    DoudizhuTable& table = Boot();
    Run();
    Advance(31);
    Send("resume");
    TakeOut();
    // {"ok":false} is a well-formed reply that matches no request.
    Send("coins:eyJvayI6ZmFsc2V9");
    EXPECT_FALSE(table.Controller()->Active);
    const std::string printed = TakeOut();
    // A reply that can be read must not be announced as invalid, even though nothing asked for it.
    EXPECT_EQ(printed.find("金币响应无效"), std::string::npos) << printed;
}

TEST_F(DoudizhuTableTest, PointerLinesPressAtTheirShareOfTheLayout) {
    DoudizhuTable& table = Boot();
    Run();
    TableController& controller = *table.Controller();
    DoudizhuGame& game = controller.Game;
    // The round is arranged by hand after start, which would otherwise overwrite it. Seat 0 gets a
    // known hand and the turn, and visual mode is on with mode selection and lobby closed, so a
    // press on the table can meet a card.
    game.start();
    game.hands[0] = Testing::Cards("33+5+KKK");
    game.phase = DoudizhuGame::PLAY;
    game.turn = game.landlord = 0;
    controller.VisualMode = true;
    controller.ModeSelection = false;
    controller.LobbyStage.clear();

    const TableLayout& layout = table.Layout();
    const TableArea card = layout.VisualCard(0, false);
    // The host sends positions in ten-thousandths of the layout, whatever the screen size: a point
    // halfway across is sent as 5000.
    const auto share = [](float position, float size) {
        return std::to_string(static_cast<int>(std::lround(position / size * 10000)));
    };
    const std::string x = share(card.X() + card.Width() / 2, layout.Width());
    const std::string y = share(card.Y() + card.Height() / 2, layout.Height());
    // A pointer line needs a known action and exactly two whole numbers in range. These have a
    // missing or extra number, a fraction, an unknown action or a number that is too large, and
    // none may count as a press.
    for (const std::string& ignored : std::vector<std::string>{
             "pointer:down:mouse:" + x, "pointer:down:mouse:" + x + ":" + y + ":1",
             "pointer:down:mouse:" + x + ":1.5", "pointer:press:mouse:" + x + ":" + y,
             "pointer:down:mouse:" + x + ":99999999999", "pointer:other"}) {
        Send(ignored);
    }
    EXPECT_EQ(TakeOut(), "");
    Send("pointer:down:mouse:" + x + ":" + y);
    // Pressing names the card and how many of its rank are held, here two 3s, with none picked up
    // yet.
    EXPECT_EQ(TakeOut(), "speakTable\t3，共2张，已拿起0张。\n");
    Send("pointer:cancel");
}

TEST_F(DoudizhuTableTest, TheLayoutIsRebuiltOnlyForANewScreenSize) {
    DoudizhuTable& table = Boot();
    // Not to be used after the resize, which replaces the layout; the checks there ask the table
    // again.
    const TableLayout* first = &table.Layout();
    EXPECT_FLOAT_EQ(first->Width(), TableLayout(1280, 720).Width());
    EXPECT_FLOAT_EQ(first->Height(), TableLayout(1280, 720).Height());
    Env().Screen.Resize(720, 1280);
    EXPECT_FLOAT_EQ(table.Layout().Width(), TableLayout(720, 1280).Width());
    EXPECT_FLOAT_EQ(table.Layout().Height(), TableLayout(720, 1280).Height());
}

TEST_F(DoudizhuTableTest, PlatformPauseSendsPauseAndResumeOnlyClearsTheFlag) {
    DoudizhuTable& table = Boot();
    Run();
    Env().Scene.ApplicationPause(true);
    EXPECT_TRUE(table.Suspended());
    EXPECT_FALSE(table.Controller()->Active);
    EXPECT_EQ(Env().Application.TargetFrameRate(), 15);
    // The window is still open, so it is not a lapse that keeps the table inactive: coming back to
    // the foreground does not resume play.
    Env().Scene.ApplicationPause(false);
    EXPECT_FALSE(table.Suspended());
    EXPECT_FALSE(table.Controller()->Active);
}

TEST_F(DoudizhuTableTest, TheMusicSwitchIsStoredAtOnce) {
    // Both boots use the same options and so the same settings file, which lets the second table
    // read what the first one stored.
    const auto options = Options();
    DoudizhuTable& table = Boot(options);
    EXPECT_TRUE(table.Controller()->MusicEnabled);
    Run();
    Send("music");
    // A separate reader opens the file while the table is still running, so the value must already
    // be on disk. Its default of 1 differs from the expected 0, so a missing entry fails too.
    EXPECT_EQ(Platform::Shared::FileSettings(options.settingsFile, Env().Log)
                  .GetInt("sorrel.doudizhu.backgroundMusic", 1),
              0);
    DoudizhuTable& again = Boot(options);
    EXPECT_FALSE(again.Controller()->MusicEnabled);
}

TEST_F(DoudizhuTableTest, PassingWhenNothingBeatsIsOffUntilSwitchedOnAndThenStored) {
    const auto options = Options();
    DoudizhuTable& table = Boot(options);
    EXPECT_FALSE(table.Controller()->AutoPass);
    Run();
    Send("autopass");
    // The default of 0 is again the opposite of the expected value, so an entry that was never
    // written cannot pass.
    EXPECT_EQ(Platform::Shared::FileSettings(options.settingsFile, Env().Log)
                  .GetInt(DoudizhuTable::AutoPassSetting, 0),
              1);
    DoudizhuTable& again = Boot(options);
    EXPECT_TRUE(again.Controller()->AutoPass);
}

TEST_F(DoudizhuTableTest, KeysGoThroughTheKeyMapAndTheHeldKeyFilter) {
    DoudizhuTable& table = Boot();
    Run();
    auto& scene = Env().Scene;
    scene.KeyDown({'v', false, false, false, {}});
    EXPECT_TRUE(table.Controller()->VisualMode);
    // A repeat while held is dropped; after the release the key acts again.
    scene.KeyDown({'v', false, false, false, {}});
    // The key toggles the mode, so a repeat that got through would have switched it off again.
    EXPECT_TRUE(table.Controller()->VisualMode);
    scene.KeyUp('v');
    scene.KeyDown({'v', false, false, false, {}});
    EXPECT_FALSE(table.Controller()->VisualMode);
    // A release missed while unfocused is forgotten when focus returns.
    scene.Focus(false);
    scene.Focus(true);
    scene.KeyDown({'v', false, false, false, {}});
    EXPECT_TRUE(table.Controller()->VisualMode);
}

TEST_F(DoudizhuTableTest, TheTouchPlatformReadsNoKeys) {
    auto options = Options();
    options.touch = true;
    DoudizhuTable& table = Boot(options);
    EXPECT_TRUE(table.Controller()->IsAndroid);
    // The table is started as in the key test above, which leaves the touch option as the reason
    // the key does nothing.
    Run();
    Env().Scene.KeyDown({'v', false, false, false, {}});
    EXPECT_FALSE(table.Controller()->VisualMode);
}

TEST_F(DoudizhuTableTest, DestructionPausesThenTellsTheHostToStopSpeaking) {
    DoudizhuTable& table = Boot();
    Run();
    TableController& controller = *table.Controller();
    Env().Scene.DestroyAll();
    EXPECT_FALSE(controller.Active);
    const std::string printed = TakeOut();
    // The word and its newline are 16 characters, so stopping the speech must be the last thing
    // the host hears, after anything the pause prints.
    EXPECT_EQ(printed.substr(printed.size() - 16), "stopTableSpeech\n") << printed;
}

TEST_F(DoudizhuTableTest, TheFontFallsBackToSystemFontsWhenTheResourceIsMissing) {
    auto options = Options();
    options.fontResources.clear();
    DoudizhuTable& table = Boot(options);
    EXPECT_EQ(table.Font(), nullptr);
    // Right after booting there is no font yet, neither a built-in one nor a fallback; two frames
    // are enough to settle on one.
    Frame();
    Frame();
    ASSERT_NE(table.Font(), nullptr);
    EXPECT_EQ(table.Font()->Name(), "Microsoft YaHei");
    EXPECT_EQ(table.Font()->Size(), 24);
    EXPECT_NE(LogText().find("error: 斗地主内置中文字体缺失\n"), std::string::npos);

    // The same steps with the resource present must end in the built-in font.
    DoudizhuTable& builtIn = Boot();
    Frame();
    Frame();
    ASSERT_NE(builtIn.Font(), nullptr);
    EXPECT_EQ(builtIn.Font()->Name(), "DoudizhuFont");
}

// A sound output that cannot make channels.
class BrokenAudio : public Platform::AudioDevice {
  public:
    std::unique_ptr<Platform::AudioChannel> CreateChannel(Platform::Playback,
                                                          Platform::SoundGroup) override {
        throw std::runtime_error("no sound device");
    }
    bool Heard() const override { return false; }
    std::shared_ptr<Platform::AudioClip> CreateClip(std::string, int, int,
                                                    std::vector<float>) override {
        throw std::runtime_error("no sound device");
    }
};

TEST_F(DoudizhuTableTest, WithoutAnAudioBankCommandsStillWork) {
    auto& platform = Make();
    BrokenAudio broken;
    Platform::Services engine = platform.Services;
    // The platform's services with only the sound output exchanged.
    Platform::Services withoutSound{
        engine.Clock,    engine.Screen, engine.Application,   engine.Settings, engine.Fonts,
        broken,          engine.Assets, engine.DataDirectory, engine.Tasks,    engine.Host,
        engine.Keyboard, engine.Log,    engine.TableSeed};
    {
        // The inner block ends the scene before the services and the broken output it refers to.
        Platform::Scene scene(withoutSound);
        DoudizhuTable::Boot(scene);
        DoudizhuTable& table = *scene.Find<DoudizhuTable>();
        EXPECT_EQ(table.AudioError(), "斗地主资源无法加载，请退出后重新打开。");
        // Nothing else is printed: the host is not asked for the audio bundle's path, yet it is
        // still told that the table is ready.
        EXPECT_EQ(TakeOut(), "onTableReady\n");
        scene.SendCommand("SorrelDoudizhu", "host-authorized");
        scene.SendCommand("SorrelDoudizhu", "resume");
        EXPECT_EQ(TakeOut(), kWelcome);
        scene.Update();
        EXPECT_EQ(TakeOut(), "setTableCardBrowsing\tfalse\n");
        // Taking the table down has to work without sound as well.
        scene.DestroyAll();
    }
}

}  // namespace
}  // namespace SorrelDesktop
