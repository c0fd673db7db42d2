#pragma once

#include <array>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "platform/AudioDevice.h"

struct Mix_Chunk;

namespace SorrelDesktop::Platform::Sdl {

// No sound device could be opened.
class AudioUnavailable : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The opened SDL2_mixer device, shared by the clips and channels made on it
// so that it closes only after the last of them. Main thread only, except
// `Format`, which background tasks read to convert clips.
class MixerSession {
  public:
    // A sound started on a mixer channel; it stays ours until the channel is
    // given to another sound.
    struct Voice {
        int Channel = -1;
        std::uint64_t Serial = 0;
    };

    struct Format {
        int Rate = 0;
        std::uint16_t Sample = 0;
        int Channels = 0;
    };

    // Opens the default device; throws AudioUnavailable with SDL's reason.
    MixerSession();
    ~MixerSession();
    MixerSession(const MixerSession&) = delete;
    MixerSession& operator=(const MixerSession&) = delete;

    const Format& DeviceFormat() const { return format; }

    // Plays the chunk on a free mixer channel, once or forever; an empty
    // voice when it cannot.
    Voice Play(Mix_Chunk* chunk, bool loop, SoundGroup group);
    // The group's volume (0 to 100) for its sounds playing and to come.
    void SetVolume(SoundGroup group, int percent);
    bool Sounding(const Voice& voice) const;
    void Halt(const Voice& voice);

  private:
    int FreeChannel();
    int MixerVolume(SoundGroup group) const;

    Format format;
    // Which sound each mixer channel was last given, and of which group.
    std::vector<std::uint64_t> owners;
    std::vector<SoundGroup> groups;
    std::array<int, 3> volumes{AudioDevice::FullVolume, AudioDevice::FullVolume,
                               AudioDevice::FullVolume};
    std::uint64_t serial = 0;
};

}  // namespace SorrelDesktop::Platform::Sdl
