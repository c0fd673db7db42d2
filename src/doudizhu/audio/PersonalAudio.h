#pragma once

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "doudizhu/audio/AudioCue.h"
#include "doudizhu/audio/AudioTimeline.h"
#include "doudizhu/audio/ResultMusicGate.h"
#include "platform/AssetStore.h"
#include "platform/AudioChannel.h"
#include "platform/AudioDevice.h"
#include "platform/HostActivity.h"
#include "platform/Routine.h"

namespace SorrelDesktop {

// The card table's sound player: music, effects and the two voices, all
// loaded from the host's audio archive and played on four channels.
class PersonalAudio {
  public:
    // Music tracks first ("welcome", "normal", "exciting"), then the effects.
    static const std::array<std::string, 22> Ids;
    // Every id the archive must hold: `Ids`, then the male and the female
    // voice clips.
    static const std::vector<std::string>& AllIds();

    // Creates the four channels on `device`; loads nothing yet. The archive
    // comes from `archives` at the path `activity` names; `onError` hears every
    // failure, once each.
    PersonalAudio(Platform::AudioDevice& device, Platform::AssetStore& archives,
                  Platform::HostActivity& activity,
                  std::function<void(const std::string&)> onError);
    PersonalAudio(const PersonalAudio&) = delete;
    PersonalAudio& operator=(const PersonalAudio&) = delete;
    ~PersonalAudio();

    // The loading step; the owner runs it once, and it resumes on later frames
    // until every clip is loaded, loading fails or the bank is disposed.
    Platform::Routine Prepare();

    // Every clip is loaded.
    bool Ready() const { return ready; }
    // Loading is over, whether every clip arrived or not.
    bool Finished() const { return finished; }
    bool AudioBusy() const { return timeline.Busy(); }

    void Music(const std::string& id);
    void Effect(const std::string& id);
    void Sequence(const std::vector<AudioCue>& cues);
    void Tick();
    void StopEffects();
    void Dispose();

  private:
    void ApplyMusic(const std::string& id);
    void Play(Platform::AudioChannel& channel, const std::string& id);
    bool Available(const std::string& id) const;
    // A cue can start once its clips are here, or once loading is over
    // without them: the table must not wait for a clip that will not come.
    bool CanStart(const AudioCue& cue) const;
    // A cue whose clips never came sounds nothing and takes no time: the
    // ones behind it start at once.
    void PassSilentCues();
    bool Sounding() const;
    std::shared_ptr<Platform::AudioClip> Loaded(const std::string& id) const;
    void Report(const std::string& message) const;

    std::map<std::string, std::shared_ptr<Platform::AudioClip>> clips;
    const std::unique_ptr<Platform::AudioChannel> music;
    const std::unique_ptr<Platform::AudioChannel> effect;
    const std::unique_ptr<Platform::AudioChannel> voice;
    const std::unique_ptr<Platform::AudioChannel> sequenceEffect;
    AudioTimeline timeline;
    ResultMusicGate resultMusic;
    std::shared_ptr<Platform::AssetArchive> bundle;
    // Shared with the loading step, which may outlive the bank.
    const std::shared_ptr<bool> disposed = std::make_shared<bool>(false);
    bool ready = false;
    bool finished = false;
    // Clips said to be unavailable, each said once.
    std::set<std::string> reportedMissing;
    const std::function<void(const std::string&)> error;
    std::string track;
    std::string requestedMusic;

    Platform::AssetStore& store;
    Platform::HostActivity& host;
};

}  // namespace SorrelDesktop
