#pragma once

#include <string>
#include <vector>

#include "doudizhu/audio/AudioCue.h"

namespace SorrelDesktop {

// The order in which one event's voice clips and effects are played.
class AudioPlan {
  public:
    static std::vector<AudioCue> Create(const std::string& effect,
                                        const std::vector<std::string>& voices,
                                        bool multiplierIncreased, bool spring, int winningType);
};

}  // namespace SorrelDesktop
