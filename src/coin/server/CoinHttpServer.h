#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace SorrelDesktop::Coin {

class CoinService;
class PlayerAccounts;

struct CoinHttpSettings {
    std::string address = "127.0.0.1";
    // 0: any free port.
    int port = 0;
    // Both set: HTTPS with this PEM certificate chain and key.
    std::string tlsCertificate;
    std::string tlsKey;
    // Connections served at once; each polling player keeps one open.
    int connections = 76;
    // The `now` of the service in seconds; default: a steady clock.
    std::function<double()> clock;
    // Registration times; default: the system clock.
    std::function<std::int64_t()> utcSeconds;
};

// The coin service over HTTP(S):
//   POST /v1/register  {"nickname":"…"} -> 201 {"ok":true,"account":"…","token":"…"}
//   POST /v1/coins     a request text of the coin protocol, with the header
//                      "Authorization: Bearer ACCOUNT.TOKEN" -> 200 and the reply text
// A request without a valid credential gets 401 and never reaches the
// service. Bodies over MaxBodyBytes get 413.
class CoinHttpServer {
  public:
    static constexpr std::size_t MaxBodyBytes = 4096;

    // Raises std::runtime_error when the certificate or key cannot be loaded.
    CoinHttpServer(CoinService& service, PlayerAccounts& accounts, CoinHttpSettings settings);
    ~CoinHttpServer();
    CoinHttpServer(const CoinHttpServer&) = delete;
    CoinHttpServer& operator=(const CoinHttpServer&) = delete;

    // Binds, then serves and ticks the service on threads of its own. Returns
    // the port bound; raises std::runtime_error when it cannot bind.
    int Start();
    // Lets the requests under way finish, then stops. Safe to call twice.
    void Stop();
    // From Start until Stop, unless serving failed on its own.
    bool Serving() const { return serving; }

  private:
    void Register(const httplib::Request& request, httplib::Response& response);
    void Coins(const httplib::Request& request, httplib::Response& response);
    void TickLoop();

    CoinService& service;
    PlayerAccounts& accounts;
    CoinHttpSettings settings;
    std::unique_ptr<httplib::Server> http;
    std::atomic<bool> serving{false};
    std::thread listener;
    std::thread ticker;
    std::mutex tickMutex;
    std::condition_variable tickWake;
    bool stopping = false;
};

}  // namespace SorrelDesktop::Coin
