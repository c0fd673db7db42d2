/*
 * Loads the table's clips from an archive and plays them on separate channels. Prepare runs as a
 * coroutine and fills the clip map bit by bit, while the other methods already work with what has
 * arrived. Sequences go through the timeline, which uses the voice and sequence effect channels,
 * and single effects have a channel of their own. Music requests pass through the gate, which
 * silences the track during a win or lose sound and calls ApplyMusic. Tick must be called
 * regularly to move both on, and a shared flag tells the loading step that Dispose has run.
 */
#include "doudizhu/audio/PersonalAudio.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "doudizhu/rules/CardVoice.h"

namespace SorrelDesktop {

namespace {

constexpr std::size_t BatchSize = 32;
// How many entries at the front of Ids are music; Prepare relies on it to load them last.
constexpr std::size_t MusicTracks = 3;

bool IsResult(const std::string& effect) {
    return effect == "win" || effect == "lose";
}

// The task's value once done; a failed task counts as no value.
template <class T>
T Outcome(const Platform::Task<T>& task) {
    // For the pointers used here, the empty value is null, so callers test one thing for "not
    // done", "failed" and "nothing there".
    if (!task.Done()) {
        return T{};
    }
    try {
        return task.Get();
    } catch (const std::exception&) {
        return T{};
    }
}

}  // namespace

const std::array<std::string, 22> PersonalAudio::Ids = {
    "welcome", "normal", "exciting", "click",    "deal", "landlord", "play", "invalid",
    "select",  "put",    "plane",    "pair_run", "bomb", "win",      "lose", "browse",
    "start",   "spring", "multiply", "straight", "edge", "seat"};

// Built on the first call and kept, so the returned reference stays valid.
const std::vector<std::string>& PersonalAudio::AllIds() {
    static const std::vector<std::string> all = [] {
        std::vector<std::string> ids(Ids.begin(), Ids.end());
        for (const char* name : {"male", "female"}) {
            const auto voices = CardVoice::WithVoice(name, CardVoice::Codes());
            ids.insert(ids.end(), voices.begin(), voices.end());
        }
        return ids;
    }();
    return all;
}

PersonalAudio::PersonalAudio(Platform::AudioDevice& device, Platform::AssetStore& archives,
                             Platform::HostActivity& activity,
                             std::function<void(const std::string&)> onError)
    : music(device.CreateChannel(Platform::Playback::Loop, Platform::SoundGroup::Music)),
      effect(device.CreateChannel(Platform::Playback::Once, Platform::SoundGroup::Effects)),
      voice(device.CreateChannel(Platform::Playback::Once, Platform::SoundGroup::Voices)),
      sequenceEffect(device.CreateChannel(Platform::Playback::Once, Platform::SoundGroup::Effects)),
      timeline(
          [this](const AudioCue& cue) {
              // The gate stops the music before the jingle starts. It then watches the sequence
              // effect channel, so if the jingle's clip is missing, the next Tick brings the music
              // back.
              if (IsResult(cue.Effect)) {
                  resultMusic.BeginResult();
              }
              Play(*voice, cue.Voice);
              Play(*sequenceEffect, cue.Effect);
          },
          [this] { return Sounding(); }, [this](const AudioCue& cue) { return CanStart(cue); }),
      resultMusic([this](const std::string& id) { ApplyMusic(id); },
                  [this] { return sequenceEffect->IsPlaying(); }),
      error(std::move(onError)),
      store(archives),
      host(activity) {}

PersonalAudio::~PersonalAudio() {
    Dispose();
}

void PersonalAudio::Music(const std::string& id) {
    resultMusic.Request(id);
}

void PersonalAudio::Effect(const std::string& id) {
    if (id.empty()) {
        return;
    }
    // PlayOneShot is used instead of replacing the channel's clip. A missing clip is reported here
    // only if loading fully succeeded; before that it may still be on its way, and a failed load
    // has had its own report.
    if (const auto clip = Loaded(id)) {
        effect->PlayOneShot(clip);
    } else if (ready) {
        Report("个人音效不可用：" + id);
    }
}

void PersonalAudio::Sequence(const std::vector<AudioCue>& cues) {
    timeline.Enqueue(cues);
    PassSilentCues();
}

void PersonalAudio::Tick() {
    resultMusic.Tick();
    timeline.Tick();
    PassSilentCues();
}

// Each turn removes one cue, and the loop ends when one sounds or the queue is empty. It needs
// `finished`: before that the front cue may be waiting for its clip, Tick would do nothing and the
// loop would never end.
void PersonalAudio::PassSilentCues() {
    while (finished && timeline.Busy() && !Sounding()) {
        timeline.Tick();
    }
}

bool PersonalAudio::Sounding() const {
    return voice->IsPlaying() || sequenceEffect->IsPlaying();
}

// The queue is cleared before the channels stop, so no queued cue follows. Cancelling the result
// brings the music back at the next Tick of the gate.
void PersonalAudio::StopEffects() {
    timeline.Clear();
    effect->Stop();
    voice->Stop();
    sequenceEffect->Stop();
    resultMusic.CancelResult();
}

// A second call does nothing, so the destructor may follow an explicit Dispose.
void PersonalAudio::Dispose() {
    if (*disposed) {
        return;
    }
    *disposed = true;
    ready = false;
    // Asking for no track first means that the gate's Tick below, which ends a cancelled jingle,
    // restores silence and not the old music. The channels are stopped before the archive is
    // unloaded.
    resultMusic.Request("");
    StopEffects();
    resultMusic.Tick();
    if (bundle) {
        bundle->Unload();
    }
    bundle.reset();
    clips.clear();
}

void PersonalAudio::ApplyMusic(const std::string& id) {
    // Remembered even when the clip is not here yet: Prepare calls this method again once it
    // arrives. While a jingle holds the music back this is empty, so an arriving track does not
    // break in.
    requestedMusic = id;
    if (id.empty()) {
        music->Stop();
        track.clear();
        return;
    }
    if (const auto clip = Loaded(id)) {
        // Asking for the track that is already playing lets it run on instead of starting it over.
        if (id == track && music->IsPlaying()) {
            return;
        }
        music->SetClip(clip);
        track = id;
        music->Play();
    } else if (ready) {
        Report("个人配乐不可用：" + id);
    }
}

void PersonalAudio::Play(Platform::AudioChannel& channel, const std::string& id) {
    if (id.empty()) {
        return;
    }
    if (const auto clip = Loaded(id)) {
        channel.SetClip(clip);
        channel.Play();
    } else if (ready && reportedMissing.insert(id).second) {
        // Before that, the failed load was reported already.
        Report("个人音频不可用：" + id);
    }
}

bool PersonalAudio::Available(const std::string& id) const {
    return id.empty() || clips.contains(id);
}

bool PersonalAudio::CanStart(const AudioCue& cue) const {
    return finished || (Available(cue.Voice) && Available(cue.Effect));
}

std::shared_ptr<Platform::AudioClip> PersonalAudio::Loaded(const std::string& id) const {
    const auto found = clips.find(id);
    return found == clips.end() ? nullptr : found->second;
}

void PersonalAudio::Report(const std::string& message) const {
    if (error) {
        error(message);
    }
}

// Finds the archive, opens it, then loads its clips in batches. Each early failure sets
// `finished`, so that queued cues are passed over instead of waiting for ever. After a wait, only
// the local copy of the flag may be read until it shows that the object still exists.
Platform::Routine PersonalAudio::Prepare() {
    // Checked first after every wait: the bank may be gone by then.
    const auto gone = disposed;
    if (*gone) {
        co_return;
    }
    std::string path;
    try {
        path = host.Query("getAudioBundlePath");
    } catch (const std::exception&) {
        path.clear();
    }
    if (path.empty() || !store.Exists(path)) {
        finished = true;
        Report("斗地主资源不可用，请返回后重试下载。");
        co_return;
    }

    // An archive that arrives after Dispose has no owner left and is released
    // with its task.
    const auto opening = store.Open(path);
    // Waits are named: GCC 12 destroys a temporary awaiter, and with it what
    // its condition captured, twice.
    Platform::WaitUntil opened([gone, opening] { return *gone || opening.Done(); });
    co_await opened;
    if (*gone) {
        if (const auto late = Outcome(opening)) {
            late->Unload();
        }
        co_return;
    }
    bundle = Outcome(opening);
    if (!bundle) {
        finished = true;
        Report("斗地主资源无法加载，请返回后重试。");
        co_return;
    }

    // Effects and voices first, so the table can speak before the music arrives.
    const auto& all = AllIds();
    // Entries 3 and up come first, then 0 to 2, the music.
    std::vector<std::string> loadList(all.begin() + MusicTracks, all.end());
    loadList.insert(loadList.end(), all.begin(), all.begin() + MusicTracks);

    std::size_t failures = 0;
    for (std::size_t batchStart = 0; batchStart < loadList.size(); batchStart += BatchSize) {
        const std::size_t batchEnd = std::min(batchStart + BatchSize, loadList.size());
        std::vector<Platform::Task<std::shared_ptr<Platform::AudioClip>>> loads;
        // All loads of a batch are started before the first is waited for, so up to 32 run side by
        // side. Results are then taken in list order; entry 32 of the list is load 0 of the second
        // batch.
        for (std::size_t i = batchStart; i < batchEnd; ++i) {
            loads.push_back(bundle->LoadClip(loadList[i]));
        }
        for (std::size_t i = batchStart; i < batchEnd; ++i) {
            const std::string& id = loadList[i];
            const auto load = loads[i - batchStart];
            if (!load.Done()) {
                Platform::WaitUntil loaded([gone, load] { return *gone || load.Done(); });
                co_await loaded;
                if (*gone) {
                    co_return;
                }
            }
            const auto clip = Outcome(load);
            // A clip without frames is refused, and so is one whose data is not loaded and whose
            // LoadData returns false. One still loading is looked at again each frame.
            bool usable = clip && clip->Frames() > 0 &&
                          (clip->Data() == Platform::ClipData::Loaded || clip->LoadData());
            while (usable && clip->Data() == Platform::ClipData::Loading) {
                co_await Platform::NextFrame{};
                if (*gone) {
                    co_return;
                }
            }
            usable = usable && clip->Data() == Platform::ClipData::Loaded;
            if (!usable) {
                // One broken clip costs only itself: the rest still load.
                failures += 1;
                Report("个人音频载入失败：" + id);
                continue;
            }
            clips[id] = clip;
            if (id == requestedMusic) {
                ApplyMusic(id);
            }
        }
    }
    // One failed clip keeps `ready` false for good, while `finished` is set either way and lets
    // cues start with whatever is there.
    ready = failures == 0;
    finished = true;
}

}  // namespace SorrelDesktop
