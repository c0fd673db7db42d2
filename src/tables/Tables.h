#pragma once

#include <optional>
#include <string>

#include "doudizhu/search/ComputerLevel.h"
#include "platform/Scene.h"

namespace SorrelDesktop {

// What the card table's switches are now, for the host's menu to say.
struct TableSwitches {
    bool Music = true;
    bool Effects = true;
    bool CardView = false;
    bool Brief = false;
    bool AutoPlay = false;
    bool AutoPass = false;
    ComputerLevel Level = ComputerLevel::Normal;
};

// The two tables as the front ends see them: one of them runs.
class Tables {
  public:
    // The start-up hook: the chess table when the host asked for it
    // (ChessRequested), else the card table.
    static void Boot(Platform::Scene& scene);
    static bool ChessRequested(Platform::Scene& scene);
    // Hands the command to the table that runs; false when none does.
    static bool Deliver(Platform::Scene& scene, const std::string& command);
    // Whether a table runs, and whether it is the card table.
    static bool Runs(const Platform::Scene& scene);
    static bool CardTableRuns(const Platform::Scene& scene);
    // None while the card table does not run.
    static std::optional<TableSwitches> CardTableSwitches(const Platform::Scene& scene);
};

}  // namespace SorrelDesktop
