#pragma once

#include <string>
#include <utility>

namespace SorrelDesktop {

// One step of a sound sequence: a voice clip and an effect started together.
struct AudioCue {
    AudioCue(std::string voice, std::string effect)
        : Voice(std::move(voice)), Effect(std::move(effect)) {}

    std::string Voice;
    std::string Effect;

    bool operator==(const AudioCue&) const = default;
};

}  // namespace SorrelDesktop
