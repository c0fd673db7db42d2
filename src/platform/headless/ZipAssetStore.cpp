/*
 * Tells whether an asset archive exists as a regular file and opens it as a task, giving null when
 * the zip cannot be read.
 */
#include "platform/headless/ZipAssetStore.h"

#include <filesystem>
#include <system_error>

#include "platform/headless/ZipAssetArchive.h"
#include "platform/headless/ZipReader.h"

namespace SorrelDesktop::Platform::Headless {

bool ZipAssetStore::Exists(const std::string& path) const {
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

Task<std::shared_ptr<AssetArchive>> ZipAssetStore::Open(const std::string& path) {
    // The path is copied because the task can outlast the caller's string; device and tasks are
    // references and must outlive it.
    return tasks.Run([path, &device = device, &tasks = tasks]() -> std::shared_ptr<AssetArchive> {
        auto reader = ZipReader::Open(path);
        if (!reader) {
            return nullptr;
        }
        return std::make_shared<ZipAssetArchive>(std::move(*reader), device, tasks);
    });
}

}  // namespace SorrelDesktop::Platform::Headless
