/*
 * Checks agent names and builds the agent for a name, with IsAgentName as the gate that MakeAgent
 * passes first.
 */
#include "doudizhu/arena/AgentNames.h"

#include <stdexcept>

#include "doudizhu/arena/Agents.h"
#include "doudizhu/arena/PipeAgent.h"

namespace SorrelDesktop::Arena {

namespace {

constexpr std::string_view PipePrefix = "pipe:";

}  // namespace

bool IsAgentName(const std::string& name) {
    if (name.starts_with(PipePrefix)) {
        // A bare "pipe:" carries no command and is refused.
        return name.size() > PipePrefix.size();
    }
    return name == "random" || name == "greedy" || name == "strategy" || name == "search" ||
           name == "search-open";
}

std::unique_ptr<Agent> MakeAgent(const std::string& name, const SearchSettings& search) {
    if (!IsAgentName(name)) {
        throw std::invalid_argument("unknown agent " + name);
    }
    if (name.starts_with(PipePrefix)) {
        return std::make_unique<PipeAgent>(name.substr(PipePrefix.size()));
    }
    if (name == "random") {
        return std::make_unique<RandomAgent>();
    }
    if (name == "greedy") {
        return std::make_unique<GreedyAgent>();
    }
    if (name == "strategy") {
        return std::make_unique<StrategyAgent>();
    }
    // Just "search" and "search-open" are left here. A name added to IsAgentName without a branch
    // above would end up as a search agent.
    return std::make_unique<SearchAgent>(search, name == "search-open");
}

}  // namespace SorrelDesktop::Arena
