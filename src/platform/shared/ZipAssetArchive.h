#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/AssetArchive.h"
#include "platform/AudioDevice.h"
#include "platform/Tasks.h"
#include "platform/shared/ZipReader.h"

namespace SorrelDesktop::Platform::Shared {

// An open zip of WAV clips. Loads read and decode on the task queue; `Unload`
// may come while they run, so the state they share is locked.
class ZipAssetArchive : public AssetArchive {
  public:
    ZipAssetArchive(ZipReader reader, AudioDevice& clipDevice, TaskQueue& queue);

    Task<std::shared_ptr<AudioClip>> LoadClip(const std::string& name) override;
    void Unload() override;

  private:
    struct Contents {
        std::mutex Mutex;
        // Empty once unloaded.
        std::shared_ptr<const ZipReader> Reader;
        std::vector<std::weak_ptr<AudioClip>> Loaded;
    };

    static std::shared_ptr<AudioClip> Load(Contents& contents, AudioDevice& device,
                                           const std::string& name);

    const std::shared_ptr<Contents> contents = std::make_shared<Contents>();
    AudioDevice& device;
    TaskQueue& tasks;
};

}  // namespace SorrelDesktop::Platform::Shared
