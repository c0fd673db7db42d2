/*
 * Finds the sound files relative to the running program, so an installed tree can be moved as a
 * whole, and otherwise gives the path set at build time.
 */
#include "desktop/AssetLocations.h"

#include <filesystem>
#include <system_error>

namespace SorrelDesktop::Desktop {

namespace {

// `relative` is a path below the installed data directory; `built` the build
// tree's copy.
std::string Locate(const char* relative, const char* built) {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) {
        const std::filesystem::path installed =
            program.parent_path() / SORREL_INSTALLED_DATA / relative;
        // With the error code this does not throw; a path that cannot be examined counts as not
        // installed.
        if (std::filesystem::exists(installed, error)) {
            return installed.lexically_normal().string();
        }
    }
    // Returned without a check that it exists.
    return built;
}

}  // namespace

std::string DefaultAudioBundle() {
    return Locate("doudizhu-audio.zip", SORREL_DEFAULT_AUDIO_BUNDLE);
}

std::string DefaultXiangqiAudioDirectory() {
    return Locate("xiangqi", SORREL_DEFAULT_XIANGQI_AUDIO);
}

}  // namespace SorrelDesktop::Desktop
