#pragma once

#include <string>
#include <vector>

#include "doudizhu/arena/ArenaMatch.h"
#include "doudizhu/search/SearchPlayer.h"

namespace SorrelDesktop::Arena {

// The command line of `sorrel-arena`.
struct ArenaOptions {
    std::string a = "strategy";
    std::string b = "greedy";
    MatchSettings match;
    SearchSettings search;
    bool json = false;
    bool help = false;

    // Raises std::invalid_argument with a one-line sentence for the user.
    static ArenaOptions Parse(const std::vector<std::string>& arguments);
    static std::string Usage();
};

}  // namespace SorrelDesktop::Arena
