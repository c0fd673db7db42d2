/*
 * Stands in for the audio device, asset store, archive and host so that tests control time,
 * loading and failure by hand. A store hands out an archive, the archive hands out clips, and each
 * of these results stays pending until the test fulfils its promise. Channels made by the device
 * work out whether they play from a shared FakeClock and write their calls to the device's one
 * log, which therefore shows the order across channels.
 */
#pragma once

#include <algorithm>
#include <cstdint>
#include <exception>
#include <future>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/AssetStore.h"
#include "platform/AudioDevice.h"
#include "platform/HostActivity.h"

namespace SorrelDesktop::Testing {

// What the bank did to its channels, one line per call: "<channel> <action>
// [<clip>]", channels named music, effect, voice and sequenceEffect in the
// order the bank creates them.
using AudioLog = std::vector<std::string>;

struct FakeClock {
    // In seconds. Channels hold a reference to the clock, so a new value shows in their next
    // IsPlaying call.
    double Now = 0;
};

// A clip of a given length (1000 frames per second) whose data state the
// test sets.
class FakeClip : public Platform::AudioClip {
  public:
    FakeClip(std::string clipName, double seconds)
        : name(std::move(clipName)), frames(static_cast<std::int64_t>(seconds * 1000)) {}

    const std::string& Name() const override { return name; }
    int Channels() const override { return 1; }
    int Rate() const override { return 1000; }
    std::int64_t Frames() const override { return frames; }
    Platform::ClipData Data() const override { return State; }
    // Gets no further than Loading; the test must set Loaded or Failed itself. With CanLoad false
    // an Unloaded clip stays as it is and the result is false, as it also is for a Failed one.
    bool LoadData() override {
        if (State == Platform::ClipData::Unloaded && CanLoad) {
            State = Platform::ClipData::Loading;
        }
        return State == Platform::ClipData::Loaded || State == Platform::ClipData::Loading;
    }
    void UnloadData() override { State = Platform::ClipData::Unloaded; }

    Platform::ClipData State = Platform::ClipData::Loaded;
    bool CanLoad = true;

  private:
    std::string name;
    std::int64_t frames;
};

// Plays for each clip's length on the fake clock and logs every call.
class FakeChannel : public Platform::AudioChannel {
  public:
    FakeChannel(std::string channelName, bool looping, const FakeClock& time, AudioLog& events)
        : name(std::move(channelName)), loop(looping), clock(time), log(events) {}

    // Ends the playback of the old clip without a log line. One-shots run on, since shotsUntil is
    // left alone.
    void SetClip(std::shared_ptr<Platform::AudioClip> newClip) override {
        clip = std::move(newClip);
        playing = false;
    }
    std::shared_ptr<Platform::AudioClip> Clip() const override { return clip; }
    void Play() override {
        log.push_back(name + " play " + (clip ? clip->Name() : ""));
        playing = clip != nullptr;
        // A looping channel needs no end time, as IsPlaying ignores it there. Otherwise a clip of
        // 0.5 seconds started at 2 runs until 2.5, and at exactly 2.5 it counts as over.
        until = loop || !clip ? 0 : clock.Now + clip->Duration();
    }
    void PlayOneShot(std::shared_ptr<Platform::AudioClip> shot) override {
        log.push_back(name + " once " + shot->Name());
        // Overlapping shots share the latest end: 0.5 seconds started at 0 and 0.1 started at 0.2
        // keep the channel playing until 0.5, not 0.3.
        shotsUntil = std::max(shotsUntil, clock.Now + shot->Duration());
    }
    void Stop() override {
        log.push_back(name + " stop");
        playing = false;
        // With a clock that starts at 0 and moves forward, an end time of 0 is never ahead, so no
        // shot counts as playing.
        shotsUntil = 0;
    }
    bool IsPlaying() const override {
        return (playing && (loop || clock.Now < until)) || clock.Now < shotsUntil;
    }

  private:
    std::string name;
    bool loop;
    // The clock and the log are borrowed, the log from the FakeDevice, so both must outlive the
    // channel.
    const FakeClock& clock;
    AudioLog& log;
    std::shared_ptr<Platform::AudioClip> clip;
    bool playing = false;
    double until = 0;
    double shotsUntil = 0;
};

class FakeDevice : public Platform::AudioDevice {
  public:
    explicit FakeDevice(const FakeClock& time) : clock(time) {}

    std::unique_ptr<Platform::AudioChannel> CreateChannel(Platform::Playback playback,
                                                          Platform::SoundGroup) override {
        static const char* const names[] = {"music", "effect", "voice", "sequenceEffect"};
        // The name depends on creation order alone. It wraps after four, so a second bank on the
        // same device gets the same names again.
        const std::string name = names[created++ % 4];
        return std::make_unique<FakeChannel>(name, playback == Platform::Playback::Loop, clock,
                                             Log);
    }
    std::shared_ptr<Platform::AudioClip> CreateClip(std::string name, int, int,
                                                    std::vector<float> samples) override {
        // The division undoes the factor in FakeClip: 500 samples become 0.5 seconds and then 500
        // frames, whatever rate the caller passes.
        return std::make_shared<FakeClip>(std::move(name),
                                          static_cast<double>(samples.size()) / 1000);
    }
    bool Heard() const override { return true; }

    AudioLog Log;

  private:
    const FakeClock& clock;
    int created = 0;
};

// Every load waits until the test finishes it.
class FakeArchive : public Platform::AssetArchive {
  public:
    Platform::Task<std::shared_ptr<Platform::AudioClip>> LoadClip(
        const std::string& name) override {
        Requested.push_back(name);
        // The promise stays in the map for Finish to fulfil. A name can be loaded once per
        // archive, because a second get_future on the same promise throws.
        auto& promise = promises[name];
        return Platform::Task<std::shared_ptr<Platform::AudioClip>>(promise.get_future().share());
    }
    void Unload() override { ++Unloads; }

    void Finish(const std::string& name, std::shared_ptr<Platform::AudioClip> clip) {
        // The name must have been requested before, or at throws. A promise also takes only one
        // value, so finished records what FinishAll has to skip.
        promises.at(name).set_value(std::move(clip));
        finished.insert(name);
    }
    // Finishes every open request but `except` with a clip of `seconds`.
    void FinishAll(double seconds = 0.5, const std::string& except = "") {
        for (const auto& name : Requested) {
            if (name != except && !finished.contains(name)) {
                Finish(name, std::make_shared<FakeClip>(name, seconds));
            }
        }
    }
    std::vector<std::string> Requested;
    int Unloads = 0;

  private:
    std::map<std::string, std::promise<std::shared_ptr<Platform::AudioClip>>> promises;
    std::set<std::string> finished;
};

// Opens the one archive the test hands over, when the test says so.
class FakeStore : public Platform::AssetStore {
  public:
    bool Exists(const std::string& path) const override { return Files.contains(path); }
    Platform::Task<std::shared_ptr<Platform::AssetArchive>> Open(const std::string& path) override {
        Opened.push_back(path);
        // The promise exists from the start, so Arrive or Fail may come before or after this call.
        // One store serves a single Open.
        return Platform::Task<std::shared_ptr<Platform::AssetArchive>>(
            opening.get_future().share());
    }
    void Arrive(std::shared_ptr<Platform::AssetArchive> archive) {
        opening.set_value(std::move(archive));
    }
    void Fail() { opening.set_exception(std::make_exception_ptr(std::runtime_error("damaged"))); }

    std::set<std::string> Files;
    std::vector<std::string> Opened;

  private:
    std::promise<std::shared_ptr<Platform::AssetArchive>> opening;
};

// Answers "getAudioBundlePath", or fails like an unreachable host.
class FakeHost : public Platform::HostActivity {
  public:
    void Call(const std::string&, const std::vector<Platform::HostArgument>&) override {}
    std::string Query(const std::string& method) override {
        // Recorded before the throw, so a failed query is counted too.
        Queries.push_back(method);
        if (Unreachable) {
            throw Platform::HostError("no host");
        }
        return BundlePath;
    }
    bool LaunchExtra(const std::string&, bool fallback) override { return fallback; }

    std::string BundlePath;
    bool Unreachable = false;
    std::vector<std::string> Queries;
};

}  // namespace SorrelDesktop::Testing
