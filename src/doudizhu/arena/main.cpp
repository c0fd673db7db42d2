// sorrel-arena: measures Doudizhu players against each other.
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "doudizhu/arena/AgentNames.h"
#include "doudizhu/arena/ArenaMatch.h"
#include "doudizhu/arena/ArenaOptions.h"
#include "doudizhu/arena/ArenaReport.h"

// Usage and reports go to standard output with exit code 0; a std::exception becomes one line on
// standard error and exit code 2.
int main(int argc, char** argv) {
    using namespace SorrelDesktop::Arena;
    try {
        const ArenaOptions options =
            ArenaOptions::Parse(std::vector<std::string>(argv + 1, argv + argc));
        if (options.help) {
            std::cout << ArenaOptions::Usage();
            return 0;
        }
        // The factory makes A's agent for side 0 and B's for any other side. Nothing is printed
        // until the match is over, so a failure leaves no partial report.
        const MatchResult result = PlayMatch(options.match, [&](int side) {
            return MakeAgent(side == 0 ? options.a : options.b, options.search);
        });
        const Report report = Report::Of(options.a, options.b, options.match.seed, result);
        std::cout << (options.json ? report.Json() + "\n" : report.Text());
        return 0;
    } catch (const std::exception& error) {
        std::cerr << "sorrel-arena: " << error.what() << std::endl;
        return 2;
    }
}
