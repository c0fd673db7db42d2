#pragma once

#include <algorithm>
#include <string>

#include "coin/CoinService.h"
#include "doudizhu/controller/CoinReplyReader.h"
#include "doudizhu/controller/CoinRequestWriter.h"
#include "doudizhu/rules/DoudizhuGame.h"

namespace SorrelDesktop::Testing {

// Another player at the table, played by the test straight at the coin
// service: it sits, polls, and takes the smallest step whenever it is its turn.
struct OtherPlayer {
    Coin::CoinCaller caller;
    std::string token;
    std::string roundId;
    int revision = 0;

    CoinReply Send(Coin::CoinService& service, const std::string& kind, double now,
                   const std::string& action = "") {
        const std::string request = CoinRequestWriter::Online(
            kind, CoinRequestWriter::NewRequestId(), 1, token, roundId, revision, 0, action);
        const CoinReply reply = CoinReplyReader::Read(service.Handle(caller, request, now));
        if (reply.ok) {
            token = reply.seatToken;
            roundId = reply.roundId;
            revision = reply.revision;
        }
        return reply;
    }

    // No bid, no double, a pass, or the lowest single when leading.
    void Act(Coin::CoinService& service, double now) {
        const CoinReply state = Send(service, "online.poll", now);
        if (!state.game || state.game->turn != 0) {
            return;
        }
        const CoinState& game = *state.game;
        DoudizhuGame::Cards cards{};
        std::string kind = "pass";
        if (game.phase == DoudizhuGame::BID) {
            kind = "bid";
        } else if (game.phase == DoudizhuGame::DOUBLE) {
            kind = "double";
        } else if (game.phase != DoudizhuGame::PLAY) {
            return;
        } else if (game.targetPlayer < 0) {
            kind = "play";
            const auto lowest = std::find_if(game.hand0.begin(), game.hand0.end(),
                                             [](std::int32_t n) { return n > 0; });
            cards[static_cast<std::size_t>(lowest - game.hand0.begin())] = 1;
        }
        Send(service, "online.move", now, CoinRequestWriter::OnlineAction(kind, 0, cards));
    }
};

}  // namespace SorrelDesktop::Testing
