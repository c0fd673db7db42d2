/*
 * Drives the window front end with hand-made SDL events and checks the effect on the table, the
 * window and the stored settings. Open builds the platform, then the front end on top of it, and
 * runs a few frames; the event helpers pass straight into the front end's Handle. Tests then look
 * at the table through the platform's scene. TearDown takes everything apart in the opposite
 * order, and a test may call it and Open again to act out a second run on the same settings file.
 */
#include "desktop/window/WindowFrontEnd.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>

#include "doudizhu/table/DoudizhuTable.h"
#include "doudizhu/table/TableLayout.h"
#include "support/HeadlessFixture.h"
#include "xiangqi/table/XiangqiLayout.h"
#include "xiangqi/table/XiangqiTable.h"

namespace SorrelDesktop::Desktop {
namespace {

// The window front end on SDL's dummy video driver, which needs no display:
// events are handed in as SDL would deliver them.
class WindowFrontEndTest : public ::testing::Test {
  protected:
    void Open(bool xiangqi) {
        // The driver must be chosen before the platform is built, since SDL reads this variable
        // when its video starts.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        WindowSettings settings;
        settings.dataDirectory = directory.Path() / "data";
        // The settings file lives in the fixture's directory, so it outlasts TearDown and a second
        // Open in the same test finds it.
        settings.settingsFile = directory.Path() / "settings.conf";
        settings.tableSeed = 7;
        settings.Sound = false;
        settings.Speech = SpeechChoice::None;
        settings.Host.AudioBundlePath = "/nowhere/audio.zip";
        settings.Host.XiangqiAudioDirectory = "/nowhere/xiangqi";
        settings.Host.Xiangqi = xiangqi;
        settings.Host.Coins.databasePath = (directory.Path() / "coins.sqlite").string();
        platform = std::make_unique<WindowPlatform>(std::move(settings), out, log);
        frontEnd = std::make_unique<WindowFrontEnd>(*platform, out);
        frontEnd->Start();
        Frames(3);
    }
    void TearDown() override {
        // A test that has called TearDown itself gets here again when it ends; the platform is
        // null by then and the scene is skipped.
        if (platform) {
            platform->Scene.DestroyAll();
            platform->Scene.Collect();
        }
        // The front end was built with a reference to the platform, so it goes first.
        frontEnd.reset();
        platform.reset();
    }

    void Frames(int count) {
        for (int i = 0; i < count; ++i) {
            frontEnd->Frame();
        }
    }

    // A repeat is a further press with no release between, as SDL sends while a key is held.
    void Key(SDL_Keycode key, bool down, bool repeat = false) {
        SDL_Event event{};
        event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.keysym.sym = key;
        event.key.repeat = repeat ? 1 : 0;
        frontEnd->Handle(event);
    }
    void CtrlKey(SDL_Keycode key) {
        SDL_Event event{};
        event.type = SDL_KEYDOWN;
        event.key.keysym.sym = key;
        // The same event is reused for the release, so Ctrl counts as held for both halves.
        event.key.keysym.mod = KMOD_LCTRL;
        frontEnd->Handle(event);
        event.type = SDL_KEYUP;
        frontEnd->Handle(event);
    }
    WindowRect Placement() const {
        const SDL_Rect place = platform->Screen.Placement();
        return {place.x, place.y, place.w, place.h};
    }
    WindowRect Usable() const {
        const SDL_Rect usable = platform->Screen.UsableBounds();
        return {usable.x, usable.y, usable.w, usable.h};
    }
    void Button(bool down, int x, int y) {
        SDL_Event event{};
        event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        event.button.button = SDL_BUTTON_LEFT;
        event.button.x = x;
        event.button.y = y;
        frontEnd->Handle(event);
    }
    void Motion(int x, int y) {
        SDL_Event event{};
        event.type = SDL_MOUSEMOTION;
        event.motion.x = x;
        event.motion.y = y;
        frontEnd->Handle(event);
    }
    void WindowEvent(SDL_WindowEventID id) {
        SDL_Event event{};
        event.type = SDL_WINDOWEVENT;
        event.window.event = id;
        frontEnd->Handle(event);
    }

    // A point in layout units as a window position.
    void Click(float x, float y, const TableLayout& layout) {
        // SDL gives mouse positions in window points, while the layout is measured in the screen's
        // drawing size. With a layout 1280 wide and a window of 640 points, x = 320 becomes 160.
        const int px = static_cast<int>(x / layout.Width() * static_cast<float>(PointWidth()));
        const int py = static_cast<int>(y / layout.Height() * static_cast<float>(PointHeight()));
        Button(true, px, py);
        Button(false, px, py);
    }
    int PointWidth() const { return platform->Screen.PointWidth(); }
    int PointHeight() const { return platform->Screen.PointHeight(); }

    // Works while the card table is open; with the chess table there would be no DoudizhuTable to
    // find.
    TableController& Cards() const { return *platform->Scene.Find<DoudizhuTable>()->Controller(); }
    TableLayout Layout() const {
        return TableLayout(static_cast<float>(platform->Screen.Width()),
                           static_cast<float>(platform->Screen.Height()));
    }

    // Members are destroyed from the last to the first, so the directory and both streams outlive
    // the platform and front end that use them.
    Testing::TemporaryDirectory directory;
    std::ostringstream out;
    std::ostringstream log;
    std::unique_ptr<WindowPlatform> platform;
    std::unique_ptr<WindowFrontEnd> frontEnd;
};

TEST_F(WindowFrontEndTest, TheCardTableOpensAsLargeAsFitsTheDisplayAndRuns) {
    Open(false);
    ASSERT_NE(platform->Scene.Find<DoudizhuTable>(), nullptr);
    // The expected place is worked out from the display the driver reports, so the test does not
    // depend on its size.
    EXPECT_EQ(Placement(), WindowGeometry::First(Usable(), false));
    // The host verified and resumed it: the lobby's mode choice is spoken.
    EXPECT_TRUE(platform->Scene.Find<DoudizhuTable>()->LoginValid());
    EXPECT_TRUE(Cards().Active);
    EXPECT_TRUE(Cards().LobbyVisible());
    EXPECT_NE(out.str().find("人机对战"), std::string::npos) << out.str();
}

TEST_F(WindowFrontEndTest, ZoomKeysResizeTheWindowAndItsPlaceIsKeptForTheNextRun) {
    // Both passes share one settings file, so the chess window must open at its own first place
    // although the card table has run before it.
    for (const bool xiangqi : {false, true}) {
        Open(xiangqi);
        const WindowRect first = WindowGeometry::First(Usable(), xiangqi);
        ASSERT_EQ(Placement(), first);
        CtrlKey(SDLK_MINUS);
        CtrlKey(SDLK_KP_MINUS);
        const WindowRect smaller = Placement();
        EXPECT_LT(smaller.Width, first.Width);
        EXPECT_LT(smaller.Height, first.Height);
        // The table draws at the window's new size.
        EXPECT_EQ(platform->Screen.Width(), smaller.Width);
        CtrlKey(SDLK_EQUALS);
        EXPECT_GT(Placement().Width, smaller.Width);
        // Two steps down, one up and one down leave a window smaller than the first, so reopening
        // at the first place could not pass for restoring.
        CtrlKey(SDLK_MINUS);
        const WindowRect kept = Placement();
        TearDown();

        Open(xiangqi);
        EXPECT_EQ(Placement(), kept) << xiangqi;
        // Ctrl+0 goes back to the place worked out from the display, not to the one this run
        // opened with.
        CtrlKey(SDLK_0);
        EXPECT_EQ(Placement(), first);
        TearDown();
    }
}

TEST_F(WindowFrontEndTest, KeysGoThroughTheKeyMapAndTheHeldKeyFilter) {
    Open(false);
    ASSERT_EQ(Cards().LobbyIndex, 0);
    Key(SDLK_DOWN, true);
    EXPECT_EQ(Cards().LobbyIndex, 1);
    // A held key acts once.
    Key(SDLK_DOWN, true, true);
    EXPECT_EQ(Cards().LobbyIndex, 1);
    // The release comes before the next key, as it would from a keyboard.
    Key(SDLK_DOWN, false);
    Key(SDLK_UP, true);
    EXPECT_EQ(Cards().LobbyIndex, 0);
    Key(SDLK_UP, false);
}

TEST_F(WindowFrontEndTest, AClickOnALobbyRowChoosesIt) {
    Open(false);
    const TableLayout layout = Layout();
    const TableArea row = layout.LobbyChoice(0);
    // The middle of the row keeps the click inside it after the conversion to whole window points.
    Click(row.X() + row.Width() / 2, row.Y() + row.Height() / 2, layout);
    EXPECT_FALSE(Cards().LobbyVisible());
}

TEST_F(WindowFrontEndTest, MinimisingPausesTheTableUntilRestoredAndLosingFocusEndsThePress) {
    Open(false);
    const TableLayout layout = Layout();
    const TableArea row = layout.LobbyChoice(0);
    // The conversion is the one in Click, written out because the loss of focus has to fall
    // between the press and the release.
    const int x = static_cast<int>((row.X() + row.Width() / 2) / layout.Width() *
                                   static_cast<float>(PointWidth()));
    const int y = static_cast<int>((row.Y() + row.Height() / 2) / layout.Height() *
                                   static_cast<float>(PointHeight()));
    Button(true, x, y);
    WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    // Without the focus event this release would finish a click on the row and close the lobby, as
    // the test before shows.
    Button(false, x, y);
    // The press was cancelled with the focus: the row was not chosen.
    EXPECT_TRUE(Cards().LobbyVisible());

    WindowEvent(SDL_WINDOWEVENT_MINIMIZED);
    EXPECT_FALSE(Cards().Active);
    EXPECT_TRUE(platform->Scene.Find<DoudizhuTable>()->Suspended());
    // Restoring must undo both effects of minimising, the inactive controller and the suspended
    // table.
    WindowEvent(SDL_WINDOWEVENT_RESTORED);
    EXPECT_FALSE(platform->Scene.Find<DoudizhuTable>()->Suspended());
    EXPECT_TRUE(Cards().Active);
}

TEST_F(WindowFrontEndTest, TheMouseBrowsesTheChessBoard) {
    Open(true);
    XiangqiTable* table = platform->Scene.Find<XiangqiTable>();
    ASSERT_NE(table, nullptr);
    // Two full presses of Return lead to stage 2. Each needs its release, or the second would be
    // taken for a held key.
    Key(SDLK_RETURN, true);
    Key(SDLK_RETURN, false);
    Key(SDLK_RETURN, true);
    Key(SDLK_RETURN, false);
    ASSERT_EQ(table->Controller()->Stage, 2);
    const XiangqiLayout layout(static_cast<float>(platform->Screen.Width()),
                               static_cast<float>(platform->Screen.Height()), false);
    // Hovering over the top-left point moves the cursor there: a black
    // chariot, square 81 for a player with Red.
    const float scale = static_cast<float>(PointWidth()) / layout.Width();
    // One scale, taken from the widths, serves both axes, as the window and the layout have the
    // same shape.
    Motion(static_cast<int>(layout.X() * scale), static_cast<int>(layout.Y() * scale));
    // Squares count nine to a row, so 81 = 9 * 9 + 0 is the first square of the tenth row.
    EXPECT_EQ(table->Controller()->Cursor, 81);
}

}  // namespace
}  // namespace SorrelDesktop::Desktop
