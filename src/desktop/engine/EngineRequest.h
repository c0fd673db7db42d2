#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace SorrelDesktop::Desktop {

// The chess table's engine request, "ticket:level:moves": the ticket to hand
// back unchanged, the level index and the game's moves from the start in the
// table's move text, separated by single spaces (empty before any move). A
// game that began from another position names it before its moves,
// "ticket:level:position:moves". An analysis request has the same form with
// the think time in milliseconds in place of the level.
struct EngineRequest {
    std::string Ticket;
    int Level = 0;
    // The position text the moves start from; empty for the opening position.
    std::string Position;
    std::vector<std::string> Moves;

    // The ticket alone, so that a request whose rest does not read can still
    // be answered; absent when the text does not start with a 64-bit integer
    // and a colon.
    static std::optional<std::string> ReadTicket(std::string_view text);
    // Absent unless every part reads; legality of the moves is not tested.
    static std::optional<EngineRequest> Parse(std::string_view text);
};

}  // namespace SorrelDesktop::Desktop
