#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "doudizhu/controller/TableController.h"

namespace SorrelDesktop {

namespace {

// Values the service sent us go back inside the next request; escaping keeps
// them from changing its shape.
std::string JsonString(const std::string& value) {
    std::string out = "\"";
    for (const char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20) {
            static const char* const hex = "0123456789abcdef";
            out += "\\u00";
            out += hex[byte >> 4];
            out += hex[byte & 0x0F];
        } else {
            out += c;
        }
    }
    return out + "\"";
}

}  // namespace

void TableController::CoinAction(const std::string& kind, double now, int value,
                                 const std::optional<DoudizhuGame::Cards>& cards) {
    (void)now;
    if (!CoinTransport) {
        return;
    }
    if (Game.phase == DoudizhuGame::PREVIEW && kind != "sync") {
        Feedback(Game.briefTurn());
        return;
    }
    if (Online) {
        return;
    }
    coinRequestId = NewRequestId();
    coinKind = kind;
    std::string text =
        "{\"kind\":" + JsonString(kind) +
        ",\"rulesVersion\":2,\"pipelineVersion\":2,\"requestId\":" + JsonString(coinRequestId) +
        ",\"roundId\":" + JsonString(RoundId) + ",\"revision\":" + std::to_string(CoinRevision) +
        ",\"value\":" + std::to_string(value) + ",\"cards\":[";
    const DoudizhuGame::Cards sent = cards.value_or(DoudizhuGame::Cards{});
    for (std::size_t r = 0; r < sent.size(); ++r) {
        text += (r == 0 ? "" : ",") + std::to_string(sent[r]);
    }
    PendingCoinRequest = text + "]}";

    CoinBusy = true;
    CoinRetry = false;
    NextComputer = Never;
    if (kind != "computer" && kind != "sync") {
        pendingAnnouncement.clear();
        if (StopSpeech) {
            StopSpeech();
        }
        Click();
    }
    CoinTransport(PendingCoinRequest);
}

// Only the coin-backed round fills computerSteps, and applying its receipts
// belongs with it.
void TableController::AcceptCoinReceipt(
    const CoinReceipt&, const std::optional<std::vector<std::optional<CoinReceipt>>>&, double) {}

void TableController::UpdatePreviewClock(double now) {
    if (Game.phase != DoudizhuGame::PREVIEW) {
        Game.previewRemainingSeconds = 0;
        return;
    }
    const double left = std::ceil(previewDeadline - now);
    Game.previewRemainingSeconds =
        left > 0 ? static_cast<int>(std::min(left, double{std::numeric_limits<int>::max()})) : 0;
}

}  // namespace SorrelDesktop
