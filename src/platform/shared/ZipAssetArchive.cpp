/*
 * Loads clips from an open zip on the task queue and unloads them together. The reader and the
 * list of loaded clips sit in a shared block under its mutex, which is held only briefly, not
 * while reading or decoding. A load therefore checks for the reader twice, before its slow work
 * and after it.
 */
#include "platform/shared/ZipAssetArchive.h"

#include <utility>

#include "platform/shared/WaveDecoder.h"

namespace SorrelDesktop::Platform::Shared {

ZipAssetArchive::ZipAssetArchive(ZipReader reader, AudioDevice& clipDevice, TaskQueue& queue)
    : device(clipDevice), tasks(queue) {
    contents->Reader = std::make_shared<const ZipReader>(std::move(reader));
}

Task<std::shared_ptr<AudioClip>> ZipAssetArchive::LoadClip(const std::string& name) {
    // The task shares ownership of `contents`, so it can still run after the archive is gone. The
    // device is only referenced and must live on.
    return tasks.Run(
        [contents = contents, &device = device, name] { return Load(*contents, device, name); });
}

void ZipAssetArchive::Unload() {
    std::vector<std::weak_ptr<AudioClip>> loaded;
    {
        const std::lock_guard lock(contents->Mutex);
        contents->Reader.reset();
        // The list is taken out under the lock and the clips are unloaded outside it. Weak
        // references mean that clips nobody holds any more are skipped.
        loaded.swap(contents->Loaded);
    }
    for (const auto& weak : loaded) {
        if (const auto clip = weak.lock()) {
            clip->UnloadData();
        }
    }
}

std::shared_ptr<AudioClip> ZipAssetArchive::Load(Contents& contents, AudioDevice& device,
                                                 const std::string& name) {
    std::shared_ptr<const ZipReader> reader;
    {
        const std::lock_guard lock(contents.Mutex);
        reader = contents.Reader;
    }
    if (!reader) {
        return nullptr;
    }
    const auto bytes = reader->Read(name + ".wav");
    if (!bytes) {
        return nullptr;
    }
    auto sound = WaveDecoder::Decode(*bytes);
    if (!sound) {
        return nullptr;
    }
    auto clip = device.CreateClip(name, sound->Channels, sound->Rate, std::move(sound->Samples));
    const std::lock_guard lock(contents.Mutex);
    // Unload may have come during the decoding. Its sweep has then missed this clip, so the clip
    // is dropped instead of being handed out with its data still loaded.
    if (!contents.Reader) {
        return nullptr;
    }
    contents.Loaded.push_back(clip);
    return clip;
}

}  // namespace SorrelDesktop::Platform::Shared
