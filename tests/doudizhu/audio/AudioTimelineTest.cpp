/*
 * Drives an AudioTimeline by hand through three callbacks: one starts a cue, one tells whether
 * sound is still running, and an optional one tells whether a cue's clips are there. Enqueue and
 * Tick start the next cue only when the channels are silent and its clip is available. Busy covers
 * both waiting cues and running sound, so the tests switch the Player's fields between calls and
 * watch which voices start.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "doudizhu/audio/AudioTimeline.h"

namespace SorrelDesktop {
namespace {

// The voices of the started cues; `sounding` stands for the channels.
struct Player {
    std::vector<std::string> started;
    bool sounding = false;
    std::set<std::string> missing;

    // The callbacks capture this Player, so it must outlive the timeline and stay in place. Later
    // changes to its fields take effect the next time the timeline asks.
    AudioTimeline Timeline() {
        return AudioTimeline([this](const AudioCue& cue) { started.push_back(cue.Voice); },
                             [this] { return sounding; },
                             [this](const AudioCue& cue) { return !missing.contains(cue.Voice); });
    }
};

const std::vector<AudioCue> Three = {{"a", "play"}, {"b", ""}, {"c", "bomb"}};

TEST(AudioTimelineTest, CuesStartOneAfterAnotherOnceTheEarlierHaveFallenSilent) {
    Player player;
    AudioTimeline timeline = player.Timeline();
    timeline.Enqueue(Three);
    // Enqueue starts the first cue itself, without a Tick, because nothing sounds.
    EXPECT_EQ(player.started, std::vector<std::string>{"a"});
    EXPECT_TRUE(timeline.Busy());

    player.sounding = true;
    timeline.Tick();
    timeline.Tick();
    EXPECT_EQ(player.started, std::vector<std::string>{"a"});

    player.sounding = false;
    timeline.Tick();
    EXPECT_EQ(player.started, (std::vector<std::string>{"a", "b"}));
    // Nothing has sounded since b started, yet one Tick starts just one cue: b on the last, c on
    // this.
    timeline.Tick();
    EXPECT_EQ(player.started, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_FALSE(timeline.Busy());
    timeline.Tick();
    EXPECT_EQ(player.started.size(), 3u);
}

TEST(AudioTimelineTest, EnqueueWhileSoundingWaitsForTheSound) {
    Player player;
    AudioTimeline timeline = player.Timeline();
    player.sounding = true;
    timeline.Enqueue({{"a", ""}});
    EXPECT_TRUE(player.started.empty());
    EXPECT_TRUE(timeline.Busy());
}

TEST(AudioTimelineTest, AMissingClipHoldsTheWholeQueueUntilItArrivesOrIsCleared) {
    Player player;
    player.missing = {"a"};
    AudioTimeline timeline = player.Timeline();
    timeline.Enqueue(Three);
    timeline.Tick();
    EXPECT_TRUE(player.started.empty());
    EXPECT_TRUE(timeline.Busy());

    player.missing.clear();
    timeline.Tick();
    EXPECT_EQ(player.started, std::vector<std::string>{"a"});

    // The clip of c is there, but c may not overtake b, so the order survives a late clip.
    player.missing = {"b"};
    timeline.Tick();
    EXPECT_EQ(player.started, std::vector<std::string>{"a"});
    timeline.Clear();
    EXPECT_FALSE(timeline.Busy());
    player.missing.clear();
    timeline.Tick();
    EXPECT_EQ(player.started, std::vector<std::string>{"a"});
}

TEST(AudioTimelineTest, ClearKeepsBusyUntilTheSoundEnds) {
    Player player;
    AudioTimeline timeline = player.Timeline();
    timeline.Enqueue(Three);
    player.sounding = true;
    // This drops b and c but not the sound of a, so Busy now rests on the sounding callback alone
    // and turns false without a Tick.
    timeline.Clear();
    EXPECT_TRUE(timeline.Busy());
    player.sounding = false;
    EXPECT_FALSE(timeline.Busy());
    timeline.Tick();
    EXPECT_EQ(player.started, std::vector<std::string>{"a"});
}

TEST(AudioTimelineTest, WithoutAvailabilityEveryCueCanStart) {
    std::vector<AudioCue> started;
    AudioTimeline timeline([&](const AudioCue& cue) { started.push_back(cue); },
                           [] { return false; });
    // Enqueue starts a, and the two ticks start b and c.
    timeline.Enqueue(Three);
    timeline.Tick();
    timeline.Tick();
    EXPECT_EQ(started, Three);
}

}  // namespace
}  // namespace SorrelDesktop
