/*
 * Takes registrations and coin requests over HTTP, checks credentials and limits, and passes what
 * it accepts to the coin service. HoldsItsThread chooses the kind of thread for a request and
 * Route handles it, answering through a callback that may be called after the handler has
 * returned. A coin request with a credential has it checked in one of three ways, on the spot,
 * inside a store transaction or later on the loop, and all three go on in Authenticated. A ticker
 * thread drives the service by the same clock the requests use, and Stop ends it before the
 * listener.
 */
#include "coin/server/CoinHttpServer.h"

#include <chrono>
#include <cmath>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

#include "base/OnlineName.h"
#include "coin/CoinService.h"
#include "coin/CoinStore.h"
#include "coin/server/PlayerAccounts.h"

namespace SorrelDesktop::Coin {

namespace {

using Json = nlohmann::ordered_json;

// The pause between two ticks, counted from the end of the one before, so a slow tick delays the
// next rather than overlapping it.
constexpr auto TickInterval = std::chrono::milliseconds(250);
// Seconds of requests an account may send at once.
constexpr double RequestBurstSeconds = 10;
// Per address; the constructor allows twice as many, 40, at once.
constexpr double RefusalsPerSecond = 20;
constexpr int ThreadsPerCore = 4;

// Both are views into the header they were read from, which must outlive them.
struct Credential {
    std::string_view account;
    std::string_view token;
};

// "Bearer ACCOUNT.TOKEN", the scheme in any case.
std::optional<Credential> BearerCredential(std::string_view header) {
    constexpr std::string_view scheme = "bearer ";
    // At least one character has to follow the scheme and its space.
    if (header.size() <= scheme.size()) {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < scheme.size(); ++i) {
        const char c = header[i];
        if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != scheme[i]) {
            return std::nullopt;
        }
    }
    const std::string_view value = header.substr(scheme.size());
    // Splits at the first dot: "Bearer 12.ab" gives account "12" and token "ab". Neither part is
    // checked here, so either may be empty.
    const std::size_t dot = value.find('.');
    if (dot == std::string_view::npos) {
        return std::nullopt;
    }
    return Credential{value.substr(0, dot), value.substr(dot + 1)};
}

HttpReply Refusal(int status, const std::string& message) {
    return HttpReply{status, Json{{"ok", false}, {"message", message}}.dump(), {}};
}

// The wait is rounded up to whole seconds and is at least 1: 0.2 gives 1 and 2.3 gives 3, so a
// client that obeys the header does not come back too early.
HttpReply TooMany(const std::string& message, double wait) {
    HttpReply reply = Refusal(429, message);
    reply.headers.emplace_back(
        "Retry-After", std::to_string(std::max<long long>(1, std::llround(std::ceil(wait)))));
    return reply;
}

// hardware_concurrency may return 0 when the number of cores is unknown, so it counts as at least
// one: 4 threads then, 32 on 8 cores.
HttpListenerSettings ListenerSettings(const CoinHttpSettings& settings) {
    HttpListenerSettings listener;
    listener.address = settings.address;
    listener.port = settings.port;
    listener.tlsCertificate = settings.tlsCertificate;
    listener.tlsKey = settings.tlsKey;
    // A request may wait for a sync of the disk; a waiting thread costs
    // nothing, so there are several per core.
    listener.threads =
        settings.threads > 0
            ? settings.threads
            : ThreadsPerCore * static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    listener.idleSeconds = settings.idleSeconds;
    listener.requestSeconds = settings.requestSeconds;
    listener.connectionsPerAddress = settings.connectionsPerAddress;
    listener.maxBodyBytes = CoinHttpServer::MaxBodyBytes;
    return listener;
}

}  // namespace

// The initialisers read the member settings, not the argument it was moved from; this needs
// settings to stay declared before the limiters and the listener. With the defaults an address may
// make 5 registrations at once and regains them at 5 / 3600 a second, and an account may send 10 *
// 10 = 100 requests at once.
CoinHttpServer::CoinHttpServer(CoinService& coinService, PlayerAccounts& players,
                               CoinHttpSettings serverSettings)
    : service(coinService),
      accounts(players),
      settings(std::move(serverSettings)),
      registrations(std::max(1, settings.registrationsPerHour) / 3600.0,
                    std::max(1, settings.registrationsPerHour)),
      requests(settings.accountRequestsPerSecond,
               std::max(1.0, settings.accountRequestsPerSecond * RequestBurstSeconds)),
      refusals(RefusalsPerSecond, 2 * RefusalsPerSecond),
      http(
          ListenerSettings(settings),
          [this](const HttpRequest& request, const HttpListener::Respond& respond) {
              Route(request, respond);
          },
          [this](const HttpRequest& request) { return HoldsItsThread(request); }) {
    // Filled in before Start, since both the ticker and the request handlers call the clock
    // without checking it. The default counts seconds from the construction of the server and does
    // not jump when the system time is set.
    if (!settings.clock) {
        const auto start = std::chrono::steady_clock::now();
        settings.clock = [start] {
            return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        };
    }
    if (!settings.utcSeconds) {
        settings.utcSeconds = [] {
            return std::chrono::duration_cast<std::chrono::seconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                .count();
        };
    }
}

CoinHttpServer::~CoinHttpServer() {
    Stop();
}

int CoinHttpServer::Start() {
    // The listener goes first: if it raises, no ticker thread has been started that would need
    // joining.
    const int port = http.Start();
    ticker = std::thread([this] { TickLoop(); });
    return port;
}

void CoinHttpServer::Stop() {
    {
        std::lock_guard lock(tickMutex);
        // Set under the mutex, so that it cannot fall between the ticker's look at the flag and
        // its going to sleep, which would lose the wake-up.
        stopping = true;
    }
    tickWake.notify_all();
    // False on a second call, or when Start never ran. The join waits for a tick that is under
    // way.
    if (ticker.joinable()) {
        ticker.join();
    }
    http.Stop();
}

void CoinHttpServer::TickLoop() {
    std::unique_lock lock(tickMutex);
    // wait_for returns the value of stopping: false after a full interval, which means a tick is
    // due, and true as soon as Stop has set it.
    while (!tickWake.wait_for(lock, TickInterval, [this] { return stopping; })) {
        // Given up during the tick, so that Stop can set the flag without waiting for the service.
        lock.unlock();
        service.Tick(settings.clock());
        lock.lock();
    }
}

// Looks at the target but not the method: a GET of /v1/register also gets such a thread, and then
// its 404 from Route.
bool CoinHttpServer::HoldsItsThread(const HttpRequest& request) {
    // A registration is on disk before its reply and holds its thread
    // meanwhile; computer seats that search hold it while they think.
    // Everything else answers at once or when its settlement is on disk.
    if (request.target == "/v1/register") {
        return true;
    }
    const std::optional<Credential> credential = BearerCredential(request.authorization);
    return request.target == "/v1/coins" && credential &&
           service.MaySearch(std::string(credential->account), request.body);
}

void CoinHttpServer::Route(const HttpRequest& request, const HttpListener::Respond& respond) {
    const bool post = request.method == "POST";
    if (post && request.target == "/v1/register") {
        respond(Register(request));
    } else if (post && request.target == "/v1/coins") {
        Coins(request, respond);
    } else {
        respond(Refusal(404, "not found"));
    }
}

HttpReply CoinHttpServer::Register(const HttpRequest& request) {
    std::string nickname;
    std::optional<std::string> invitation;
    // An empty body is allowed and registers with an empty nickname and no invitation.
    if (!request.body.empty()) {
        // With exceptions off, text that is not JSON yields a discarded value; it is no object and
        // so gets the 400 below.
        const Json body = Json::parse(request.body, nullptr, false);
        const auto field = [&body](const char* key) {
            return body.is_object() ? body.find(key) : body.end();
        };
        const auto name = field("nickname");
        const auto code = field("invitation");
        if (!body.is_object() || (name != body.end() && !name->is_string()) ||
            (code != body.end() && !code->is_string())) {
            return Refusal(400, R"(expected {"nickname":"…"})");
        }
        if (name != body.end()) {
            nickname = name->get<std::string>();
        }
        if (code != body.end()) {
            invitation = code->get<std::string>();
        }
    }
    if (nickname.size() > OnlineName::MaxSentBytes) {
        return Refusal(400, "nickname too long");
    }
    if (settings.invitationOnly && !invitation) {
        return Refusal(403, "registration needs an invitation");
    }
    // The form of the request is checked before this point, so a malformed one uses up none of the
    // address's registrations. A wrong invitation does, because it is only looked up afterwards.
    const double now = settings.clock();
    if (!registrations.Take(request.peer, now)) {
        return TooMany("too many registrations from this address",
                       registrations.Wait(request.peer, now));
    }
    try {
        // An open server passes no invitation on, even if the player sent one.
        const std::optional<PlayerAccounts::Registration> made =
            accounts.Register(nickname, settings.utcSeconds(),
                              settings.invitationOnly ? invitation : std::optional<std::string>());
        if (!made) {
            return Refusal(403, "unknown or used invitation");
        }
        // The reply carries the token itself, so no cache may store it.
        return HttpReply{
            201,
            Json{{"ok", true}, {"account", made->account}, {"token", made->token}}.dump(),
            {{"Cache-Control", "no-store"}}};
    } catch (const CoinStoreError& e) {
        std::cerr << "sorrel-coin-server: " << e.what() << '\n';
        return Refusal(503, "accounts unavailable");
    }
}

void CoinHttpServer::Coins(const HttpRequest& request, const HttpListener::Respond& respond) {
    const double now = settings.clock();
    const std::optional<Credential> credential = BearerCredential(request.authorization);
    // Goes on without a caller, so that a missing credential gets the same 401 as a wrong one and
    // counts as a refusal.
    if (!credential) {
        Authenticated(request, respond, now, std::nullopt);
        return;
    }
    // Only looks at the allowance; Authenticated takes from it when a credential is refused, so
    // valid requests do not use it up. Checked before the store is asked, which spares the lookup.
    if (refusals.Wait(request.peer, now) > 0) {
        respond(TooMany("too many refused credentials from this address",
                        refusals.Wait(request.peer, now)));
        return;
    }
    // A request with a transaction holds its loop for it anyway: waiting for
    // its credential apart only costs it more (measured).
    const DescriptorWait wait =
        CoinService::OnlyReads(request.body) ? http.LoopWait() : DescriptorWait{};
    // An empty wait means the request does not only read, or that there is no loop to wait on
    // here. Requests against the computer then share one transaction with their credential check.
    if (!wait && CoinService::AgainstTheComputer(request.body)) {
        AuthenticatedWithin(request, respond, now, credential->account, credential->token);
        return;
    }
    if (!wait) {
        std::optional<CoinCaller> caller;
        try {
            caller = accounts.Authenticate(credential->account, credential->token);
        } catch (const CoinStoreError& e) {
            Unavailable(e, respond);
            return;
        }
        Authenticated(request, respond, now, caller);
        return;
    }
    // The loop serves other connections until the store has answered.
    accounts.AuthenticateLater(credential->account, credential->token, wait,
                               [this, request, respond, now](std::optional<CoinCaller> caller,
                                                             std::exception_ptr failure) {
                                   // The lambda holds copies of the request and the callback,
                                   // since Coins may have returned by now. Failures have to become
                                   // replies here, where no caller of Coins would see them.
                                   try {
                                       if (failure) {
                                           std::rethrow_exception(failure);
                                       }
                                       Authenticated(request, respond, now, caller);
                                   } catch (const CoinStoreError& e) {
                                       Unavailable(e, respond);
                                   } catch (...) {
                                       respond(Refusal(500, "internal error"));
                                   }
                               });
}

// Runs the credential check and the request in one transaction. The service is given hold instead
// of respond, which keeps a reply back until end has recorded how the transaction went.
void CoinHttpServer::AuthenticatedWithin(const HttpRequest& request,
                                         const HttpListener::Respond& respond, double now,
                                         std::string_view account, std::string_view token) {
    // A reply made inside the transaction waits for its commit; one made
    // later (a store that settles on a thread of its own) goes out as it
    // comes; none goes out after the transaction failed.
    struct Held {
        std::mutex mutex;
        bool ended = false;
        bool failed = false;
        std::optional<HttpReply> reply;
    };
    // Shared with hold, which the service may keep and call after this method has returned.
    const auto held = std::make_shared<Held>();
    const HttpListener::Respond hold = [held, respond](HttpReply reply) {
        std::unique_lock lock(held->mutex);
        // Three cases: before the end the reply is kept, after a failure it is dropped, and after
        // a commit it is sent directly.
        if (!held->ended) {
            held->reply = std::move(reply);
            return;
        }
        if (held->failed) {
            return;
        }
        // Released first, so that the listener's callback does not run under this lock.
        lock.unlock();
        respond(std::move(reply));
    };
    const auto end = [&held](bool failed) {
        std::lock_guard lock(held->mutex);
        held->ended = true;
        held->failed = failed;
        std::optional<HttpReply> reply = std::move(held->reply);
        // Moving from an optional leaves it engaged, so it is emptied explicitly.
        held->reply.reset();
        return reply;
    };
    try {
        accounts.AuthenticateWithin(account, token, [&](const std::optional<CoinCaller>& caller) {
            // A run again after a conflict makes its own reply.
            {
                std::lock_guard lock(held->mutex);
                held->reply.reset();
            }
            Authenticated(request, hold, now, caller);
        });
    } catch (const CoinStoreError& e) {
        // Drops the kept reply and silences later ones, which leaves the 503 as the only answer.
        end(true);
        Unavailable(e, respond);
        return;
    }
    // Empty when the service has not replied yet; its reply then goes out through hold when it
    // comes.
    if (std::optional<HttpReply> reply = end(false)) {
        respond(std::move(*reply));
    }
}

// The cause goes to the server's error output, while the client only learns that the accounts are
// unavailable.
void CoinHttpServer::Unavailable(const CoinStoreError& error,
                                 const HttpListener::Respond& respond) {
    std::cerr << "sorrel-coin-server: " << error.what() << '\n';
    respond(Refusal(503, "accounts unavailable"));
}

void CoinHttpServer::Authenticated(const HttpRequest& request, const HttpListener::Respond& respond,
                                   double now, const std::optional<CoinCaller>& caller) {
    if (!caller) {
        // Each refusal uses up some of the address's allowance; once it is spent, Coins answers
        // 429 without a lookup.
        refusals.Take(request.peer, now);
        HttpReply reply = Refusal(401, "unknown account or token");
        reply.headers.emplace_back("WWW-Authenticate", R"(Bearer realm="sorrel-coins")");
        respond(std::move(reply));
        return;
    }
    // Taken only after the credential was accepted, so wrong tokens sent in an account's name use
    // none of its requests.
    if (!requests.Take(caller->account, now)) {
        respond(
            TooMany("too many requests from this account", requests.Wait(caller->account, now)));
        return;
    }
    // The callback is captured by value because the service may reply after this method has
    // returned.
    service.Handle(*caller, request.body, now, [respond](std::string reply) {
        respond(HttpReply{200, std::move(reply), {{"Cache-Control", "no-store"}}});
    });
}

}  // namespace SorrelDesktop::Coin
