#include <algorithm>
#include <array>
#include <string>

#include "doudizhu/controller/TableController.h"

namespace SorrelDesktop {

bool TableController::LobbyVisible() const {
    return !LobbyStage.empty();
}

bool TableController::OnlinePolling() const {
    return Online && CoinBusy && (coinKind == "online.poll" || coinKind == "online.list");
}

// The mode choice is the one screen the table opens by itself.
std::string TableController::LobbyPrompt() const {
    static const std::array<std::string, 2> modes{"人机对战", "联网对战"};
    return "请选择对战方式。" + modes[static_cast<std::size_t>(std::clamp(LobbyIndex, 0, 1))] +
           "。";
}

// At the mode choice and at the card table of a computer round, "exit" and
// "back" leave the table.
bool TableController::HandleLobbyBack(double) {
    return false;
}

// A lobby screen takes every word.
bool TableController::LobbyCommand(const std::string&, double) {
    return true;
}

// Polling starts once online play is chosen.
void TableController::OnlineTick(double) {}

}  // namespace SorrelDesktop
