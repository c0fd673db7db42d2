/*
 * Maps computer levels to fixed strings and parses names back by exact, case-sensitive match.
 */
#include "doudizhu/search/ComputerLevel.h"

namespace SorrelDesktop {

const char* ComputerLevels::Name(ComputerLevel level) {
    return level == ComputerLevel::Expert ? "expert" : "normal";
}

std::optional<ComputerLevel> ComputerLevels::FromName(std::string_view name) {
    if (name == "normal") {
        return ComputerLevel::Normal;
    }
    if (name == "expert") {
        return ComputerLevel::Expert;
    }
    // Any other spelling, such as "Expert", yields nullopt, which leaves the fallback to the
    // caller.
    return std::nullopt;
}

const char* ComputerLevels::Label(ComputerLevel level) {
    return level == ComputerLevel::Expert ? "高手" : "普通";
}

}  // namespace SorrelDesktop
