/*
 * Plays generated clips through a MixerAudio on SDL's dummy driver and checks what shows from
 * outside: whether a channel reports playing, for how long, and at what mixer volume. SetUp opens
 * a fresh device for each test; the test builds constant-level clips with Tone, gives them to
 * channels and polls. Since sound runs in real time here, the timing bounds are wide, and
 * five-second clips stand for sounds that must not end on their own while a test looks.
 */
#include "platform/sdl/MixerAudio.h"

#include <SDL_mixer.h>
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
        // SDL reads the driver name when audio is initialised, so the variable is set before the
        // MixerAudio is made.
        try {
            audio = std::make_unique<MixerAudio>();
        } catch (const AudioUnavailable& error) {
            // TearDown runs after a skip too; audio is then null and its reset does nothing.
            GTEST_SKIP() << error.what();
        }
    }
    void TearDown() override {
        // The test body's own clip and channel handles were locals and are already gone, so the
        // mixer goes last.
        audio.reset();
        ::unsetenv("SDL_AUDIODRIVER");
    }

    std::shared_ptr<AudioClip> Tone(double seconds, int channels = 1, int rate = 22050) {
        // Samples are interleaved, one per channel in each frame: 5 s of stereo at 44100 is 220500
        // frames and 441000 samples.
        const auto frames = static_cast<std::size_t>(seconds * rate);
        return audio->CreateClip(
            "tone", channels, rate,
            std::vector<float>(frames * static_cast<std::size_t>(channels), 0.25f));
    }

    // How long the channel goes on playing, up to `limit`.
    static double PlayingFor(const AudioChannel& channel, std::chrono::milliseconds limit) {
        // A result near `limit` means the sound was still playing when the wait was given up.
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
    // 0.3 s × 22050 frames per second = 6615 frames.
    EXPECT_EQ(clip->Frames(), 6615);
    EXPECT_DOUBLE_EQ(clip->Duration(), 0.3);
    EXPECT_EQ(clip->Data(), ClipData::Loaded);

    const auto channel = audio->CreateChannel(Playback::Once, SoundGroup::Effects);
    EXPECT_FALSE(channel->IsPlaying());
    channel->SetClip(clip);
    channel->Play();
    EXPECT_TRUE(channel->IsPlaying());
    const double played = PlayingFor(*channel, 3s);
    EXPECT_GT(played, 0.15);
    // 2.5 lies under the 3 s polling limit, so a sound that never ends fails here.
    EXPECT_LT(played, 2.5);
}

TEST_F(MixerAudioTest, StopSilencesTheClipAndEveryOneShotAtOnce) {
    const auto channel = audio->CreateChannel(Playback::Once, SoundGroup::Effects);
    channel->SetClip(Tone(5));
    channel->Play();
    // More one-shots than the mixer starts with channels for.
    for (int i = 0; i < 20; ++i) {
        // The clip is a temporary: the test keeps no handle to it while it sounds.
        channel->PlayOneShot(Tone(5, 2, 44100));
    }
    EXPECT_TRUE(channel->IsPlaying());
    channel->Stop();
    EXPECT_FALSE(channel->IsPlaying());

    // One-shots alone keep the channel playing until the last has ended.
    channel->PlayOneShot(Tone(0.1));
    channel->PlayOneShot(Tone(0.4));
    // 0.25 s lies between the two lengths, so the end of the shorter sound must not count as the
    // end of the channel.
    EXPECT_GT(PlayingFor(*channel, 3s), 0.25);
}

TEST_F(MixerAudioTest, ALoopingChannelPlaysOnPastItsClip) {
    const auto music = audio->CreateChannel(Playback::Loop, SoundGroup::Music);
    music->SetClip(Tone(0.1));
    music->Play();
    // Four times the clip's length, long enough for a clip played once to have ended.
    std::this_thread::sleep_for(400ms);
    EXPECT_TRUE(music->IsPlaying());
    // A new clip replaces the old one, which stops.
    music->SetClip(Tone(0.1));
    // Setting a clip does not start it; that takes another Play.
    EXPECT_FALSE(music->IsPlaying());
}

TEST_F(MixerAudioTest, ChannelsDoNotTakeEachOthersSounds) {
    const auto first = audio->CreateChannel(Playback::Once, SoundGroup::Effects);
    const auto second = audio->CreateChannel(Playback::Once, SoundGroup::Effects);
    first->PlayOneShot(Tone(0.05));
    EXPECT_LT(PlayingFor(*first, 3s), 2.5);
    // The mixer channel the first sound used is free again and goes to the second.
    second->PlayOneShot(Tone(5));
    // A channel that still claimed its old mixer channel by number would report the second sound
    // as its own.
    EXPECT_FALSE(first->IsPlaying());
    EXPECT_TRUE(second->IsPlaying());
}

// The mixer's volume (0 to 128) of each mixer channel now sounding, in channel order.
std::vector<int> SoundingVolumes() {
    std::vector<int> volumes;
    // An argument of -1 makes both Mix_AllocateChannels and Mix_Volume report the present value
    // without changing it.
    for (int channel = 0; channel < Mix_AllocateChannels(-1); ++channel) {
        if (Mix_Playing(channel) != 0) {
            volumes.push_back(Mix_Volume(channel, -1));
        }
    }
    return volumes;
}

TEST_F(MixerAudioTest, EachGroupsVolumeReachesOnlyItsOwnSounds) {
    const auto voices = audio->CreateChannel(Playback::Once, SoundGroup::Voices);
    const auto effects = audio->CreateChannel(Playback::Once, SoundGroup::Effects);
    const auto music = audio->CreateChannel(Playback::Loop, SoundGroup::Music);
    audio->SetVolume(SoundGroup::Voices, 50);
    voices->PlayOneShot(Tone(5));
    effects->PlayOneShot(Tone(5));
    music->SetClip(Tone(5));
    music->Play();
    // Volumes are percentages: 50 gives 64 of 128, and the untouched groups stay at full.
    EXPECT_EQ(SoundingVolumes(), (std::vector<int>{64, 128, 128}));

    // Sounds already playing follow; 0 silences the music without stopping it.
    audio->SetVolume(SoundGroup::Effects, 30);
    audio->SetVolume(SoundGroup::Music, 0);
    // 30 percent of 128 is 38.4, cut to 38. The silent music still has its entry, because its
    // mixer channel goes on playing.
    EXPECT_EQ(SoundingVolumes(), (std::vector<int>{64, 38, 0}));
    EXPECT_TRUE(music->IsPlaying());
    EXPECT_EQ(audio->Volume(SoundGroup::Music), 0);
}

TEST_F(MixerAudioTest, UnloadingAClipStopsItAndLeavesNothingToPlay) {
    const auto clip = Tone(5);
    const auto channel = audio->CreateChannel(Playback::Once, SoundGroup::Effects);
    channel->SetClip(clip);
    channel->Play();
    clip->UnloadData();
    EXPECT_EQ(clip->Data(), ClipData::Unloaded);
    EXPECT_FALSE(channel->IsPlaying());
    // The channel still has its clip, but without samples Play starts nothing.
    channel->Play();
    EXPECT_FALSE(channel->IsPlaying());
}

TEST_F(MixerAudioTest, ClipsOfNoChannelsNoRateOrPartFramesAreRefused) {
    EXPECT_THROW(audio->CreateClip("x", 0, 22050, {}), std::invalid_argument);
    EXPECT_THROW(audio->CreateClip("x", 1, 0, {0.0f}), std::invalid_argument);
    // Three samples do not divide into frames of two; no samples at all do, so the empty clip
    // below is accepted.
    EXPECT_THROW(audio->CreateClip("x", 2, 22050, {0.0f, 0.0f, 0.0f}), std::invalid_argument);
    EXPECT_EQ(audio->CreateClip("x", 2, 22050, {})->Frames(), 0);
}

}  // namespace
}  // namespace SorrelDesktop::Platform::Sdl
