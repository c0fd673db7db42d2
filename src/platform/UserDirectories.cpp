/*
 * Resolves the user's data and configuration folders from the environment, falling back to
 * defaults under the home directory. Paths are only computed here, and nothing is created on disk.
 */
#include "platform/UserDirectories.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace SorrelDesktop::Platform {

namespace fs = std::filesystem;

namespace {

fs::path Home() {
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
        return home;
    }
    // getpwuid_r stores the strings that entry points to in this buffer, so pw_dir is copied into
    // the returned path before the buffer goes.
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    // An unknown user also returns 0 but leaves found null, hence both tests.
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
        found != nullptr && found->pw_dir != nullptr) {
        return found->pw_dir;
    }
    return fs::current_path();
}

fs::path Base(const char* variable, const char* fallback) {
    if (const char* value = std::getenv(variable); value != nullptr && value[0] == '/') {
        return fs::path(value) / "sorrel";
    }
    return Home() / fallback / "sorrel";
}

}  // namespace

fs::path UserDataDirectory() {
    return Base("XDG_DATA_HOME", ".local/share");
}

fs::path UserConfigDirectory() {
    return Base("XDG_CONFIG_HOME", ".config");
}

}  // namespace SorrelDesktop::Platform
