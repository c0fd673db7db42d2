#pragma once

#include <memory>
#include <string>

#include "platform/AssetArchive.h"
#include "platform/Tasks.h"

namespace SorrelDesktop::Platform {

// Opens asset archives from files.
class AssetStore {
  public:
    virtual ~AssetStore() = default;

    virtual bool Exists(const std::string& path) const = 0;
    // Opens in the background; the task answers none when the file is not an
    // archive.
    virtual Task<std::shared_ptr<AssetArchive>> Open(const std::string& path) = 0;
};

}  // namespace SorrelDesktop::Platform
