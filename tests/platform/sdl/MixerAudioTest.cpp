#include "platform/sdl/MixerAudio.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

namespace SorrelDesktop::Platform::Sdl {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// SDL's dummy driver plays out sound at the real rate without a sound card.
class MixerAudioTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        try {
            audio = std::make_unique<MixerAudio>();
        } catch (const AudioUnavailable& error) {
            GTEST_SKIP() << error.what();
        }
    }
    void TearDown() override {
        audio.reset();
        ::unsetenv("SDL_AUDIODRIVER");
    }

    std::shared_ptr<AudioClip> Tone(double seconds, int channels = 1, int rate = 22050) {
        const auto frames = static_cast<std::size_t>(seconds * rate);
        return audio->CreateClip(
            "tone", channels, rate,
            std::vector<float>(frames * static_cast<std::size_t>(channels), 0.25f));
    }

    // How long the channel goes on playing, up to `limit`.
    static double PlayingFor(const AudioChannel& channel, std::chrono::milliseconds limit) {
        const auto start = Clock::now();
        while (channel.IsPlaying() && Clock::now() - start < limit) {
            std::this_thread::sleep_for(2ms);
        }
        return std::chrono::duration<double>(Clock::now() - start).count();
    }

    std::unique_ptr<MixerAudio> audio;
};

TEST_F(MixerAudioTest, AClipKeepsItsOwnLengthAndRateAndPlaysForAboutThatLong) {
    const auto clip = Tone(0.3, 1, 22050);
    EXPECT_EQ(clip->Channels(), 1);
    EXPECT_EQ(clip->Rate(), 22050);
    EXPECT_EQ(clip->Frames(), 6615);
    EXPECT_DOUBLE_EQ(clip->Duration(), 0.3);
    EXPECT_EQ(clip->Data(), ClipData::Loaded);

    const auto channel = audio->CreateChannel(Playback::Once);
    EXPECT_FALSE(channel->IsPlaying());
    channel->SetClip(clip);
    channel->Play();
    EXPECT_TRUE(channel->IsPlaying());
    const double played = PlayingFor(*channel, 3s);
    EXPECT_GT(played, 0.15);
    EXPECT_LT(played, 2.5);
}

TEST_F(MixerAudioTest, StopSilencesTheClipAndEveryOneShotAtOnce) {
    const auto channel = audio->CreateChannel(Playback::Once);
    channel->SetClip(Tone(5));
    channel->Play();
    // More one-shots than the mixer starts with channels for.
    for (int i = 0; i < 20; ++i) {
        channel->PlayOneShot(Tone(5, 2, 44100));
    }
    EXPECT_TRUE(channel->IsPlaying());
    channel->Stop();
    EXPECT_FALSE(channel->IsPlaying());

    // One-shots alone keep the channel playing until the last has ended.
    channel->PlayOneShot(Tone(0.1));
    channel->PlayOneShot(Tone(0.4));
    EXPECT_GT(PlayingFor(*channel, 3s), 0.25);
}

TEST_F(MixerAudioTest, ALoopingChannelPlaysOnPastItsClip) {
    const auto music = audio->CreateChannel(Playback::Loop);
    music->SetClip(Tone(0.1));
    music->Play();
    std::this_thread::sleep_for(400ms);
    EXPECT_TRUE(music->IsPlaying());
    // A new clip replaces the old one, which stops.
    music->SetClip(Tone(0.1));
    EXPECT_FALSE(music->IsPlaying());
}

TEST_F(MixerAudioTest, ChannelsDoNotTakeEachOthersSounds) {
    const auto first = audio->CreateChannel(Playback::Once);
    const auto second = audio->CreateChannel(Playback::Once);
    first->PlayOneShot(Tone(0.05));
    EXPECT_LT(PlayingFor(*first, 3s), 2.5);
    // The mixer channel the first sound used is free again and goes to the second.
    second->PlayOneShot(Tone(5));
    EXPECT_FALSE(first->IsPlaying());
    EXPECT_TRUE(second->IsPlaying());
}

TEST_F(MixerAudioTest, UnloadingAClipStopsItAndLeavesNothingToPlay) {
    const auto clip = Tone(5);
    const auto channel = audio->CreateChannel(Playback::Once);
    channel->SetClip(clip);
    channel->Play();
    clip->UnloadData();
    EXPECT_EQ(clip->Data(), ClipData::Unloaded);
    EXPECT_FALSE(channel->IsPlaying());
    channel->Play();
    EXPECT_FALSE(channel->IsPlaying());
}

TEST_F(MixerAudioTest, ClipsOfNoChannelsNoRateOrPartFramesAreRefused) {
    EXPECT_THROW(audio->CreateClip("x", 0, 22050, {}), std::invalid_argument);
    EXPECT_THROW(audio->CreateClip("x", 1, 0, {0.0f}), std::invalid_argument);
    EXPECT_THROW(audio->CreateClip("x", 2, 22050, {0.0f, 0.0f, 0.0f}), std::invalid_argument);
    EXPECT_EQ(audio->CreateClip("x", 2, 22050, {})->Frames(), 0);
}

}  // namespace
}  // namespace SorrelDesktop::Platform::Sdl
