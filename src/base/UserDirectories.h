#pragma once

#include <filesystem>
#include <string_view>

namespace SorrelDesktop {

// A program's folders in the user's XDG base directories: data
// ($XDG_DATA_HOME, else ~/.local/share) and configuration ($XDG_CONFIG_HOME,
// else ~/.config), with the program's name appended. Relative XDG values are
// ignored, as the base directory rules ask; the home is $HOME when it is
// absolute, else the user's entry in the password database. Throws FileError
// when there is no home to be found.
std::filesystem::path UserDataDirectory(std::string_view program = "sorrel");
std::filesystem::path UserConfigDirectory(std::string_view program = "sorrel");

}  // namespace SorrelDesktop
