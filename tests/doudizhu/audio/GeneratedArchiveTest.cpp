/*
 * Runs the real PersonalAudio bank and zip store over the generated archive, with a headless
 * device on a manual clock. Work goes through a WorkerQueue, and the tests wait for it to fall
 * idle before they read results or step a frame. This makes the number of frames and the playing
 * times exact.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "doudizhu/audio/FakeAudioPlatform.h"
#include "doudizhu/audio/PersonalAudio.h"
#include "platform/headless/HeadlessAudio.h"
#include "platform/shared/FrameClock.h"
#include "platform/shared/WorkerQueue.h"
#include "platform/shared/ZipAssetStore.h"

namespace SorrelDesktop {
namespace {

using namespace Platform::Headless;
using namespace Platform::Shared;

// The archive the build generates, read by the headless backend.
class GeneratedArchiveTest : public ::testing::Test {
  protected:
    std::shared_ptr<Platform::AssetArchive> OpenArchive() {
        auto opening = store.Open(SORREL_AUDIO_BUNDLE_PATH);
        // Lets the queued opening finish first, so that Get finds its result.
        tasks.WaitIdle();
        return opening.Get();
    }

    // Members are built from top to bottom: the device needs the clock, and the store needs the
    // device and the queue.
    FrameClock clock{ClockMode::Manual};
    HeadlessAudio device{clock};
    WorkerQueue tasks;
    ZipAssetStore store{device, tasks};
};

TEST_F(GeneratedArchiveTest, HoldsEveryIdWithAPositiveDuration) {
    const auto archive = OpenArchive();
    ASSERT_TRUE(archive);
    std::vector<Platform::Task<std::shared_ptr<Platform::AudioClip>>> loads;
    for (const auto& id : PersonalAudio::AllIds()) {
        // All loads are queued before the one wait; loads[i] then belongs to the id at position i.
        loads.push_back(archive->LoadClip(id));
    }
    tasks.WaitIdle();
    for (std::size_t i = 0; i < loads.size(); ++i) {
        const std::string& id = PersonalAudio::AllIds()[i];
        const auto clip = loads[i].Get();
        ASSERT_TRUE(clip) << id;
        EXPECT_EQ(clip->Name(), id);
        EXPECT_GT(clip->Duration(), 0.0) << id;
    }
}

TEST_F(GeneratedArchiveTest, TheBankLoadsItFrameByFrameAndAVoiceLastsItsLength) {
    Testing::FakeHost host;
    host.BundlePath = SORREL_AUDIO_BUNDLE_PATH;
    std::vector<std::string> reports;
    PersonalAudio bank(device, store, host,
                       [&](const std::string& message) { reports.push_back(message); });
    Platform::Routine loading = bank.Prepare();
    // As the frame loop runs a manual clock: the queue is idle before each frame.
    int frames = 0;
    // The limit turns a bank that never gets ready into a failed test instead of an endless loop.
    while (!bank.Ready() && frames < 20) {
        tasks.WaitIdle();
        loading.Step();
        bank.Tick();
        ++frames;
    }
    EXPECT_THAT(reports, ::testing::IsEmpty());
    ASSERT_TRUE(bank.Ready());
    // One frame for the opening, one for each of the six batches.
    EXPECT_EQ(frames, 7);

    // A second opening of the same archive, just to learn the clip's length.
    const auto clip = OpenArchive()->LoadClip("voices/female/baojing1");
    tasks.WaitIdle();
    const double length = clip.Get()->Duration();
    bank.Sequence({{"voices/female/baojing1", "play"}});
    // Loading did not move the virtual time, so the cue began at its starting point and the length
    // counts from there.
    clock.SetVirtualTime(length - 0.01);
    bank.Tick();
    EXPECT_TRUE(bank.AudioBusy());
    // The play effect started together with the voice, so it must be over by now as well.
    clock.SetVirtualTime(length + 0.01);
    bank.Tick();
    EXPECT_FALSE(bank.AudioBusy());
}

}  // namespace
}  // namespace SorrelDesktop
