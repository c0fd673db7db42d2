/*
 * Drives a ResultMusicGate through two callbacks that Music supplies: one records the name of each
 * track the gate applies, the other tells it whether a jingle is playing. The tests set the jingle
 * flag by hand, call Request, BeginResult, CancelResult and Tick in some order, and compare the
 * whole recorded list, so a surplus call fails just as a wrong track does.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "doudizhu/audio/ResultMusicGate.h"

namespace SorrelDesktop {
namespace {

struct Music {
    std::vector<std::string> applied;
    bool jingle = false;

    ResultMusicGate Gate() {
        // Both lambdas hold this Music's address, so it must outlive the gate and not move; each
        // test declares it before the gate.
        return ResultMusicGate([this](const std::string& track) { applied.push_back(track); },
                               [this] { return jingle; });
    }
};

using Tracks = std::vector<std::string>;

TEST(ResultMusicGateTest, RequestsApplyAtOnceWhileNoJinglePlays) {
    Music music;
    ResultMusicGate gate = music.Gate();
    gate.Request("welcome");
    gate.Request("");
    gate.Tick();
    EXPECT_EQ(music.applied, (Tracks{"welcome", ""}));
}

TEST(ResultMusicGateTest, TheLastRequestReturnsOnTheTickAfterTheJingleEnds) {
    Music music;
    ResultMusicGate gate = music.Gate();
    gate.Request("normal");
    music.jingle = true;
    gate.BeginResult();
    gate.Request("exciting");
    gate.Request("welcome");
    gate.Tick();
    EXPECT_EQ(music.applied, (Tracks{"normal", "", "", ""}));

    music.jingle = false;
    gate.Tick();
    // The second tick adds nothing: "welcome" is restored once, and the overtaken "exciting" is
    // never applied.
    gate.Tick();
    EXPECT_EQ(music.applied, (Tracks{"normal", "", "", "", "welcome"}));
}

TEST(ResultMusicGateTest, ACutJingleBringsTheMusicBackOnTheNextTick) {
    Music music;
    ResultMusicGate gate = music.Gate();
    gate.Request("normal");
    music.jingle = true;
    gate.BeginResult();
    gate.CancelResult();
    gate.Tick();
    EXPECT_EQ(music.applied, (Tracks{"normal", "", "normal"}));
}

TEST(ResultMusicGateTest, ARequestWhileRestoringReplacesTheRestore) {
    Music music;
    ResultMusicGate gate = music.Gate();
    gate.Request("normal");
    gate.BeginResult();
    gate.CancelResult();
    gate.Request("exciting");
    gate.Tick();
    EXPECT_EQ(music.applied, (Tracks{"normal", "", "exciting"}));
}

TEST(ResultMusicGateTest, CancelWithoutAJingleChangesNothing) {
    Music music;
    ResultMusicGate gate = music.Gate();
    gate.Request("normal");
    gate.CancelResult();
    gate.Tick();
    EXPECT_EQ(music.applied, Tracks{"normal"});
}

}  // namespace
}  // namespace SorrelDesktop
