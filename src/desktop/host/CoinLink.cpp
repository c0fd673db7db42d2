/*
 * Passes coin requests either to a coin server or to an in-process service run on a worker queue,
 * and gathers the replies of both in one queue guarded by repliesMutex. The constructor picks one
 * of the two for the object's lifetime, and the other pointers stay null, which is what the
 * methods test. The owner sends with Request and collects with TakeReply.
 */
#include "desktop/host/CoinLink.h"

#include <utility>

#include "base/Base64.h"

namespace SorrelDesktop::Desktop {

CoinLink::CoinLink(Coin::CoinServiceOptions options,
                   std::optional<CoinHttpTransportSettings> serverSettings,
                   const std::string& nickname)
    : caller(options.localPlayer) {
    caller.nickname = nickname;
    if (serverSettings) {
        serverSettings->nickname = nickname;
        server = std::make_unique<CoinHttpTransport>(std::move(*serverSettings),
                                                     [this](const std::string& reply) {
                                                         const std::lock_guard lock(repliesMutex);
                                                         replies.push_back(reply);
                                                     });
    } else {
        service = std::make_unique<Coin::CoinService>(std::move(options));
        worker = std::make_unique<Platform::Shared::WorkerQueue>();
    }
}

void CoinLink::Request(const std::string& request, double now) {
    if (server) {
        server->Send(request);
        return;
    }
    // The caller as it is now: the name may change before the worker gets to it.
    worker->Post([this, asking = caller, request, now] {
        // Handled outside the lock, so TakeReply waits at most for a push, not for the service's
        // work.
        std::string reply = service->Handle(asking, request, now);
        const std::lock_guard lock(repliesMutex);
        replies.push_back(std::move(reply));
    });
}

void CoinLink::Settle() {
    if (worker) {
        worker->WaitIdle();
    }
}

void CoinLink::SetNickname(const std::string& nickname) {
    caller.nickname = nickname;
}

void CoinLink::Tick(double now) {
    if (service) {
        service->Tick(now);
    }
}

std::optional<std::string> CoinLink::TakeReply() {
    if (server) {
        // Polled before the lock is taken: the server's callback locks repliesMutex itself, and a
        // std::mutex must not be locked twice by one thread.
        server->Poll();
    }
    const std::lock_guard lock(repliesMutex);
    if (replies.empty()) {
        return std::nullopt;
    }
    std::string reply = std::move(replies.front());
    replies.pop_front();
    return reply;
}

std::string CoinLink::Command(const std::string& reply) {
    // In standard Base64 the reply {} becomes "coins:e30=", so quotes and line breaks in the JSON
    // never show in the command.
    return "coins:" + Base64::Encode(reply);
}

}  // namespace SorrelDesktop::Desktop
