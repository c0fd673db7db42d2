/*
 * Checks how a scene delivers hooks, lookups and commands to the components on its objects.
 * Recorder components append a tagged line for each hook to one shared journal, so a single
 * comparison proves both what ran and in which order. Destruction has two steps: Destroy takes an
 * object out of use, and Collect follows later, so the tests look at the scene between and after
 * them.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/CommandTarget.h"
#include "platform/Scene.h"
#include "platform/Services.h"
#include "support/HeadlessFixture.h"

namespace SorrelDesktop::Platform {
namespace {

// Writes every hook it receives into a shared journal.
class Recorder : public Component, public CommandTarget {
  public:
    // The journal is borrowed and must outlive the recorder's last hook; the tag tells apart the
    // components that write to it.
    Recorder(SceneObject& object, std::vector<std::string>& notes, std::string name)
        : Component(object), journal(notes), tag(std::move(name)) {}

    void OnCreate() override { Note("create"); }
    void OnUpdate() override {
        // Noted before the possible throw, so the journal shows the hook ran even when it fails.
        Note("update");
        if (throwOnUpdate) {
            throw std::runtime_error(tag + " broke");
        }
    }
    void OnGui() override { Note("gui"); }
    void OnFocus(bool focused) override { Note(focused ? "focus" : "blur"); }
    void OnApplicationPause(bool paused) override { Note(paused ? "pause" : "unpause"); }
    void OnKeyDown(const KeyPress& press) override {
        Note("key " + std::to_string(press.key) + (press.control ? " ctrl" : ""));
    }
    void OnKeyUp(std::int32_t key) override { Note("keyup " + std::to_string(key)); }
    void OnDestroy() override { Note("destroy"); }
    void Command(const std::string& command) override { Note("command " + command); }

    // Set by a test after Add returns, so creation itself is unaffected.
    bool throwOnUpdate = false;

  private:
    void Note(const std::string& what) { journal.push_back(tag + " " + what); }

    std::vector<std::string>& journal;
    std::string tag;
};

class Other : public Component {
  public:
    using Component::Component;
};

// Keeps the journal in the fixture, which gtest builds anew for each test, so no lines carry over.
class SceneTest : public Testing::HeadlessFixture {
  protected:
    std::vector<std::string> journal;
};

TEST_F(SceneTest, HooksReachEveryLiveComponentInOrder) {
    auto& platform = Make();
    auto& first = platform.Scene.CreateObject("First").Add<Recorder>(journal, "a");
    platform.Scene.CreateObject("Second").Add<Recorder>(journal, "b");
    // The create hooks have already run when Add returns, without waiting for an update.
    EXPECT_EQ(journal, (std::vector<std::string>{"a create", "b create"}));
    journal.clear();

    platform.Scene.Update();
    platform.Scene.Gui();
    platform.Scene.Focus(false);
    platform.Scene.ApplicationPause(true);
    platform.Scene.KeyDown({13, true, false, false, {}});
    platform.Scene.KeyUp(13);
    EXPECT_EQ(journal, (std::vector<std::string>{"a update", "b update", "a gui", "b gui", "a blur",
                                                 "b blur", "a pause", "b pause", "a key 13 ctrl",
                                                 "b key 13 ctrl", "a keyup 13", "b keyup 13"}));
    journal.clear();

    platform.Scene.Destroy(first.Object());
    // A second Destroy of the same object must add no second destroy line. The reference is still
    // usable here because Collect has not run yet.
    platform.Scene.Destroy(first.Object());
    platform.Scene.Update();
    platform.Scene.Collect();
    platform.Scene.Update();
    // The first object gets no update even before Collect, so the two updates reach only b.
    EXPECT_EQ(journal, (std::vector<std::string>{"a destroy", "b update", "b update"}));
    EXPECT_EQ(platform.Scene.FindObject("First"), nullptr);
}

TEST_F(SceneTest, FindSkipsDestroyedComponentsAndOtherTypes) {
    auto& platform = Make();
    // With no matching component the lookup gives null.
    EXPECT_EQ(platform.Scene.Find<Recorder>(), nullptr);
    platform.Scene.CreateObject("Plain").Add<Other>();
    auto& early = platform.Scene.CreateObject("Early").Add<Recorder>(journal, "a");
    auto& late = platform.Scene.CreateObject("Late").Add<Recorder>(journal, "b");
    EXPECT_EQ(platform.Scene.Find<Recorder>(), &early);
    // No Collect follows, so the lookup itself must pass over an object that is destroyed but not
    // yet removed.
    platform.Scene.Destroy(early.Object());
    EXPECT_EQ(platform.Scene.Find<Recorder>(), &late);
    EXPECT_NE(platform.Scene.Find<Other>(), nullptr);
}

TEST_F(SceneTest, CommandsGoToTheNamedObject) {
    auto& platform = Make();
    platform.Scene.CreateObject("Table").Add<Recorder>(journal, "t");
    platform.Scene.CreateObject("Plain").Add<Other>();
    EXPECT_TRUE(platform.Scene.SendCommand("Table", "resume"));
    // An object without a CommandTarget gives the same false as a name that doesn't exist.
    EXPECT_FALSE(platform.Scene.SendCommand("Plain", "resume"));
    EXPECT_FALSE(platform.Scene.SendCommand("Missing", "resume"));
    EXPECT_EQ(journal.back(), "t command resume");
}

TEST_F(SceneTest, AThrowingHookIsLoggedAndTheFrameGoesOn) {
    auto& platform = Make();
    // The failing component comes first, so b's update proves that the exception did not end the
    // frame.
    platform.Scene.CreateObject("A").Add<Recorder>(journal, "a").throwOnUpdate = true;
    platform.Scene.CreateObject("B").Add<Recorder>(journal, "b");
    journal.clear();
    platform.Scene.Update();
    EXPECT_EQ(journal, (std::vector<std::string>{"a update", "b update"}));
    EXPECT_EQ(LogText(), "error: a broke\n");
}

TEST_F(SceneTest, DestroyAllRunsEveryDestructionHookOnce) {
    {
        // The reference lives in its own block because resetting the owner below ends the platform
        // it refers to. The journal belongs to the fixture and can still be read afterwards.
        auto& headless = Make();
        headless.Scene.CreateObject("A").Add<Recorder>(journal, "a");
        headless.Scene.CreateObject("B").Add<Recorder>(journal, "b");
        headless.Scene.DestroyAll();
        headless.Scene.Collect();
        // Tearing the scene down afterwards runs no hook a second time.
        owned.reset();
    }
    EXPECT_EQ(journal,
              (std::vector<std::string>{"a create", "b create", "a destroy", "b destroy"}));
}

}  // namespace
}  // namespace SorrelDesktop::Platform
