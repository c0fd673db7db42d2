/*
 * Finds zip archives on disk and opens them on the task queue, handing each archive the same
 * device and queue for its own loads.
 */
#include "platform/shared/ZipAssetStore.h"

#include <filesystem>
#include <system_error>

#include "platform/shared/ZipAssetArchive.h"
#include "platform/shared/ZipReader.h"

namespace SorrelDesktop::Platform::Shared {

bool ZipAssetStore::Exists(const std::string& path) const {
    // With an error code the check does not throw on a file system error; it answers false.
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

Task<std::shared_ptr<AssetArchive>> ZipAssetStore::Open(const std::string& path) {
    // Captures the path by value and the two references themselves rather than `this`, so the task
    // does not need the store to live on.
    return tasks.Run([path, &device = device, &tasks = tasks]() -> std::shared_ptr<AssetArchive> {
        auto reader = ZipReader::Open(path);
        if (!reader) {
            return nullptr;
        }
        return std::make_shared<ZipAssetArchive>(std::move(*reader), device, tasks);
    });
}

}  // namespace SorrelDesktop::Platform::Shared
