#pragma once

#include <string>
#include <vector>

namespace SorrelDesktop::Testing {

struct SorrelRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs the built `sorrel` with `arguments`, `input` as its standard input,
// and collects what it printed.
SorrelRun RunSorrel(const std::vector<std::string>& arguments, const std::string& input);

}  // namespace SorrelDesktop::Testing
