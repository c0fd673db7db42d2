/*
 * Tests the PersonalAudio bank from loading to disposal against the fake device, store, archive
 * and host. Prepare returns a routine that opens the archive and loads clips batch by batch as it
 * is stepped, while Tick starts waiting cues and music. The fixture joins both into one frame, and
 * the tests finish loads or move the clock between frames, then compare the channel log and the
 * reports. Sounds must be loaded before they can play, so playback tests call LoadAll first and
 * empty the log with Played.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "doudizhu/audio/FakeAudioPlatform.h"
#include "doudizhu/audio/PersonalAudio.h"

namespace SorrelDesktop {
namespace {

using Testing::AudioLog;
using ::testing::ElementsAre;
using Testing::FakeArchive;
using Testing::FakeClip;
using Lines = std::vector<std::string>;

const std::string Path = "/games/doudizhu-audio.zip";

class PersonalAudioTest : public ::testing::Test {
  protected:
    // The bank is already built when this body runs. Setting the path here is early enough because
    // the host is asked only in Prepare.
    PersonalAudioTest() {
        host.BundlePath = Path;
        store.Files = {Path};
    }

    // Prepare runs up to its first wait right away, so the host query and the opening happen here,
    // before any Step.
    void Start() { loading.emplace(audio->Prepare()); }
    // One frame of the table: the loading step, then the bank's tick.
    void Frame() {
        // Needs Start to have run. Stepping first lets a clip that arrives in this frame be played
        // by the same frame's Tick.
        loading->Step();
        audio->Tick();
    }
    void Advance(double seconds) {
        // Time moves before the frame, so the bank sees sounds that ended in between as finished.
        clock.Now += seconds;
        Frame();
    }
    // Opens the archive and lets every load finish with a clip of `seconds`.
    void LoadAll(double seconds = 0.5) {
        Start();
        store.Arrive(archive);
        // The first frame takes the archive and requests a batch; each later one takes a batch and
        // requests the next. Six batches need seven frames, well within the limit.
        for (int frame = 0; frame < 20 && !audio->Ready(); ++frame) {
            Frame();
            archive->FinishAll(seconds);
        }
        // A failed assertion here returns from this helper only; the calling test goes on.
        ASSERT_TRUE(audio->Ready());
    }
    // The channel calls since the last look.
    AudioLog Played() {
        AudioLog log = std::move(device.Log);
        // A moved-from vector has no specified content, so it is cleared. The channels keep their
        // reference to this same object.
        device.Log.clear();
        return log;
    }

    Testing::FakeClock clock;
    Testing::FakeDevice device{clock};
    Testing::FakeStore store;
    Testing::FakeHost host;
    std::vector<std::string> reports;
    std::shared_ptr<FakeArchive> archive = std::make_shared<FakeArchive>();
    std::unique_ptr<PersonalAudio> audio = std::make_unique<PersonalAudio>(
        device, store, host, [this](const std::string& message) { reports.push_back(message); });
    // Empty until Start, because making the routine already begins the loading. Declared last, it
    // is destroyed before the bank.
    std::optional<Platform::Routine> loading;
};

TEST(PersonalAudioIdsTest, TheArchiveHoldsTheSoundsThenBothVoices) {
    const auto& ids = PersonalAudio::AllIds();
    // 22 sounds and 71 voices for each of the two sets: 22 + 2 * 71 = 164.
    ASSERT_EQ(ids.size(), 164u);
    EXPECT_EQ(ids[0], "welcome");
    EXPECT_EQ(ids[2], "exciting");
    EXPECT_EQ(ids[3], "click");
    EXPECT_EQ(ids[21], "seat");
    EXPECT_EQ(ids[22], "voices/male/103");
    // The first voice group fills offsets 0 to 14, so 203 follows at 15.
    EXPECT_EQ(ids[22 + 14], "voices/male/115");
    EXPECT_EQ(ids[22 + 15], "voices/male/203");
    EXPECT_EQ(ids[92], "voices/male/baojing2");
    EXPECT_EQ(ids[93], "voices/female/103");
    EXPECT_EQ(ids[163], "voices/female/baojing2");
    // A set drops duplicates, so an equal size proves that every id is unique.
    EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()).size(), 164u);
}

TEST_F(PersonalAudioTest, LoadsEffectsThenVoicesThenMusicInBatchesOf32) {
    Start();
    EXPECT_THAT(host.Queries, ElementsAre("getAudioBundlePath"));
    EXPECT_THAT(store.Opened, ElementsAre(Path));
    // The opening is still pending, so this frame can request nothing.
    Frame();
    EXPECT_TRUE(archive->Requested.empty());

    store.Arrive(archive);
    std::vector<std::size_t> batches;
    for (;;) {
        // Ends the otherwise unbounded loop if the bank never gets ready.
        ASSERT_LT(batches.size(), 10u);
        const std::size_t before = archive->Requested.size();
        Frame();
        // The frame that takes the last batch requests nothing more. Leaving before the push keeps
        // a 0 out of batches.
        if (audio->Ready()) {
            break;
        }
        batches.push_back(archive->Requested.size() - before);
        // The next batch waits until every load of this one is taken.
        const std::size_t requested = archive->Requested.size();
        // One load stays open, so the frame after this must not request anything new.
        archive->FinishAll(0.5, archive->Requested.back());
        Frame();
        EXPECT_EQ(archive->Requested.size(), requested);
        archive->FinishAll();
    }
    EXPECT_THAT(batches, ElementsAre(32, 32, 32, 32, 32, 4));

    const auto& ids = PersonalAudio::AllIds();
    // Positions 0 to 2 hold the music, which is loaded last and in a different order from the id
    // list.
    std::vector<std::string> order(ids.begin() + 3, ids.end());
    order.insert(order.end(), {"welcome", "normal", "exciting"});
    EXPECT_EQ(archive->Requested, order);
    EXPECT_TRUE(reports.empty());
    EXPECT_TRUE(loading->Done());
}

TEST_F(PersonalAudioTest, AMissingArchiveIsReportedOnceAndEverythingStaysSilent) {
    struct Case {
        const char* name;
        std::string path;
        bool unreachable;
    };
    for (const Case& c : {Case{"no file there", "/elsewhere.zip", false},
                          Case{"empty path", "", false}, Case{"host call fails", Path, true}}) {
        SCOPED_TRACE(c.name);
        // The device is shared by all cases, so calls left from an earlier one are dropped first.
        Played();
        Testing::FakeStore emptyStore;
        emptyStore.Files = {Path};
        Testing::FakeHost failingHost;
        failingHost.BundlePath = c.path;
        failingHost.Unreachable = c.unreachable;
        Lines said;
        PersonalAudio bank(device, emptyStore, failingHost,
                           [&](const std::string& message) { said.push_back(message); });
        Platform::Routine step = bank.Prepare();
        // The routine ends inside Prepare, without a single Step, since there is nothing to wait
        // for. The host's exception must not escape either.
        EXPECT_TRUE(step.Done());
        EXPECT_TRUE(emptyStore.Opened.empty());

        // None of these requests may add a second report or reach a channel.
        bank.Music("normal");
        bank.Effect("click");
        bank.Sequence({{"voices/male/103", "play"}, {"", "deal"}});
        for (int frame = 0; frame < 3; ++frame) {
            bank.Tick();
        }
        EXPECT_THAT(said, ElementsAre("斗地主资源不可用，请返回后重试下载。"));
        EXPECT_FALSE(bank.Ready());
        EXPECT_TRUE(Played().empty());
        // Nothing waits for sounds that will never come.
        EXPECT_FALSE(bank.AudioBusy());
    }
}

TEST_F(PersonalAudioTest, AnArchiveThatDoesNotOpenIsReported) {
    for (const bool damaged : {false, true}) {
        SCOPED_TRACE(damaged ? "open raised" : "open found no archive");
        Testing::FakeStore failing;
        failing.Files = {Path};
        Lines said;
        PersonalAudio bank(device, failing, host,
                           [&](const std::string& message) { said.push_back(message); });
        // The path exists this time, so the routine waits for the store and fails only in the Step
        // after the answer.
        Platform::Routine step = bank.Prepare();
        if (damaged) {
            failing.Fail();
        } else {
            // A null archive and an exception must end the same way, with one report.
            failing.Arrive(nullptr);
        }
        step.Step();
        EXPECT_TRUE(step.Done());
        EXPECT_THAT(said, ElementsAre("斗地主资源无法加载，请返回后重试。"));
        EXPECT_FALSE(bank.Ready());
    }
}

TEST_F(PersonalAudioTest, ABadClipIsReportedOnceAndTheOthersStillLoadAndPlay) {
    struct Case {
        const char* name;
        std::shared_ptr<FakeClip> clip;
    };
    auto empty = std::make_shared<FakeClip>("deal", 0);
    auto unloadable = std::make_shared<FakeClip>("deal", 1);
    // With CanLoad false, LoadData returns false and the state never becomes Loading.
    unloadable->State = Platform::ClipData::Unloaded;
    unloadable->CanLoad = false;
    for (const Case& c : {Case{"no clip", nullptr}, Case{"no samples", empty},
                          Case{"data cannot load", unloadable}}) {
        SCOPED_TRACE(c.name);
        auto bad = std::make_shared<FakeArchive>();
        Testing::FakeStore opener;
        opener.Files = {Path};
        Lines said;
        PersonalAudio bank(device, opener, host,
                           [&](const std::string& message) { said.push_back(message); });
        Platform::Routine step = bank.Prepare();
        opener.Arrive(bad);
        // Requests the first batch, which contains deal; Finish would throw for a name not yet
        // requested.
        step.Step();
        // Done before FinishAll, which then skips deal and leaves the bad result in place.
        bad->Finish("deal", c.clip);
        for (int frame = 0; frame < 20 && !step.Done(); ++frame) {
            bad->FinishAll(0.1);
            // Stepping alone carries the loading to its end; the bank's Tick is not needed for it.
            step.Step();
        }
        EXPECT_TRUE(step.Done());
        EXPECT_THAT(said, ElementsAre("个人音频载入失败：deal"));
        EXPECT_EQ(bad->Requested.size(), 164u);
        // Ready needs every clip, while Finished only says that loading has ended. A single bad
        // clip separates the two.
        EXPECT_FALSE(bank.Ready());
        EXPECT_TRUE(bank.Finished());

        // The cue without its clip is passed over, without a second notice,
        // and the table's audio falls idle again.
        Played();
        bank.Sequence({{"", "deal"}, {"voices/male/order", "click"}});
        for (int frame = 0; frame < 3; ++frame) {
            bank.Tick();
        }
        EXPECT_THAT(Played(),
                    ElementsAre("voice play voices/male/order", "sequenceEffect play click"));
        // The good clips last 0.1 seconds, so both channels are silent after 0.2.
        clock.Now += 0.2;
        bank.Tick();
        EXPECT_FALSE(bank.AudioBusy());
        bank.Effect("deal");
        EXPECT_EQ(said.size(), 1u);
    }
}

TEST_F(PersonalAudioTest, CuesWaitForClipsOnlyWhileLoadingGoesOn) {
    Start();
    store.Arrive(archive);
    Frame();
    // The first batch of 32 holds the 19 effects and 13 male voices, so this clip has not even
    // been requested yet.
    audio->Sequence({{"voices/female/order", ""}});
    Frame();
    EXPECT_TRUE(audio->AudioBusy());
    EXPECT_TRUE(Played().empty());
    for (int frame = 0; frame < 20 && !audio->Ready(); ++frame) {
        archive->FinishAll(0.5);
        Frame();
    }
    // The voice starts once its clip is in, although loading continues, and it is not started
    // again.
    EXPECT_THAT(Played(), ElementsAre("voice play voices/female/order"));
}

TEST_F(PersonalAudioTest, ClipDataStillLoadingIsAwaitedFrameByFrame) {
    Start();
    store.Arrive(archive);
    Frame();
    auto slow = std::make_shared<FakeClip>("click", 0.1);
    slow->State = Platform::ClipData::Unloaded;
    archive->Finish("click", slow);
    // The rest of the batch arrives, so click alone holds up the next one.
    archive->FinishAll();
    Frame();
    EXPECT_EQ(slow->State, Platform::ClipData::Loading);
    // The data is still Loading, so the batch stays open and the count remains 32.
    Frame();
    EXPECT_EQ(archive->Requested.size(), 32u);

    slow->State = Platform::ClipData::Loaded;
    Frame();
    EXPECT_EQ(archive->Requested.size(), 64u);
    EXPECT_TRUE(reports.empty());
}

TEST_F(PersonalAudioTest, ClipDataThatFailsToLoadIsReported) {
    Start();
    store.Arrive(archive);
    Frame();
    auto broken = std::make_shared<FakeClip>("click", 0.1);
    broken->State = Platform::ClipData::Unloaded;
    archive->Finish("click", broken);
    // This frame asks for the data and moves the clip to Loading; only then does the test let it
    // fail.
    Frame();
    broken->State = Platform::ClipData::Failed;
    Frame();
    // The other loads of the batch are still open, so the report does not wait for them.
    EXPECT_THAT(reports, ElementsAre("个人音频载入失败：click"));
    // Loading goes on past the failure to its end, yet the bank never becomes ready.
    for (int frame = 0; frame < 20 && !loading->Done(); ++frame) {
        archive->FinishAll();
        Frame();
    }
    EXPECT_TRUE(loading->Done());
    EXPECT_FALSE(audio->Ready());
    EXPECT_EQ(reports.size(), 1u);
}

TEST_F(PersonalAudioTest, MusicAskedForDuringLoadingStartsWhenItsTrackArrives) {
    Start();
    audio->Music("normal");
    store.Arrive(archive);
    Frame();
    for (int frame = 0; frame < 20 && !audio->Ready(); ++frame) {
        // Music comes in the last batch, so every frame before that one stays silent.
        EXPECT_TRUE(Played().empty());
        archive->FinishAll();
        Frame();
    }
    // The last frame's Step takes the track and its Tick starts it, without another call to Music.
    EXPECT_THAT(Played(), ElementsAre("music play normal"));
    EXPECT_TRUE(reports.empty());
}

TEST_F(PersonalAudioTest, AfterLoadingMissingSoundsAreReportedAndAPlayingTrackIsKept) {
    LoadAll();
    Played();
    audio->Music("normal");
    // The same track again must not restart it, which would log a second play. Effects do repeat,
    // as one-shots.
    audio->Music("normal");
    audio->Effect("click");
    audio->Effect("click");
    EXPECT_THAT(Played(),
                ElementsAre("music play normal", "effect once click", "effect once click"));

    // Unknown names are reported only now that loading is over and no clip can still arrive.
    audio->Effect("fanfare");
    audio->Music("opera");
    EXPECT_THAT(reports, ElementsAre("个人音效不可用：fanfare", "个人配乐不可用：opera"));
}

TEST_F(PersonalAudioTest, CuesPlayVoiceAndEffectTogetherAndOneAfterAnother) {
    LoadAll(0.5);
    Played();
    // The first cue starts at once, its voice and effect on separate channels; the second waits
    // for both.
    audio->Sequence({{"voices/male/305", "play"}, {"voices/male/daiyige", ""}});
    EXPECT_THAT(Played(), ElementsAre("voice play voices/male/305", "sequenceEffect play play"));
    EXPECT_TRUE(audio->AudioBusy());

    Advance(0.4);
    EXPECT_TRUE(Played().empty());
    // The time is now 0.6 and the first cue ended at 0.5. The second runs from 0.6 to 1.1, so the
    // next step to 1.2 finds the bank idle.
    Advance(0.2);
    EXPECT_THAT(Played(), ElementsAre("voice play voices/male/daiyige"));
    Advance(0.6);
    EXPECT_FALSE(audio->AudioBusy());
}

TEST_F(PersonalAudioTest, AResultJingleHoldsTheMusicBackUntilItEnds) {
    LoadAll(0.5);
    audio->Music("normal");
    Played();
    audio->Sequence({{"", "win"}});
    // The music is stopped before the jingle starts, so the two never overlap.
    EXPECT_THAT(Played(), ElementsAre("music stop", "sequenceEffect play win"));

    // The new track is remembered but not started, because the jingle runs until 0.5 and the clock
    // reaches only 0.3.
    audio->Music("exciting");
    Advance(0.3);
    EXPECT_THAT(Played(), ElementsAre("music stop"));
    // At 0.6 the jingle is over, and the track asked for last plays, not the one it interrupted.
    Advance(0.3);
    EXPECT_THAT(Played(), ElementsAre("music play exciting"));
}

TEST_F(PersonalAudioTest, StopEffectsCutsTheJingleAndTheMusicReturnsNextTick) {
    LoadAll(0.5);
    audio->Music("normal");
    // The second cue is still queued when StopEffects comes and must be dropped with the jingle.
    audio->Sequence({{"", "lose"}, {"voices/female/order", ""}});
    audio->Effect("click");
    Played();
    audio->StopEffects();
    // The music channel is not touched here; the track returns only with the next Tick.
    EXPECT_THAT(Played(), ElementsAre("effect stop", "voice stop", "sequenceEffect stop"));
    EXPECT_FALSE(audio->AudioBusy());
    Frame();
    EXPECT_THAT(Played(), ElementsAre("music play normal"));
}

TEST_F(PersonalAudioTest, DisposeStopsEverythingAndUnloadsTheArchive) {
    LoadAll();
    audio->Music("welcome");
    audio->Sequence({{"voices/male/order", "click"}});
    Played();
    audio->Dispose();
    // All four channels are stopped, even the effect channel that played nothing.
    EXPECT_THAT(Played(),
                ElementsAre("music stop", "effect stop", "voice stop", "sequenceEffect stop"));
    EXPECT_EQ(archive->Unloads, 1);
    EXPECT_FALSE(audio->Ready());
    EXPECT_FALSE(audio->AudioBusy());

    // Calls after Dispose are ignored without a report, unlike requests for sounds missing from a
    // living bank.
    audio->Music("welcome");
    audio->Effect("click");
    audio->Sequence({{"voices/male/order", ""}});
    Frame();
    EXPECT_TRUE(Played().empty());
    EXPECT_TRUE(reports.empty());
}

TEST_F(PersonalAudioTest, DisposeWhileOpeningUnloadsTheLateArchiveWithoutAReport) {
    Start();
    // The archive is not there yet, so Dispose has nothing to unload. The waiting routine does it
    // once the archive arrives.
    audio->Dispose();
    store.Arrive(archive);
    Frame();
    EXPECT_TRUE(loading->Done());
    EXPECT_EQ(archive->Unloads, 1);
    EXPECT_TRUE(archive->Requested.empty());
    EXPECT_TRUE(reports.empty());
}

TEST_F(PersonalAudioTest, DisposeWhileLoadingEndsTheStepSilently) {
    Start();
    store.Arrive(archive);
    Frame();
    audio->Dispose();
    // Answers that come after Dispose must neither lead to a second batch nor unload the archive
    // again.
    archive->FinishAll();
    Frame();
    EXPECT_TRUE(loading->Done());
    EXPECT_EQ(archive->Requested.size(), 32u);
    EXPECT_EQ(archive->Unloads, 1);
    EXPECT_FALSE(audio->Ready());
    EXPECT_TRUE(reports.empty());
}

TEST_F(PersonalAudioTest, TheStepOutlivingTheBankEndsWithoutTouchingIt) {
    Start();
    store.Arrive(archive);
    Frame();
    // Destroys the bank while its routine is still waiting for the first batch.
    audio.reset();
    archive->FinishAll();
    // Frame would call Tick through the now empty pointer, so the routine is stepped directly. It
    // has to notice that the bank is gone and end by itself.
    loading->Step();
    EXPECT_TRUE(loading->Done());
    // Exactly one unload, although both the bank and its routine have come to an end.
    EXPECT_EQ(archive->Unloads, 1);
}

}  // namespace
}  // namespace SorrelDesktop
