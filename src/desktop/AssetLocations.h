#pragma once

#include <string>

namespace SorrelDesktop::Desktop {

// Where the generated sounds are when no option names them: the installed copy
// beside the program when there is one, otherwise the copy in the build tree.
std::string DefaultAudioBundle();
std::string DefaultXiangqiAudioDirectory();

}  // namespace SorrelDesktop::Desktop
