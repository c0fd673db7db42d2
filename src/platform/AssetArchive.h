#pragma once

#include <memory>
#include <string>

#include "platform/AudioClip.h"
#include "platform/Tasks.h"

namespace SorrelDesktop::Platform {

// An open archive of named sounds. Loads run as background tasks.
class AssetArchive {
  public:
    virtual ~AssetArchive() = default;

    // The clip stored under `name`; none when the archive lacks it or cannot
    // decode it, or has been unloaded before the load finished.
    virtual Task<std::shared_ptr<AudioClip>> LoadClip(const std::string& name) = 0;
    // Closes the archive and releases the data of every clip loaded from it.
    // Later calls do nothing.
    virtual void Unload() = 0;
};

}  // namespace SorrelDesktop::Platform
