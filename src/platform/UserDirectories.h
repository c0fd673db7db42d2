#pragma once

#include <filesystem>

namespace SorrelDesktop::Platform {

// This program's folders in the user's XDG base directories: data
// ($XDG_DATA_HOME, else ~/.local/share) and configuration ($XDG_CONFIG_HOME,
// else ~/.config), each with "sorrel" appended. Relative XDG values are
// ignored, as the base directory rules ask.
std::filesystem::path UserDataDirectory();
std::filesystem::path UserConfigDirectory();

}  // namespace SorrelDesktop::Platform
