#pragma once

#include <cstdint>
#include <string>

namespace SorrelDesktop::Platform {

enum class ClipData { Unloaded, Loading, Loaded, Failed };

// A sound a channel can play. Its sample data may load after the clip itself
// exists, and is released when its archive is unloaded.
class AudioClip {
  public:
    virtual ~AudioClip() = default;

    virtual const std::string& Name() const = 0;
    virtual int Channels() const = 0;
    // Sample frames per second.
    virtual int Rate() const = 0;
    // Sample frames (one sample per channel each); 0 for an empty clip.
    virtual std::int64_t Frames() const = 0;
    double Duration() const { return Rate() > 0 ? static_cast<double>(Frames()) / Rate() : 0.0; }

    virtual ClipData Data() const = 0;
    // Starts loading the sample data unless it is loaded or loading; false when
    // that cannot be done.
    virtual bool LoadData() = 0;
    virtual void UnloadData() = 0;
};

}  // namespace SorrelDesktop::Platform
