#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace SorrelDesktop {

// Every piece between separators, empty pieces included: n separators give
// n + 1 pieces.
std::vector<std::string> Split(std::string_view text, char separator);

// The runs of the text between spaces, tabs and line breaks; none empty.
std::vector<std::string> SplitWords(std::string_view text);

}  // namespace SorrelDesktop
