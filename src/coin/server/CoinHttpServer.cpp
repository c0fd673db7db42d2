#include "coin/server/CoinHttpServer.h"

#include <httplib.h>
#include <openssl/ssl.h>

#include <chrono>
#include <iostream>
#include <optional>
#include <stdexcept>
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

constexpr const char* JsonType = "application/json; charset=utf-8";
constexpr auto TickInterval = std::chrono::milliseconds(250);
constexpr time_t IoTimeoutSeconds = 10;
constexpr time_t KeepAliveSeconds = 5;
constexpr std::size_t KeepAliveRequests = 1000;

struct Credential {
    std::string_view account;
    std::string_view token;
};

// "Bearer ACCOUNT.TOKEN", the scheme in any case.
std::optional<Credential> BearerCredential(std::string_view header) {
    constexpr std::string_view scheme = "bearer ";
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
    const std::size_t dot = value.find('.');
    if (dot == std::string_view::npos) {
        return std::nullopt;
    }
    return Credential{value.substr(0, dot), value.substr(dot + 1)};
}

std::string StatusText(int status) {
    switch (status) {
        case 400:
            return "bad request";
        case 404:
            return "not found";
        case 413:
            return "request body too large";
        default:
            return "refused";
    }
}

void Refuse(httplib::Response& response, int status, const std::string& message) {
    response.status = status;
    response.set_content(Json{{"ok", false}, {"message", message}}.dump(), JsonType);
}

}  // namespace

CoinHttpServer::CoinHttpServer(CoinService& coinService, PlayerAccounts& players,
                               CoinHttpSettings serverSettings)
    : service(coinService), accounts(players), settings(std::move(serverSettings)) {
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
    if (!settings.tlsCertificate.empty()) {
        auto tls = std::make_unique<httplib::SSLServer>(settings.tlsCertificate.c_str(),
                                                        settings.tlsKey.c_str());
        if (!tls->is_valid() ||
            SSL_CTX_set_min_proto_version(tls->ssl_context(), TLS1_2_VERSION) != 1) {
            throw std::runtime_error("cannot use the TLS certificate " + settings.tlsCertificate +
                                     " with the key " + settings.tlsKey);
        }
        http = std::move(tls);
    } else {
        http = std::make_unique<httplib::Server>();
    }

    const auto threads = static_cast<std::size_t>(std::max(1, settings.connections));
    http->new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
    http->set_payload_max_length(MaxBodyBytes);
    http->set_read_timeout(IoTimeoutSeconds);
    http->set_write_timeout(IoTimeoutSeconds);
    http->set_keep_alive_timeout(KeepAliveSeconds);
    http->set_keep_alive_max_count(KeepAliveRequests);
    // Small requests and replies: no waiting for more to send.
    http->set_tcp_nodelay(true);
    // The library caps only bodies of a declared length; chunked or
    // compressed ones would be read without a bound.
    http->set_pre_routing_handler([](const httplib::Request& request, httplib::Response& response) {
        if (request.has_header("Transfer-Encoding") ||
            (request.method == "POST" && !request.has_header("Content-Length"))) {
            Refuse(response, 411, "a body needs its Content-Length");
        } else if (request.has_header("Content-Encoding")) {
            Refuse(response, 415, "compressed bodies are not taken");
        } else {
            return httplib::Server::HandlerResponse::Unhandled;
        }
        return httplib::Server::HandlerResponse::Handled;
    });
    http->Post("/v1/register",
               [this](const httplib::Request& request, httplib::Response& response) {
                   Register(request, response);
               });
    http->Post("/v1/coins", [this](const httplib::Request& request, httplib::Response& response) {
        Coins(request, response);
    });
    // Refusals of the library itself (404, 413, …) answer in JSON like ours.
    http->set_error_handler([](const httplib::Request&, httplib::Response& response) {
        if (response.body.empty()) {
            Refuse(response, response.status, StatusText(response.status));
        }
    });
    http->set_exception_handler(
        [](const httplib::Request&, httplib::Response& response, std::exception_ptr error) {
            try {
                std::rethrow_exception(std::move(error));
            } catch (const CoinStoreError& e) {
                std::cerr << "sorrel-coin-server: " << e.what() << '\n';
            } catch (...) {
                // Other messages may quote the request, and with it a seat token.
                std::cerr << "sorrel-coin-server: a request failed unexpectedly\n";
            }
            Refuse(response, 500, "internal error");
        });
}

CoinHttpServer::~CoinHttpServer() {
    Stop();
}

int CoinHttpServer::Start() {
    int port = settings.port;
    if (port == 0) {
        port = http->bind_to_any_port(settings.address);
    } else if (!http->bind_to_port(settings.address, port)) {
        port = -1;
    }
    if (port < 0) {
        throw std::runtime_error("cannot listen on " + settings.address + " port " +
                                 std::to_string(settings.port));
    }
    serving = true;
    listener = std::thread([this] {
        http->listen_after_bind();
        serving = false;
    });
    ticker = std::thread([this] { TickLoop(); });
    // A stop that came before the loop runs would not reach it.
    while (serving && !http->is_running()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return port;
}

void CoinHttpServer::Stop() {
    {
        std::lock_guard lock(tickMutex);
        stopping = true;
    }
    tickWake.notify_all();
    if (ticker.joinable()) {
        ticker.join();
    }
    http->stop();
    if (listener.joinable()) {
        listener.join();
    }
    serving = false;
}

void CoinHttpServer::TickLoop() {
    std::unique_lock lock(tickMutex);
    while (!tickWake.wait_for(lock, TickInterval, [this] { return stopping; })) {
        lock.unlock();
        service.Tick(settings.clock());
        lock.lock();
    }
}

void CoinHttpServer::Register(const httplib::Request& request, httplib::Response& response) {
    std::string nickname;
    if (!request.body.empty()) {
        const Json body = Json::parse(request.body, nullptr, false);
        const auto name = body.is_object() ? body.find("nickname") : body.end();
        if (!body.is_object() || (name != body.end() && !name->is_string())) {
            Refuse(response, 400, R"(expected {"nickname":"…"})");
            return;
        }
        if (name != body.end()) {
            nickname = name->get<std::string>();
        }
    }
    if (nickname.size() > OnlineName::MaxSentBytes) {
        Refuse(response, 400, "nickname too long");
        return;
    }
    try {
        const PlayerAccounts::Registration made =
            accounts.Register(nickname, settings.utcSeconds());
        response.status = 201;
        response.set_header("Cache-Control", "no-store");
        response.set_content(
            Json{{"ok", true}, {"account", made.account}, {"token", made.token}}.dump(), JsonType);
    } catch (const CoinStoreError& e) {
        std::cerr << "sorrel-coin-server: " << e.what() << '\n';
        Refuse(response, 503, "accounts unavailable");
    }
}

void CoinHttpServer::Coins(const httplib::Request& request, httplib::Response& response) {
    const std::string authorization = request.get_header_value("Authorization");
    const std::optional<Credential> credential = BearerCredential(authorization);
    std::optional<CoinCaller> caller;
    try {
        if (credential) {
            caller = accounts.Authenticate(credential->account, credential->token);
        }
    } catch (const CoinStoreError& e) {
        std::cerr << "sorrel-coin-server: " << e.what() << '\n';
        Refuse(response, 503, "accounts unavailable");
        return;
    }
    if (!caller) {
        response.set_header("WWW-Authenticate", R"(Bearer realm="sorrel-coins")");
        Refuse(response, 401, "unknown account or token");
        return;
    }
    response.set_header("Cache-Control", "no-store");
    response.set_content(service.Handle(*caller, request.body, settings.clock()), JsonType);
}

}  // namespace SorrelDesktop::Coin
