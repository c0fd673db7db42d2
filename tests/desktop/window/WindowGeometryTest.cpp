/*
 * Checks the arithmetic that places the window: its first place on a display, whether a stored
 * place still holds, the zoom steps, and storing per table. The expected rectangles are written as
 * x, y, width and height in whole units, so they also pin down the rounding.
 */
#include "desktop/window/WindowGeometry.h"

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <vector>

#include "platform/shared/FileSettings.h"
#include "platform/shared/StreamLog.h"
#include "support/HeadlessFixture.h"

namespace SorrelDesktop::Desktop {
namespace {

TEST(WindowGeometryTest, TheFirstWindowIsAsLargeAsFitsInTheTablesShape) {
    struct Case {
        WindowRect usable;
        WindowRect cards;
        WindowRect chess;
    };
    // The card window takes nine tenths of each side, rounded down, and is centred: 1053 gives
    // 947, and its top is 27 + (1053 - 947) / 2 = 80. The usable area's own offset of 27 has to be
    // added.
    const std::vector<Case> cases = {
        // A laptop: the card table no longer opens as a narrow portrait strip.
        {{0, 0, 1280, 720}, {64, 36, 1152, 648}, {320, 38, 640, 644}},
        {{0, 27, 1920, 1053}, {96, 80, 1728, 947}, {629, 81, 662, 944}},
        // A portrait screen: the chess window is no wider than the screen.
        {{0, 0, 1080, 1920}, {54, 96, 972, 1728}, {56, 318, 968, 1284}},
        {{0, 0, 800, 600}, {40, 30, 720, 540}, {80, 33, 640, 534}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WindowGeometry::First(c.usable, false), c.cards) << c.usable.Width;
        EXPECT_EQ(WindowGeometry::First(c.usable, true), c.chess) << c.usable.Width;
    }
}

TEST(WindowGeometryTest, AStoredPlaceIsKeptOnlyWhileItFitsTheDisplay) {
    const WindowRect usable{0, 0, 1280, 720};
    const WindowRect first = WindowGeometry::First(usable, false);
    struct Case {
        std::optional<WindowRect> stored;
        WindowRect opened;
    };
    const std::vector<Case> cases = {
        {std::nullopt, first},
        {WindowRect{100, 50, 800, 600}, WindowRect{100, 50, 800, 600}},
        // Left on a display that is gone, larger than this one, or shrunk to nothing.
        {WindowRect{1900, 50, 800, 600}, first},
        {WindowRect{0, 0, 1920, 1080}, first},
        {WindowRect{10, 10, 40, 30}, first},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WindowGeometry::Restore(c.stored, usable, false), c.opened);
    }
}

TEST(WindowGeometryTest, ZoomStepsAboutTheCentreAndStaysOnTheDisplay) {
    const WindowRect usable{0, 0, 1280, 720};
    const WindowRect start{320, 38, 640, 644};
    // A step multiplies by 1.1 about the centre 640, 360: 640 wide becomes 704, and the left edge
    // 640 - 352 = 288.
    const WindowRect larger = WindowGeometry::Zoom(start, 1, usable);
    EXPECT_EQ(larger, (WindowRect{288, 6, 704, 708}));
    // The height would be 778 but stops at the display's 720, while the width still grows to 774.
    EXPECT_EQ(WindowGeometry::Zoom(larger, 1, usable), (WindowRect{253, 0, 774, 720}));
    // A step down divides by 1.1: 640 / 1.1 = 581.8, rounded to 582.
    EXPECT_EQ(WindowGeometry::Zoom(start, -1, usable), (WindowRect{349, 67, 582, 585}));
    WindowRect smallest = start;
    // Thirty steps would shrink the window about seventeenfold, so the lower limits must take hold
    // on the way.
    for (int i = 0; i < 30; ++i) {
        smallest = WindowGeometry::Zoom(smallest, -1, usable);
    }
    EXPECT_EQ(smallest.Width, WindowGeometry::SmallestWidth);
    EXPECT_EQ(smallest.Height, WindowGeometry::SmallestHeight);
}

TEST(WindowGeometryTest, EachTablesPlaceIsKeptApartInTheSettingsFile) {
    Testing::TemporaryDirectory directory;
    std::ostringstream logged;
    Platform::Shared::StreamLog log(logged);
    {
        // This object is gone before the file is opened again, so the values read below must come
        // from disk.
        Platform::Shared::FileSettings settings(directory.Path() / "settings.conf", log);
        EXPECT_EQ(WindowGeometry::Load(settings, false), std::nullopt);
        WindowGeometry::Store(settings, false, {10, 20, 900, 700});
        // A negative x is a valid place, for a window partly past the left edge, and must survive
        // the round trip.
        WindowGeometry::Store(settings, true, {-5, 0, 640, 644});
        settings.Save();
    }
    const Platform::Shared::FileSettings again(directory.Path() / "settings.conf", log);
    EXPECT_EQ(WindowGeometry::Load(again, false), (WindowRect{10, 20, 900, 700}));
    EXPECT_EQ(WindowGeometry::Load(again, true), (WindowRect{-5, 0, 640, 644}));
}

}  // namespace
}  // namespace SorrelDesktop::Desktop
