/*
 * Tests audio that makes no sound but keeps time: whether a channel is playing follows from the
 * clock, the clip's length and the calls made on it. The fixture sets a manual clock to chosen
 * moments, so no test has to wait. Clips are zero-filled samples, since only their number matters.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

#include "platform/headless/HeadlessAudio.h"
#include "platform/shared/FrameClock.h"

namespace SorrelDesktop::Platform::Headless {
namespace {

using Shared::ClockMode;
using Shared::FrameClock;

class HeadlessAudioTest : public ::testing::Test {
  protected:
    // A mono clip of `seconds` at 1000 frames a second.
    std::shared_ptr<AudioClip> Clip(double seconds) {
        // With one channel a sample is a frame, so 0.5 seconds gives 500 samples.
        return audio.CreateClip("tone", 1, 1000,
                                std::vector<float>(static_cast<std::size_t>(seconds * 1000)));
    }
    // Sets an absolute time; it doesn't advance by the given amount.
    void At(double seconds) { clock.SetVirtualTime(seconds); }

    // Declared before the audio, which is constructed from it, because members are initialised in
    // declaration order.
    FrameClock clock{ClockMode::Manual};
    HeadlessAudio audio{clock};
};

TEST_F(HeadlessAudioTest, AClipPlaysForItsRealDurationOnTheClock) {
    const auto channel = audio.CreateChannel(Playback::Once, SoundGroup::Effects);
    channel->SetClip(Clip(0.5));
    // Starting away from zero shows that the end counts from Play: 1.0 + 0.5 = 1.5, and at exactly
    // 1.5 the clip is over.
    At(1.0);
    channel->Play();
    At(1.49);
    EXPECT_TRUE(channel->IsPlaying());
    At(1.5);
    EXPECT_FALSE(channel->IsPlaying());

    channel->Play();
    EXPECT_TRUE(channel->IsPlaying());
    channel->Stop();
    EXPECT_FALSE(channel->IsPlaying());
}

TEST_F(HeadlessAudioTest, ALoopingChannelPlaysUntilStopped) {
    const auto channel = audio.CreateChannel(Playback::Loop, SoundGroup::Music);
    channel->SetClip(Clip(0.5));
    channel->Play();
    At(100);
    EXPECT_TRUE(channel->IsPlaying());
    // Assigning a clip stops the channel, even when the new one is just as long.
    channel->SetClip(Clip(0.5));
    EXPECT_FALSE(channel->IsPlaying());
}

TEST_F(HeadlessAudioTest, OneShotsOverlapUntilTheLastEnds) {
    const auto channel = audio.CreateChannel(Playback::Once, SoundGroup::Effects);
    // The two shots cover 0 to 0.5 and 0.3 to 0.8, so at 0.7 only the second still holds the
    // channel.
    channel->PlayOneShot(Clip(0.5));
    At(0.3);
    channel->PlayOneShot(Clip(0.5));
    At(0.7);
    EXPECT_TRUE(channel->IsPlaying());
    At(0.8);
    EXPECT_FALSE(channel->IsPlaying());

    channel->PlayOneShot(Clip(0.5));
    // Stop ends one-shots as well as the channel's own clip.
    channel->Stop();
    EXPECT_FALSE(channel->IsPlaying());
}

TEST_F(HeadlessAudioTest, NothingSoundsWithoutAClipOrItsData) {
    const auto channel = audio.CreateChannel(Playback::Once, SoundGroup::Effects);
    channel->Play();
    EXPECT_FALSE(channel->IsPlaying());

    const auto clip = Clip(0.5);
    channel->SetClip(clip);
    channel->Play();
    // Unloading the data in mid-play silences the channel although the clip is still assigned.
    clip->UnloadData();
    EXPECT_EQ(clip->Data(), ClipData::Unloaded);
    EXPECT_FALSE(channel->IsPlaying());
}

TEST_F(HeadlessAudioTest, ClipsKnowTheirFramesAndRejectImpossibleShapes) {
    // 16000 samples over 2 channels are 8000 frames, one second at 8000 a second.
    const auto stereo = audio.CreateClip("stereo", 2, 8000, std::vector<float>(16000));
    EXPECT_EQ(stereo->Frames(), 8000);
    EXPECT_DOUBLE_EQ(stereo->Duration(), 1.0);
    EXPECT_EQ(stereo->Data(), ClipData::Loaded);
    EXPECT_TRUE(stereo->LoadData());

    EXPECT_THROW(audio.CreateClip("none", 0, 8000, {}), std::invalid_argument);
    EXPECT_THROW(audio.CreateClip("still", 1, 0, {}), std::invalid_argument);
    // Three samples can't be divided into whole frames of two channels.
    EXPECT_THROW(audio.CreateClip("half", 2, 8000, std::vector<float>(3)), std::invalid_argument);
}

}  // namespace
}  // namespace SorrelDesktop::Platform::Headless
