/*
 * Steps the headless frame loop by hand and checks how many frames run, at what times and with
 * what effects. Components in the scene act as probes: the loop calls their OnUpdate in each
 * frame, where they note the clock or the state of background work. Advance moves the manual clock
 * and runs frames along the way, while Frames runs them with time standing still.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/Scene.h"
#include "platform/Services.h"
#include "support/HeadlessFixture.h"

namespace SorrelDesktop::Platform::Shared {
namespace {

// Notes the clock at each frame.
class FrameTimes : public Component {
  public:
    // Keeps a reference to the caller's vector, which must be alive whenever a frame runs.
    FrameTimes(SceneObject& object, std::vector<double>& seen) : Component(object), times(seen) {}
    void OnUpdate() override { times.push_back(Services().Clock.RealtimeSinceStartup()); }

  private:
    std::vector<double>& times;
};

// Starts slow background work in one frame and checks it in the next.
class SlowWork : public Component {
  public:
    using Component::Component;
    void OnUpdate() override {
        // The first frame has no earlier work to check. Later ones look at the old task before
        // replacing it.
        if (pending.Valid()) {
            seenDone.push_back(pending.Done());
        }
        pending = Services().Tasks.Run([] {
            // Real time, not clock time: frames on the manual clock follow each other much faster,
            // so the task is done by the next one only if the loop waits for it.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            return 1;
        });
    }
    Task<int> pending;
    std::vector<bool> seenDone;
};

using FrameLoopTest = Testing::HeadlessFixture;

TEST_F(FrameLoopTest, AdvanceRunsAFrameEverySixtiethAndOneAtTheEnd) {
    struct Case {
        double seconds;
        std::vector<double> times;
    };
    // 0.025 passes one sixtieth (0.0167), and the next (0.0333) is too late, so the last frame
    // falls on the end itself. 0.1 is six sixtieths exactly, and its end must not get a second
    // frame.
    const Case cases[] = {
        {0, {0}},
        {0.01, {0.01}},
        {0.025, {1.0 / 60, 0.025}},
        {0.05, {1.0 / 60, 2.0 / 60, 0.05}},
        {0.1, {1.0 / 60, 2.0 / 60, 3.0 / 60, 4.0 / 60, 5.0 / 60, 0.1}},
    };
    for (const Case& c : cases) {
        auto& platform = Make();
        std::vector<double> times;
        platform.Scene.CreateObject("T").Add<FrameTimes>(times);
        platform.Loop.Advance(c.seconds);
        ASSERT_EQ(times.size(), c.times.size()) << c.seconds;
        for (std::size_t i = 0; i < times.size(); ++i) {
            EXPECT_NEAR(times[i], c.times[i], 1e-12) << c.seconds << " frame " << i;
        }
        EXPECT_DOUBLE_EQ(platform.Clock.RealtimeSinceStartup(), c.seconds);
    }
}

TEST_F(FrameLoopTest, LongAdvancesKeepTheirCountAndEndExactly) {
    auto& platform = Make();
    std::vector<double> times;
    platform.Scene.CreateObject("T").Add<FrameTimes>(times);
    platform.Loop.Advance(1);
    platform.Loop.Advance(2.5);
    EXPECT_EQ(times.size(), 60u + 150u);
    EXPECT_DOUBLE_EQ(times.back(), 3.5);
    // Index 59 is the 60th frame, the one that ends the first advance.
    EXPECT_DOUBLE_EQ(times[59], 1.0);
}

TEST_F(FrameLoopTest, FramesDoNotMoveTime) {
    auto& platform = Make();
    std::vector<double> times;
    platform.Scene.CreateObject("T").Add<FrameTimes>(times);
    platform.Loop.Advance(0.5);
    const std::size_t before = times.size();
    platform.Loop.Frames(3);
    ASSERT_EQ(times.size(), before + 3);
    EXPECT_EQ(std::vector<double>(times.end() - 3, times.end()), std::vector<double>(3, 0.5));
}

TEST_F(FrameLoopTest, RefusesBadAdvancesAndTheRealClock) {
    auto& platform = Make();
    // NaN compares false with every number, so a check for too small or too large alone would let
    // it pass.
    for (double seconds : {-1.0, 86400.5, std::numeric_limits<double>::infinity(),
                           std::numeric_limits<double>::quiet_NaN()}) {
        EXPECT_THROW(platform.Loop.Advance(seconds), std::invalid_argument) << seconds;
    }
    auto options = Options();
    options.clock = ClockMode::Real;
    auto& real = Make(options);
    EXPECT_THROW(real.Loop.Advance(1), std::logic_error);
}

TEST_F(FrameLoopTest, StartRunsAFirstFrameThenTheHookOnce) {
    auto& platform = Make();
    int hooks = 0;
    platform.Loop.Start([&] {
        ++hooks;
        // The first frame has already run when the hook is called.
        EXPECT_EQ(platform.Loop.FrameCount(), 1);
    });
    // A second Start must not call its hook, so the count stays at 1.
    platform.Loop.Start([&] { ++hooks; });
    EXPECT_EQ(hooks, 1);
    platform.Loop.Start(nullptr);
}

TEST_F(FrameLoopTest, AFailingStartupHookIsLogged) {
    auto& platform = Make();
    platform.Loop.Start([] { throw std::runtime_error("no host"); });
    // The exception does not leave Start; its message becomes the log line.
    EXPECT_EQ(LogText(), "error: no host\n");
}

TEST_F(FrameLoopTest, BackgroundWorkStartedInAFrameIsDoneByTheNext) {
    auto& platform = Make();
    auto& work = platform.Scene.CreateObject("W").Add<SlowWork>();
    platform.Loop.Advance(0.1);
    // 0.1 s runs six frames; the first only starts work, which leaves five checks.
    EXPECT_EQ(work.seenDone, std::vector<bool>(5, true));
}

}  // namespace
}  // namespace SorrelDesktop::Platform::Shared
