#pragma once

#include <memory>
#include <string>

#include "doudizhu/arena/ArenaAgent.h"
#include "doudizhu/search/SearchPlayer.h"

namespace SorrelDesktop::Arena {

// Whether the name is one of random, greedy, strategy, search, search-open and
// pipe:COMMAND.
bool IsAgentName(const std::string& name);

// The agent of a name; raises std::invalid_argument for another name, and
// AgentError when a pipe program cannot be started.
std::unique_ptr<Agent> MakeAgent(const std::string& name, const SearchSettings& search);

}  // namespace SorrelDesktop::Arena
