#pragma once

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "desktop/coins/CoinAccountFile.h"
#include "desktop/coins/CoinServerAddress.h"

namespace httplib {
class ClientImpl;
}  // namespace httplib

namespace SorrelDesktop::Desktop {

struct CoinHttpTransportSettings {
    // http://HOST[:PORT][/PATH] or https://…
    std::string url;
    // Empty: CoinAccountFile::DefaultPath().
    std::filesystem::path accountFile;
    // The name shown at online tables, sent once at registration.
    std::string nickname;
    // For a server that registers only invited players: the operator's code.
    std::string invitation;
    // A PEM file of certificates to trust instead of the system's (a server
    // with a certificate of its own); empty: the system's.
    std::string caCertificates;
    int connectTimeoutSeconds = 5;
    int replyTimeoutSeconds = 15;
};

// The coin service at a coin server. Requests go out in order on a thread of
// its own, with this user's account at that server (registered on first use
// and kept in the account file); replies wait in a queue until Poll hands
// them on, so they always arrive on the thread that polls and never inside
// Send. When the server cannot be reached or refuses, the reply is a failure
// of the coin protocol for the same request, which says whether sending it
// again may help. A request that finds its kept-alive connection closed by
// the server goes once more, with the same identifier, on a new one.
class CoinHttpTransport {
  public:
    using ReplyHandler = std::function<void(const std::string& reply)>;

    // Raises std::invalid_argument for an address that is not http(s)://HOST[:PORT].
    CoinHttpTransport(CoinHttpTransportSettings settings, ReplyHandler onReply);
    // Drops what is not sent yet and cuts the request under way.
    ~CoinHttpTransport();
    CoinHttpTransport(const CoinHttpTransport&) = delete;
    CoinHttpTransport& operator=(const CoinHttpTransport&) = delete;

    void Send(const std::string& request);

    // Hands every reply that has arrived to onReply, oldest first.
    void Poll();

  private:
    void Work();
    std::string Exchange(const std::string& request);
    // The account at this server, registered when there is none; a failure
    // reply for the request when that cannot be done.
    std::optional<std::string> EnsureAccount(const std::string& request);
    // A new account at this server into `unsaved`; a failure reply for the
    // request when the server gives none.
    std::optional<std::string> Register(const std::string& request);

    CoinHttpTransportSettings settings;
    ReplyHandler onReply;
    CoinServerAddress address;
    // Known once the first request needs it.
    std::optional<CoinAccountFile> accountFile;
    std::optional<CoinAccountFile::Account> account;
    // Registered, but not yet kept in the account file.
    std::optional<CoinAccountFile::Account> unsaved;
    std::unique_ptr<httplib::ClientImpl> client;

    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::string> outbox;
    std::deque<std::string> inbox;
    bool stopping = false;
    std::thread worker;
};

}  // namespace SorrelDesktop::Desktop
