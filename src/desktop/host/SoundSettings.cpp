/*
 * Keeps the speech rate and four volumes within ranges and steps that one table lays down for
 * loading, checking, stepping and speaking them. Loading starts from the defaults and takes over a
 * stored value only when it passes the check. The rate and the speech volume then go out as speech
 * tuning, the other three to the audio device.
 */
#include "desktop/host/SoundSettings.h"

#include "base/Integers.h"

namespace SorrelDesktop::Desktop {

namespace {

// No stored value holds a line break, so this stands for none.
const std::string kAbsent = "\n";

}  // namespace

// The rows stand in the order of SoundControl, because Info finds a row by the enum's number. Load
// does not read the defaults in the last column: a missing setting keeps the header's initial
// value, so the two have to agree.
const std::array<SoundControlInfo, SoundSettings::Count> SoundSettings::Controls{{
    {SoundControl::Rate, "语速", "--speech-rate", "sorrel.speech.rate", SpeechTuning::SlowestRate,
     SpeechTuning::FastestRate, 1, SpeechTuning::NormalRate},
    {SoundControl::Speech, "朗读音量", "--volume-speech", "sorrel.volume.speech", 0, 100, 10, 100},
    {SoundControl::Voices, "配音音量", "--volume-voices", "sorrel.volume.voices", 0, 100, 10, 100},
    {SoundControl::Effects, "音效音量", "--volume-effects", "sorrel.volume.effects", 0, 100, 10,
     100},
    {SoundControl::Music, "音乐音量", "--volume-music", "sorrel.volume.music", 0, 100, 10, 100},
}};

const SoundControlInfo& SoundSettings::Info(SoundControl control) {
    return Controls[Index(control)];
}

bool SoundSettings::Allowed(SoundControl control, int value) {
    const SoundControlInfo& info = Info(control);
    // The step counts from the lowest value, not from zero. For a volume, 80 passes, while 85
    // leaves a remainder of 5 and is refused.
    return value >= info.Lowest && value <= info.Highest && (value - info.Lowest) % info.Step == 0;
}

SoundSettings SoundSettings::Load(const Platform::Settings& store, Platform::Log& log) {
    SoundSettings settings;
    std::string bad;
    for (const SoundControlInfo& info : Controls) {
        const std::string text = store.GetText(info.Key, kAbsent);
        // An absent key is passed over silently; only a stored text that cannot be used is named
        // in the warning.
        if (text == kAbsent) {
            continue;
        }
        const std::optional<std::int32_t> value = ParseInt32(text);
        if (value && Allowed(info.Control, *value)) {
            settings.Set(info.Control, *value);
        } else {
            bad += (bad.empty() ? "" : ", ") + std::string(info.Key);
        }
    }
    if (!bad.empty()) {
        log.Warning("settings: unusable values for " + bad + "; their defaults are used");
    }
    return settings;
}

bool SoundSettings::Step(SoundControl control, int direction) {
    const SoundControlInfo& info = Info(control);
    const int next = Get(control) + direction * info.Step;
    // At 100 a volume step up would give 110, which is refused with the value left as it was.
    if (!Allowed(control, next)) {
        return false;
    }
    Set(control, next);
    return true;
}

std::string SoundSettings::Said(SoundControl control) const {
    return Info(control).Name + std::to_string(Get(control));
}

SpeechTuning SoundSettings::Speech() const {
    return {.Rate = Get(SoundControl::Rate), .Volume = Get(SoundControl::Speech)};
}

void SoundSettings::ApplyTo(Platform::AudioDevice& audio) const {
    audio.SetVolume(Platform::SoundGroup::Voices, Get(SoundControl::Voices));
    audio.SetVolume(Platform::SoundGroup::Effects, Get(SoundControl::Effects));
    audio.SetVolume(Platform::SoundGroup::Music, Get(SoundControl::Music));
}

}  // namespace SorrelDesktop::Desktop
