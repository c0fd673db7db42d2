/*
 * Passes coin requests to a server over HTTP or to a service in this process; the constructor
 * makes exactly one of the two, and the other pointer stays null. Replies from either side join
 * one queue, from which TakeReply hands out the oldest.
 */
#include "desktop/CoinLink.h"

#include <utility>

namespace SorrelDesktop::Desktop {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string EncodeBase64(const std::string& bytes) {
    std::string text;
    // Room for whole groups of four: 4 bytes need (4 + 2) / 3 * 4 = 8 characters.
    text.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t left = bytes.size() - i;
        // Through unsigned char, as a negative char would set bits outside its place in the group.
        std::uint32_t group = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i]))
                              << 16;
        if (left > 1) {
            group |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8;
        }
        if (left > 2) {
            group |= static_cast<unsigned char>(bytes[i + 2]);
        }
        text += kAlphabet[(group >> 18) & 63];
        text += kAlphabet[(group >> 12) & 63];
        // Padding stands for missing bytes: "M" (77) gives indexes 19 and 16, so "TQ==".
        text += left > 1 ? kAlphabet[(group >> 6) & 63] : '=';
        text += left > 2 ? kAlphabet[group & 63] : '=';
    }
    return text;
}

}  // namespace

CoinLink::CoinLink(Coin::CoinServiceOptions options,
                   std::optional<CoinHttpTransportSettings> serverSettings) {
    if (serverSettings) {
        // The callback holds `this`, so the link must stay at its address while the transport
        // lives.
        server = std::make_unique<CoinHttpTransport>(
            std::move(*serverSettings),
            [this](const std::string& reply) { replies.push_back(reply); });
    } else {
        service = std::make_unique<Coin::CoinService>(std::move(options));
    }
}

void CoinLink::Request(const std::string& request, double now) {
    if (server) {
        server->Send(request);
    } else {
        replies.push_back(service->Handle(request, now));
    }
}

void CoinLink::Tick(double now) {
    if (service) {
        service->Tick(now);
    }
}

std::optional<std::string> CoinLink::TakeReply() {
    if (server) {
        // Nothing else here polls the transport, so TakeReply must be called regularly.
        server->Poll();
    }
    if (replies.empty()) {
        return std::nullopt;
    }
    std::string reply = std::move(replies.front());
    replies.pop_front();
    return reply;
}

std::string CoinLink::Command(const std::string& reply) {
    return "coins:" + EncodeBase64(reply);
}

}  // namespace SorrelDesktop::Desktop
