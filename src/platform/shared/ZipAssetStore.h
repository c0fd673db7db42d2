#pragma once

#include <memory>
#include <string>

#include "platform/AssetStore.h"
#include "platform/AudioDevice.h"
#include "platform/Tasks.h"

namespace SorrelDesktop::Platform::Shared {

// Audio archives as zip files of stored WAV entries, a clip under its name
// plus ".wav". Opening and loading run on the task queue, so with the frame
// loop's manual clock they have finished by the next frame. The device and
// the queue must outlive the store and its archives.
class ZipAssetStore : public AssetStore {
  public:
    ZipAssetStore(AudioDevice& clipDevice, TaskQueue& queue) : device(clipDevice), tasks(queue) {}

    bool Exists(const std::string& path) const override;
    Task<std::shared_ptr<AssetArchive>> Open(const std::string& path) override;

  private:
    AudioDevice& device;
    TaskQueue& tasks;
};

}  // namespace SorrelDesktop::Platform::Shared
