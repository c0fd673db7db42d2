#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "coin/CoinService.h"
#include "coin/server/HttpListener.h"
#include "coin/server/RateLimiter.h"

namespace SorrelDesktop::Coin {

class CoinStoreError;
class PlayerAccounts;

struct CoinHttpSettings {
    std::string address = "127.0.0.1";
    // 0: any free port.
    int port = 0;
    // Both set: HTTPS with this PEM certificate chain and key.
    std::string tlsCertificate;
    std::string tlsKey;
    // Threads that serve; 0: four per core.
    int threads = 0;
    double idleSeconds = 120;
    double requestSeconds = 10;
    int connectionsPerAddress = 64;
    // New accounts one address (an IPv6 /64) may register in an hour.
    int registrationsPerHour = 5;
    // Registration only with an invitation the operator made.
    bool invitationOnly = false;
    // Requests one account may send each second, on average over ten seconds.
    double accountRequestsPerSecond = 10;
    // The `now` of the service in seconds; default: a steady clock.
    std::function<double()> clock;
    // Registration times; default: the system clock.
    std::function<std::int64_t()> utcSeconds;
};

// The coin service over HTTP(S):
//   POST /v1/register  {"nickname":"…","invitation":"…"} -> 201
//                      {"ok":true,"account":"…","token":"…"}
//   POST /v1/coins     a request text of the coin protocol, with the header
//                      "Authorization: Bearer ACCOUNT.TOKEN" -> 200 and the reply text
// A request without a valid credential gets 401 and never reaches the
// service; 403 refuses a registration without a valid invitation where one
// is needed, 429 one address's registrations or one account's requests
// beyond their limits. Bodies over MaxBodyBytes get 413.
class CoinHttpServer {
  public:
    static constexpr std::size_t MaxBodyBytes = 4096;

    // Raises std::runtime_error when the certificate or key cannot be loaded.
    CoinHttpServer(CoinService& service, PlayerAccounts& accounts, CoinHttpSettings settings);
    ~CoinHttpServer();
    CoinHttpServer(const CoinHttpServer&) = delete;
    CoinHttpServer& operator=(const CoinHttpServer&) = delete;

    // Binds, then serves and ticks the service on threads of its own. Returns
    // the port bound; raises std::runtime_error when it cannot listen.
    int Start();
    // Stops serving. Safe to call twice.
    void Stop();
    // From Start until Stop.
    bool Serving() const { return http.Serving(); }

  private:
    // Whether the request goes to a thread that may wait (checked on the
    // event loop, before the credential is: it only chooses the thread).
    bool HoldsItsThread(const HttpRequest& request);
    void Route(const HttpRequest& request, const HttpListener::Respond& respond);
    HttpReply Register(const HttpRequest& request);
    void Coins(const HttpRequest& request, const HttpListener::Respond& respond);
    // The rest of a request to the service, once its credential is checked.
    void Authenticated(const HttpRequest& request, const HttpListener::Respond& respond, double now,
                       const std::optional<CoinCaller>& caller);
    // The credential and the rest in one transaction of the store; the
    // reply goes out once it committed.
    void AuthenticatedWithin(const HttpRequest& request, const HttpListener::Respond& respond,
                             double now, std::string_view account, std::string_view token);
    static void Unavailable(const CoinStoreError& error, const HttpListener::Respond& respond);
    void TickLoop();

    CoinService& service;
    PlayerAccounts& accounts;
    CoinHttpSettings settings;
    RateLimiter registrations;
    RateLimiter requests;
    // Wrong credentials per address: guessing costs a lookup each.
    RateLimiter refusals;
    HttpListener http;
    std::thread ticker;
    std::mutex tickMutex;
    std::condition_variable tickWake;
    bool stopping = false;
};

}  // namespace SorrelDesktop::Coin
