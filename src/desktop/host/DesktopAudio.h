#pragma once

#include <memory>

#include "platform/AudioDevice.h"
#include "platform/Clock.h"
#include "platform/Log.h"

namespace SorrelDesktop::Desktop {

// Sound on the default audio device through SDL2_mixer when `sound` is asked
// for and a device opens; otherwise silent audio in which every sound still
// takes its time, so the table's timing stays the same, and which is known
// not to be heard.
std::unique_ptr<Platform::AudioDevice> OpenDesktopAudio(bool sound, const Platform::Clock& clock,
                                                        Platform::Log& log);

}  // namespace SorrelDesktop::Desktop
