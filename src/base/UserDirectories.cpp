/*
 * Builds a program's folder path from an absolute environment variable, or else from the home
 * directory plus a fixed fallback; no folder is created here.
 */
#include "base/UserDirectories.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "base/Files.h"

namespace SorrelDesktop {

namespace fs = std::filesystem;

namespace {

fs::path Home() {
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
        return home;
    }
    std::vector<char> buffer(16384);
    // The strings in entry point into buffer, so the path is copied out on return while the buffer
    // still lives.
    passwd entry{};
    passwd* found = nullptr;
    // getpwuid_r returns 0 with found left null when the user has no entry, so both are checked.
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
        found != nullptr && found->pw_dir != nullptr && found->pw_dir[0] == '/') {
        return found->pw_dir;
    }
    throw FileError("no home directory: HOME is not set and the user has no home");
}

fs::path Base(const char* variable, const char* fallback, std::string_view program) {
    if (const char* value = std::getenv(variable); value != nullptr && value[0] == '/') {
        return fs::path(value) / program;
    }
    return Home() / fallback / program;
}

}  // namespace

fs::path UserDataDirectory(std::string_view program) {
    return Base("XDG_DATA_HOME", ".local/share", program);
}

fs::path UserConfigDirectory(std::string_view program) {
    return Base("XDG_CONFIG_HOME", ".config", program);
}

}  // namespace SorrelDesktop
