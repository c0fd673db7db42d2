#pragma once

#include <string>
#include <string_view>

namespace SorrelDesktop {

// A text made fit for one line of output: backslash, TAB, line feed and
// carriage return become \\, \t, \n and \r.
std::string EscapeLine(std::string_view text);

}  // namespace SorrelDesktop
