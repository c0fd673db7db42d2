/*
 * Builds the JSON request texts for the coin service by joining strings, without a JSON library.
 * Round makes its request in one piece, while an online request with an action takes two steps:
 * OnlineAction makes the inner object, which Online can then embed. Text values pass through Quote
 * and cards through CardList, which keeps the joined text valid JSON.
 */
#include "doudizhu/controller/CoinRequestWriter.h"

#include "base/SecureRandom.h"

namespace SorrelDesktop {

namespace {

constexpr char Hex[] = "0123456789abcdef";

std::string CardList(const DoudizhuGame::Cards& cards) {
    std::string text = "[";
    for (std::size_t r = 0; r < cards.size(); ++r) {
        if (r > 0) {
            text += ',';
        }
        text += std::to_string(cards[r]);
    }
    return text + "]";
}

}  // namespace

std::string CoinRequestWriter::NewRequestId() {
    // Never the seeded table generator: identifiers must not repeat across
    // visits that happen to share a seed.
    return SecureRandom::Hex(16);
}

std::string CoinRequestWriter::Quote(const std::string& value) {
    std::string text = "\"";
    for (const char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            text += '\\';
            text += c;
        } else if (byte < 0x20) {
            text += "\\u00";
            text += Hex[byte >> 4];
            text += Hex[byte & 0xFu];
        } else {
            text += c;
        }
    }
    return text + "\"";
}

std::string CoinRequestWriter::Round(const std::string& kind, const std::string& requestId,
                                     const std::string& roundId, int revision, int value,
                                     const DoudizhuGame::Cards& cards, const std::string& level) {
    std::string text = "{\"kind\":" + Quote(kind) + ",\"rulesVersion\":2,\"pipelineVersion\":2" +
                       ",\"requestId\":" + Quote(requestId) + ",\"roundId\":" + Quote(roundId) +
                       ",\"revision\":" + std::to_string(revision) +
                       ",\"value\":" + std::to_string(value) + ",\"cards\":" + CardList(cards);
    // An empty level leaves the key out instead of sending an empty string.
    if (!level.empty()) {
        text += ",\"level\":" + Quote(level);
    }
    return text + "}";
}

std::string CoinRequestWriter::OnlineAction(const std::string& kind, int value,
                                            const DoudizhuGame::Cards& cards) {
    return "{\"kind\":" + Quote(kind) + ",\"value\":" + std::to_string(value) +
           ",\"cards\":" + CardList(cards) + "}";
}

std::string CoinRequestWriter::Online(const std::string& kind, const std::string& requestId,
                                      int tableId, const std::string& seatToken,
                                      const std::string& roundId, int revision, int afterEvent,
                                      const std::string& action) {
    std::string text = "{\"kind\":" + Quote(kind) + ",\"requestId\":" + Quote(requestId) +
                       ",\"tableId\":" + std::to_string(tableId) +
                       ",\"seatToken\":" + Quote(seatToken) + ",\"roundId\":" + Quote(roundId) +
                       ",\"revision\":" + std::to_string(revision) +
                       ",\"afterEvent\":" + std::to_string(afterEvent);
    // The action must already be a JSON object, since it is inserted unquoted; Quote would turn it
    // into a string.
    if (!action.empty()) {
        text += ",\"action\":" + action;
    }
    return text + "}";
}

}  // namespace SorrelDesktop
