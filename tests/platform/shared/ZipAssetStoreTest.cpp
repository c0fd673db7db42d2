/*
 * Runs ZipAssetStore against a real zip on disk, with headless audio and a worker queue. The
 * fixture writes the archive, and its helpers start an open or a load, wait for the queue to go
 * idle and then take the result, so each test reads as if the calls were synchronous. A null
 * result stands for an archive or clip that could not be had.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/headless/HeadlessAudio.h"
#include "platform/headless/HeadlessAudioClip.h"
#include "platform/shared/FrameClock.h"
#include "platform/shared/SoundFiles.h"
#include "platform/shared/WorkerQueue.h"
#include "platform/shared/ZipAssetStore.h"
#include "support/HeadlessFixture.h"

namespace SorrelDesktop::Platform::Shared {
namespace {

using namespace Testing;
using Headless::HeadlessAudio;
using Headless::HeadlessAudioClip;

// Members are built in declaration order and destroyed in reverse: the store refers to audio and
// tasks, and audio to the clock, so each must be declared after what it uses.
class ZipAssetStoreTest : public ::testing::Test {
  protected:
    ZipAssetStoreTest() {
        const Bytes tone =
            Riff({Fmt(1, 1, 8000, 16), Chunk("data", Pcm16({-16384, 0, 16384, 8192}))});
        // broken.wav is an intact zip entry whose content is no WAV, so only decoding can fail on
        // it.
        path = WriteFile(directory.Path() / "audio.zip", Zip({{"beep.wav", SilentWave(8000, 800)},
                                                              {"voices/male/103.wav", tone},
                                                              {"broken.wav", Bytes(64, 'x')}}))
                   .string();
    }

    std::shared_ptr<AssetArchive> OpenArchive(const std::string& file) {
        const auto opening = store.Open(file);
        // Opening runs through the queue, so the result is read only after the queue has drained.
        tasks.WaitIdle();
        return opening.Get();
    }
    std::shared_ptr<AudioClip> Load(AssetArchive& archive, const std::string& name) {
        const auto load = archive.LoadClip(name);
        tasks.WaitIdle();
        EXPECT_TRUE(load.Done());
        return load.Get();
    }

    TemporaryDirectory directory;
    std::string path;
    FrameClock clock{ClockMode::Manual};
    HeadlessAudio audio{clock};
    WorkerQueue tasks;
    ZipAssetStore store{audio, tasks};
};

TEST_F(ZipAssetStoreTest, ClipsLoadUnderTheirNamesWithTheirSamples) {
    const auto archive = OpenArchive(path);
    ASSERT_TRUE(archive);
    const auto beep = Load(*archive, "beep");
    ASSERT_TRUE(beep);
    EXPECT_EQ(beep->Name(), "beep");
    EXPECT_EQ(beep->Rate(), 8000);
    EXPECT_DOUBLE_EQ(beep->Duration(), 0.1);

    const auto voice = Load(*archive, "voices/male/103");
    ASSERT_TRUE(voice);
    const auto* samples = dynamic_cast<const HeadlessAudioClip*>(voice.get());
    ASSERT_NE(samples, nullptr);
    EXPECT_EQ(samples->Samples(), (std::vector<float>{-0.5f, 0.0f, 0.5f, 0.25f}));
}

TEST_F(ZipAssetStoreTest, MissingAndUndecodableClipsLoadAsNone) {
    const auto archive = OpenArchive(path);
    ASSERT_TRUE(archive);
    EXPECT_FALSE(Load(*archive, "broken"));
    EXPECT_FALSE(Load(*archive, "absent"));
    EXPECT_FALSE(Load(*archive, "beep.wav"));
}

// The test still holds the clip, so the object outlives the unload and can report that its data is
// gone. The second Unload checks that repeating it does no harm.
TEST_F(ZipAssetStoreTest, UnloadReleasesLoadedClipsAndLaterLoadsFindNothing) {
    const auto archive = OpenArchive(path);
    ASSERT_TRUE(archive);
    const auto beep = Load(*archive, "beep");
    ASSERT_TRUE(beep);
    archive->Unload();
    archive->Unload();
    EXPECT_EQ(beep->Data(), ClipData::Unloaded);
    EXPECT_FALSE(Load(*archive, "beep"));
}

TEST_F(ZipAssetStoreTest, OnlyArchiveFilesOpen) {
    EXPECT_TRUE(store.Exists(path));
    EXPECT_FALSE(store.Exists(directory.Path().string()));
    EXPECT_FALSE(store.Exists((directory.Path() / "missing.zip").string()));

    // At 300 bytes the text is longer than a zip's 22-byte end record, so it must be refused for
    // its content rather than its length.
    const auto text = WriteFile(directory.Path() / "notes.txt", Bytes(300, 'x')).string();
    EXPECT_FALSE(OpenArchive(text));
    EXPECT_FALSE(OpenArchive((directory.Path() / "missing.zip").string()));
}

}  // namespace
}  // namespace SorrelDesktop::Platform::Shared
