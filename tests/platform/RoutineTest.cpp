/*
 * Exercises coroutines that a component starts and the scene resumes from its Update. StartRoutine
 * runs the body as far as its first wait, and each later Update takes it at most one wait further.
 * The tests follow progress through a journal of strings, then check that destroying the owner
 * ends the routine and that an exception goes to the starter or to the log, depending on when it
 * is thrown.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/Routine.h"
#include "platform/Scene.h"
#include "support/HeadlessFixture.h"

namespace SorrelDesktop::Platform {
namespace {

class Stepper : public Component {
  public:
    using Component::Component;

    // The coroutine keeps references, so the journal and the gate must outlive every resumption.
    // The condition reads the gate through its reference, which lets a test open it while the
    // routine is waiting.
    Routine Steps(std::vector<std::string>& journal, const bool& gate) {
        journal.push_back("begin");
        co_await NextFrame{};
        journal.push_back("after a frame");
        co_await WaitUntil([&gate] { return gate; });
        journal.push_back("after the gate");
    }

    // Stage 0 throws before any wait; any other stage throws after one frame.
    Routine FailsAt(int stage) {
        if (stage == 0) {
            throw std::runtime_error("failed at once");
        }
        co_await NextFrame{};
        throw std::runtime_error("failed later");
    }
};

using RoutineTest = Testing::HeadlessFixture;

TEST_F(RoutineTest, RunsToTheFirstWaitThenOneStepPerFrame) {
    auto& platform = Make();
    auto& stepper = platform.Scene.CreateObject("S").Add<Stepper>();
    std::vector<std::string> journal;
    bool gate = true;
    stepper.StartRoutine(stepper.Steps(journal, gate));
    EXPECT_EQ(journal, (std::vector<std::string>{"begin"}));

    platform.Scene.Update();
    EXPECT_EQ(journal.back(), "after a frame");
    // A condition that already holds still waits for the next frame.
    platform.Scene.Update();
    EXPECT_EQ(journal.back(), "after the gate");
    EXPECT_EQ(journal.size(), 3u);
}

TEST_F(RoutineTest, WaitsWhileTheConditionIsFalse) {
    auto& platform = Make();
    auto& stepper = platform.Scene.CreateObject("S").Add<Stepper>();
    std::vector<std::string> journal;
    bool gate = false;
    stepper.StartRoutine(stepper.Steps(journal, gate));
    // The first update passes the frame wait; the other four find the gate closed and add nothing.
    for (int frame = 0; frame < 5; ++frame) {
        platform.Scene.Update();
    }
    EXPECT_EQ(journal.back(), "after a frame");
    gate = true;
    platform.Scene.Update();
    EXPECT_EQ(journal.back(), "after the gate");
}

TEST_F(RoutineTest, StopsWithItsComponent) {
    auto& platform = Make();
    auto& stepper = platform.Scene.CreateObject("S").Add<Stepper>();
    std::vector<std::string> journal;
    bool gate = true;
    stepper.StartRoutine(stepper.Steps(journal, gate));
    // Destroyed before the first update, so the routine must stay silent both before and after
    // Collect removes the object.
    platform.Scene.Destroy(stepper.Object());
    platform.Scene.Update();
    platform.Scene.Collect();
    platform.Scene.Update();
    EXPECT_EQ(journal, (std::vector<std::string>{"begin"}));
}

TEST_F(RoutineTest, EarlyErrorsReachTheStarterLaterOnesTheLog) {
    auto& platform = Make();
    auto& stepper = platform.Scene.CreateObject("S").Add<Stepper>();
    EXPECT_THROW(stepper.StartRoutine(stepper.FailsAt(0)), std::runtime_error);
    stepper.StartRoutine(stepper.FailsAt(1));
    platform.Scene.Update();
    // The extra update shows that a failed routine is not resumed or logged again. The exact log
    // text also shows that the error thrown at the start was not logged.
    platform.Scene.Update();
    EXPECT_EQ(LogText(), "error: failed later\n");
}

}  // namespace
}  // namespace SorrelDesktop::Platform
