/*
 * Takes a request text apart from left to right, giving up at the first part that does not read.
 * "7:2:h2e2 h9g7" becomes ticket "7", level 2 and two moves, and "7:2:" has no moves. Parse relies
 * on ReadTicket for the first part, so both accept the same tickets.
 */
#include "desktop/engine/EngineRequest.h"

#include <cstdint>
#include <utility>

#include "base/Integers.h"
#include "xiangqi/rules/XiangqiGame.h"

namespace SorrelDesktop::Desktop {

std::optional<std::string> EngineRequest::ReadTicket(std::string_view text) {
    const auto colon = text.find(':');
    if (colon == std::string_view::npos) {
        return std::nullopt;
    }
    const auto ticket = text.substr(0, colon);
    if (!ParseInt64(ticket)) {
        return std::nullopt;
    }
    // The original digits are returned, not the parsed number, so the ticket goes back exactly as
    // it came.
    return std::string(ticket);
}

std::optional<EngineRequest> EngineRequest::Parse(std::string_view text) {
    auto ticket = ReadTicket(text);
    if (!ticket) {
        return std::nullopt;
    }
    const auto rest = text.substr(ticket->size() + 1);
    const auto colon = rest.find(':');
    if (colon == std::string_view::npos) {
        return std::nullopt;
    }
    EngineRequest request;
    request.Ticket = std::move(*ticket);
    const auto level = ParseInt32(rest.substr(0, colon));
    if (!level) {
        return std::nullopt;
    }
    // No range is tested here, as the number may also be a think time.
    request.Level = *level;
    auto moves = rest.substr(colon + 1);
    if (const auto start = moves.find(':'); start != std::string_view::npos) {
        // A position text has its ranks between slashes; moves never do.
        const auto position = moves.substr(0, start);
        // An empty position, as in "7:2::h2e2", has no slash and is refused too.
        if (position.find('/') == std::string_view::npos) {
            return std::nullopt;
        }
        request.Position = position;
        moves.remove_prefix(start + 1);
    }
    while (!moves.empty()) {
        const auto space = moves.find(' ');
        const auto move = moves.substr(0, space);
        if (!XiangqiGame::MoveText(move)) {
            return std::nullopt;
        }
        request.Moves.emplace_back(move);
        if (space == std::string_view::npos) {
            break;
        }
        moves.remove_prefix(space + 1);
        // A space must be followed by another move, so a trailing one refuses the request.
        if (moves.empty()) {
            return std::nullopt;
        }
    }
    return request;
}

}  // namespace SorrelDesktop::Desktop
