#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "ChessMoves.h"
#include "WaveBytes.h"
#include "platform/Scene.h"
#include "platform/Services.h"
#include "platform/headless/HeadlessAudio.h"
#include "platform/headless/HeadlessPlatform.h"
#include "support/HeadlessFixture.h"
#include "tablekit/TableFont.h"
#include "xiangqi/table/XiangqiTable.h"

namespace SorrelDesktop::Testing {

// One start of a clip on a channel, at virtual time `at`.
struct Played {
    std::string cue;
    double at;
};

// A headless channel that also notes every start and stop.
class RecordingChannel : public Platform::AudioChannel {
  public:
    // Owns the wrapped channel but only refers to the clock, the list and the counter. Those
    // belong to the platform and the RecordingAudio, which must therefore outlive the channel.
    RecordingChannel(std::unique_ptr<Platform::AudioChannel> channel, const Platform::Clock& time,
                     std::vector<Played>& plays, int& stops)
        : inner(std::move(channel)), clock(time), played(plays), stopped(stops) {}

    void SetClip(std::shared_ptr<Platform::AudioClip> clip) override {
        inner->SetClip(std::move(clip));
    }
    std::shared_ptr<Platform::AudioClip> Clip() const override { return inner->Clip(); }
    void Play() override {
        // Play names no clip, so the cue is that of the clip set on the inner channel. Without one
        // nothing is noted, though the call is still passed on.
        if (inner->Clip()) {
            played.push_back({inner->Clip()->Name(), clock.RealtimeSinceStartup()});
        }
        inner->Play();
    }
    void PlayOneShot(std::shared_ptr<Platform::AudioClip> clip) override {
        // The name has to be read before the next step moves the pointer away; in the other order
        // `clip` would be empty here.
        played.push_back({clip->Name(), clock.RealtimeSinceStartup()});
        inner->PlayOneShot(std::move(clip));
    }
    void Stop() override {
        // Counts calls, not interrupted sounds: a stop on a silent channel adds one too.
        ++stopped;
        inner->Stop();
    }
    bool IsPlaying() const override { return inner->IsPlaying(); }

  private:
    std::unique_ptr<Platform::AudioChannel> inner;
    const Platform::Clock& clock;
    std::vector<Played>& played;
    int& stopped;
};

// The table's first channel plays the cues, its second the position tones.
class RecordingAudio : public Platform::AudioDevice {
  public:
    explicit RecordingAudio(const Platform::Clock& time) : clock(time), inner(time) {}

    std::unique_ptr<Platform::AudioChannel> CreateChannel(Platform::Playback playback,
                                                          Platform::SoundGroup group) override {
        // Only the order of creation tells the channels apart. The first writes to Plays and
        // Stops; the second and any later one write to Tones and ToneStops.
        const bool cues = made++ == 0;
        return std::make_unique<RecordingChannel>(inner.CreateChannel(playback, group), clock,
                                                  cues ? Plays : Tones, cues ? Stops : ToneStops);
    }
    std::shared_ptr<Platform::AudioClip> CreateClip(std::string name, int channels, int rate,
                                                    std::vector<float> samples) override {
        return inner.CreateClip(std::move(name), channels, rate, std::move(samples));
    }
    bool Heard() const override { return true; }

    // The channels hold references to these four members, so this object must stay in place for as
    // long as a channel lives.
    std::vector<Played> Plays;
    int Stops = 0;
    std::vector<Played> Tones;
    int ToneStops = 0;

  private:
    int made = 0;
    const Platform::Clock& clock;
    Platform::Headless::HeadlessAudio inner;
};

// The printing host, or one whose sound directory query fails.
class ChessHost : public Platform::HostActivity {
  public:
    ChessHost(Platform::HostActivity& printing, bool failQuery)
        : inner(printing), fail(failQuery) {}
    void Call(const std::string& method,
              const std::vector<Platform::HostArgument>& arguments) override {
        inner.Call(method, arguments);
    }
    std::string Query(const std::string& method) override {
        // The method name is not looked at: with `fail` set any query throws, while calls and
        // launch extras still reach the printing host.
        if (fail) {
            throw Platform::HostError("the host is gone");
        }
        return inner.Query(method);
    }
    bool LaunchExtra(const std::string& name, bool fallback) override {
        return inner.LaunchExtra(name, fallback);
    }
    std::string LaunchText(const std::string& name) override { return inner.LaunchText(name); }

  private:
    Platform::HostActivity& inner;
    bool fail;
};

// Every cue lasts this long in the fixture's sound directory.
constexpr double kCueSeconds = 0.1;

// What a test may change before Start. The cue names are those of XiangqiTable::Sounds, without
// the "Xiangqi_" prefix and the ".wav" ending. A cue in both sets counts as missing, since that is
// tested first.
struct ChessSetup {
    bool touch = false;
    bool failQuery = false;
    // Cues left out of the sound directory, and cues written damaged.
    std::set<std::string> missing;
    std::set<std::string> damaged;
    // When unset, the table uses DataDirectory(). Records() reads DataDirectory() in either case,
    // so it does not see files written to a directory given here.
    std::optional<std::filesystem::path> dataDirectory;
};

// The chess table on the headless platform with its sounds recorded, run by
// the manual clock.
class ChessTableFixture : public ::testing::Test {
  protected:
    void Start(const ChessSetup& setup = {}) {
        const auto sounds = directory.Path() / "sounds";
        std::filesystem::create_directories(sounds);
        for (const std::string& cue : XiangqiTable::Sounds) {
            if (setup.missing.count(cue) != 0) {
                continue;
            }
            // A damaged file is 43 bytes of 'x', with no RIFF header to read. A good one holds
            // 8000 × 0.1 = 800 silent frames, or 1600 bytes of samples.
            const std::string bytes =
                setup.damaged.count(cue) != 0
                    ? std::string(43, 'x')
                    : Silence(8000, static_cast<std::uint32_t>(8000 * kCueSeconds));
            WriteFile(sounds / ("Xiangqi_" + cue + ".wav"), bytes);
        }
        Platform::Headless::HeadlessOptions options;
        options.touch = setup.touch;
        options.dataDirectory = setup.dataDirectory ? *setup.dataDirectory : DataDirectory();
        options.settingsFile = directory.Path() / "settings.conf";
        options.host.queries = {{"getXiangqiAudioDirectory", sounds.string()}};
        options.host.flags = {{XiangqiTable::LaunchExtra, true}};
        options.fontResources = {kTableFont};
        // Built from the inside out, as the later objects take references to the earlier ones: the
        // audio needs the platform's clock, the host wrapper the platform's host, and the services
        // both wrappers.
        platform = std::make_unique<Platform::Headless::HeadlessPlatform>(options, out, log);
        audio = std::make_unique<RecordingAudio>(platform->Clock);
        host = std::make_unique<ChessHost>(platform->Host, setup.failQuery);
        // The recording audio and the wrapped host go in here in place of the platform's own,
        // which is how the table's sounds and queries come to pass through them.
        engine = std::make_unique<Platform::Services>(Platform::Services{
            platform->Clock, platform->Screen, platform->Application, platform->Settings,
            platform->Fonts, *audio, platform->Assets, options.dataDirectory, platform->Tasks,
            *host, platform->Keyboard, platform->Log, std::nullopt});
        scene = std::make_unique<Platform::Scene>(*engine);
        loop =
            std::make_unique<Platform::Shared::FrameLoop>(*scene, platform->Clock, platform->Tasks);
        loop->Start([this] { XiangqiTable::Boot(*scene); });
    }

    // The scene goes first: its destruction steps still call the host.
    void TearDown() override { Stop(); }
    // The loop goes before the scene it refers to. A second call does nothing, so a test may stop
    // early and still leave TearDown to run; Table, Send and Advance must not be used afterwards.
    void Stop() {
        loop.reset();
        scene.reset();
    }

    std::filesystem::path DataDirectory() const { return directory.Path() / "data"; }

    XiangqiTable& Table() const { return *scene->Find<XiangqiTable>(); }
    XiangqiController& Controller() const { return *Table().Controller(); }

    void Send(const std::string& command) { scene->SendCommand(XiangqiTable::ObjectName, command); }
    void SendAll(const std::vector<std::string>& commands) {
        for (const std::string& command : commands) {
            Send(command);
        }
    }
    void Advance(double seconds) { loop->Advance(seconds); }

    // Resumes, lets the sounds load, and sets up a game at level 0.
    void StartGame(bool humanRed) {
        // The first "confirm" takes the highlighted level and the last one who moves first. "down"
        // goes from the player to the computer as first mover, which leaves the player with Black.
        Send("resume");
        Advance(1);
        SendAll(humanRed ? std::vector<std::string>{"confirm", "confirm"}
                         : std::vector<std::string>{"confirm", "down", "confirm"});
    }

    // Output lines written since the last call.
    std::vector<std::string> TakeLines() {
        // The stream keeps its whole text, and `read` is how much of it was handed out before.
        // Text after the last line break is returned as a line too.
        const std::string all = out.str();
        std::vector<std::string> lines;
        std::istringstream fresh(all.substr(read));
        read = all.size();
        for (std::string line; std::getline(fresh, line);) {
            lines.push_back(line);
        }
        return lines;
    }

    // Answers the last engine request of `lines` with `payload`.
    void Answer(const std::vector<std::string>& lines, const std::string& payload) {
        std::string ticket;
        for (const std::string& line : lines) {
            if (line.starts_with("requestXiangqiEngine\t")) {
                // The prefix with its tab is 21 characters long, and the ticket runs up to the
                // first colon: "requestXiangqiEngine\t12:abc" gives "12". Later requests overwrite
                // earlier ones, so the last one wins.
                const std::string request = line.substr(21);
                ticket = request.substr(0, request.find(':'));
            }
        }
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_FALSE(ticket.empty()) << "no engine request";
        Send("answer:" + ticket + ":" + payload);
    }

    std::vector<std::string> PlayedCues() const {
        std::vector<std::string> cues;
        // Cues come in the order they started, repeats included. Position tones are not among
        // them.
        for (const Played& play : audio->Plays) {
            cues.push_back(play.cue);
        }
        return cues;
    }

    // The record files of the data directory with their content.
    std::vector<std::pair<std::string, std::string>> Records() const {
        std::vector<std::pair<std::string, std::string>> records;
        for (const std::string& name : Files::List(DataDirectory(), "xiangqi-game-*.txt")) {
            records.emplace_back(name, Files::Read(DataDirectory() / name));
        }
        return records;
    }

    // The order of these members matters. They are destroyed from last to first, so the loop,
    // scene and services go before the host, audio and platform they use, and the streams and the
    // directory go last.
    TemporaryDirectory directory;
    std::ostringstream out;
    std::ostringstream log;
    std::unique_ptr<Platform::Headless::HeadlessPlatform> platform;
    std::unique_ptr<RecordingAudio> audio;
    std::unique_ptr<ChessHost> host;
    std::unique_ptr<Platform::Services> engine;
    std::unique_ptr<Platform::Scene> scene;
    std::unique_ptr<Platform::Shared::FrameLoop> loop;

  private:
    std::size_t read = 0;
};

}  // namespace SorrelDesktop::Testing
