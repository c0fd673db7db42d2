#pragma once

#include <array>
#include <cstddef>
#include <string>

#include "desktop/speech/SpeechOutput.h"
#include "platform/AudioDevice.h"
#include "platform/Log.h"
#include "platform/Settings.h"

namespace SorrelDesktop::Desktop {

// What the player sets of the host's speech and sound: the speech rate and
// the volumes of speech, voice clips, effects and music.
enum class SoundControl { Rate, Speech, Voices, Effects, Music };

struct SoundControlInfo {
    SoundControl Control;
    // Its name in the voice menu; said with the value after it ("语速5").
    const char* Name;
    const char* Option;
    const char* Key;
    int Lowest;
    int Highest;
    int Step;
    int Default;
};

class SoundSettings {
  public:
    static constexpr std::size_t Count = 5;
    static const std::array<SoundControlInfo, Count> Controls;
    static const SoundControlInfo& Info(SoundControl control);
    // Within the range and on a step.
    static bool Allowed(SoundControl control, int value);

    // From the settings file: a value absent, unreadable or not allowed
    // keeps its default, and the ones that were bad make one warning.
    static SoundSettings Load(const Platform::Settings& store, Platform::Log& log);

    int Get(SoundControl control) const { return values[Index(control)]; }
    // `value` is to be allowed.
    void Set(SoundControl control, int value) { values[Index(control)] = value; }
    // One step up (+1) or down (-1); false at the end of the range.
    bool Step(SoundControl control, int direction);
    // The name with the value: "语速5", "音乐音量80".
    std::string Said(SoundControl control) const;

    SpeechTuning Speech() const;
    // The three volumes of the sound device's groups.
    void ApplyTo(Platform::AudioDevice& audio) const;

  private:
    static std::size_t Index(SoundControl control) { return static_cast<std::size_t>(control); }

    std::array<int, Count> values{SpeechTuning::NormalRate, 100, 100, 100, 100};
};

}  // namespace SorrelDesktop::Desktop
