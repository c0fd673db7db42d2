/*
 * Turns the command line into an ArenaOptions and holds the help text. Parse walks the arguments
 * once, starting from the defaults in the structs and overwriting a field for each option it
 * meets. An unknown option, a missing value or a bad agent name ends it with an exception. When an
 * option is repeated, the last value stands.
 */
#include "doudizhu/arena/ArenaOptions.h"

#include <limits>
#include <stdexcept>

#include "base/Integers.h"
#include "doudizhu/arena/AgentNames.h"

namespace SorrelDesktop::Arena {

namespace {

// Returns the name unchanged, so a check and an assignment fit in one line. It checks the name
// alone: a pipe command is not started here.
std::string agentName(const std::string& option, const std::string& name) {
    if (!IsAgentName(name)) {
        throw std::invalid_argument(
            option + ": unknown agent '" + name +
            "' (random, greedy, strategy, search, search-open or pipe:COMMAND)");
    }
    return name;
}

}  // namespace

ArenaOptions ArenaOptions::Parse(const std::vector<std::string>& arguments) {
    ArenaOptions options;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& option = arguments[i];
        // Moves the loop's own index on, so the value is not read again as an option. In "--deals
        // 50" it steps from "--deals" to "50", and the loop's ++i then goes to the argument after.
        // The option reference still names "--deals", so messages stay right.
        const auto value = [&]() -> const std::string& {
            if (i + 1 >= arguments.size()) {
                throw std::invalid_argument(option + " needs a value");
            }
            return arguments[++i];
        };
        if (option == "--help" || option == "-h") {
            // Parsing goes on after this, so a wrong option later in the line still throws.
            options.help = true;
        } else if (option == "--a") {
            options.a = agentName(option, value());
        } else if (option == "--b") {
            options.b = agentName(option, value());
        } else if (option == "--deals") {
            // The upper limit also keeps gameSeed's int arithmetic in range: the last deal,
            // 999,999, gives at most 3,999,999.
            options.match.deals = ParseOptionNumber(option, value(), 1, 1'000'000);
        } else if (option == "--seed") {
            // The seed may be any unsigned 64-bit number, zero included.
            options.match.seed = ParseOptionNumber<std::uint64_t>(
                option, value(), 0, std::numeric_limits<std::uint64_t>::max());
        } else if (option == "--threads") {
            // PlayMatch lowers this to the number of deals when there are fewer.
            options.match.threads = ParseOptionNumber(option, value(), 1, 256);
        } else if (option == "--json") {
            options.json = true;
        } else if (option == "--budget-ms") {
            options.search.budgetMs = ParseOptionNumber(option, value(), 1, 600'000);
        } else if (option == "--playouts") {
            options.search.playouts =
                ParseOptionNumber(option, value(), 1, SearchSettings::MostPlayouts);
        } else if (option == "--search-threads") {
            // This counts threads within one decision, while --threads counts deals played at
            // once. The two multiply: 4 there and 2 here can keep 8 threads busy.
            options.search.threads = ParseOptionNumber(option, value(), 1, 256);
        } else {
            throw std::invalid_argument("unknown option " + option + " (see --help)");
        }
    }
    return options;
}

// The defaults and agent names are written out by hand here, so a change to ArenaOptions,
// MatchSettings, SearchSettings or IsAgentName has to be carried over to this text. The pieces
// join into one string, which is why each line ends in its own \n.
std::string ArenaOptions::Usage() {
    return "Usage: sorrel-arena [options]\n"
           "Plays agent A against agent B over seeded deals: no bidding, seat 0 is the\n"
           "landlord, takes the three bottom cards (seen by all) and leads; every deal is\n"
           "played twice with the sides swapped. Prints A's WP (share of games won) and\n"
           "ADP (average points: the landlord +-2, each farmer +-1, doubled per bomb or\n"
           "rocket) with 95% intervals, in total, as landlord and as farmers, and the time\n"
           "per decision of both sides.\n"
           "\n"
           "  --a NAME            agent A (default strategy)\n"
           "  --b NAME            agent B (default greedy)\n"
           "                      NAME: random, greedy, strategy, search, search-open\n"
           "                      (the search shown every hand: its method's ceiling)\n"
           "                      or pipe:COMMAND\n"
           "  --deals N           deals to play, each twice (default 1000)\n"
           "  --seed S            seed of the deals and the agents (default 1)\n"
           "  --threads T         deals played at once; same results for any T (default 1)\n"
           "  --json              one JSON object instead of the table\n"
           "  --budget-ms MS      search: time limit per decision (default 200)\n"
           "  --playouts N        search: most playouts per decision (default 1800)\n"
           "  --search-threads T  search: threads per decision (default 1)\n"

           "  -h, --help          this text\n"
           "\n"
           "pipe:COMMAND runs COMMAND through /bin/sh; it gets one JSON line per decision\n"
           "on its standard input and answers {\"move\": index into \"legal\"} on one line\n"
           "within 10 s. The pass, when allowed, is the last entry of \"legal\" (fifteen\n"
           "zeros); \"target\" is null and \"targetPlayer\" -1 when the seat leads.\n"
           "Results with a search agent repeat exactly while no decision is stopped by the\n"
           "time limit.\n";
}

}  // namespace SorrelDesktop::Arena
