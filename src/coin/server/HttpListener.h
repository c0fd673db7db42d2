#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "coin/DescriptorWait.h"

namespace SorrelDesktop::Coin {

struct HttpRequest {
    std::string method;
    std::string target;
    std::string authorization;
    std::string body;
    // The client's address, an IPv6 one cut to its /64 network: what limits count by.
    std::string peer;
};

struct HttpReply {
    int status = 200;
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
};

struct HttpListenerSettings {
    std::string address = "127.0.0.1";
    // 0: any free port.
    int port = 0;
    // Both set: HTTPS with this PEM certificate chain and key.
    std::string tlsCertificate;
    std::string tlsKey;
    // Threads that wait on the connections and run the handler; 0: one per core.
    int threads = 0;
    // Threads for the requests whose handler may wait long (see MayWait).
    int waitingThreads = 64;
    // A kept-alive connection may wait this long for its next request.
    double idleSeconds = 120;
    // A whole request, from its first byte, and its reply each get this long.
    double requestSeconds = 10;
    int connectionsPerAddress = 64;
    // 0: as many as the open-file limit leaves room for.
    int maxConnections = 0;
    std::size_t maxBodyBytes = 4096;
    std::size_t maxHeaderBytes = 8192;
};

// An event-driven HTTP/1.1 server: a few threads wait on every connection at
// once, so idle kept-alive connections cost no thread and no wake-ups. Slow
// or flooding clients are cut off by a deadline for each whole request and a
// limit of connections per address. Bodies must declare their length and
// come uncompressed. Each serving thread runs an event loop of its own over
// its share of the connections and runs the handler there, unless the
// request may wait (see MayWait). Every request that got through is answered.
class HttpListener {
  public:
    // Sends the reply to a request; callable once, from any thread, also
    // after the handler returned (when the reply waits for a disk, say).
    using Respond = std::function<void(HttpReply)>;
    using Handler = std::function<void(const HttpRequest&, Respond)>;
    // Requests whose handler may block for long run on a thread of their
    // own, so that they hold up no other connection.
    using MayWait = std::function<bool(const HttpRequest&)>;

    static constexpr int Backlog = 4096;

    // Raises std::runtime_error when the certificate or key cannot be used.
    HttpListener(HttpListenerSettings settings, Handler handler, MayWait mayWait = {});
    ~HttpListener();
    HttpListener(const HttpListener&) = delete;
    HttpListener& operator=(const HttpListener&) = delete;

    // Binds the port for this server alone, then serves. Returns the port;
    // raises std::runtime_error when it cannot listen (a port in use says
    // "address already in use").
    int Start();
    // Stops serving and closes every connection, once every reply the
    // handler still owes is given. Safe to call twice.
    void Stop();
    bool Serving() const { return serving; }
    std::size_t Connections() const;

    // A connection from peer may open; false when its address or the server is full.
    bool Admit(const std::string& peer);
    void Release(const std::string& peer);
    // Runs the handler; a 500 when it raised before answering.
    void Serve(const HttpRequest& request, const Respond& respond) const;
    bool Waits(const HttpRequest& request) const { return mayWait && mayWait(request); }
    // Runs the handler on a waiting thread.
    void ServeLater(HttpRequest request, Respond respond);
    // Waits through the event loop of the calling thread, so that a handler
    // may answer later and the loop serves other connections meanwhile.
    // Empty when the caller is not on one of the loops (a waiting thread).
    DescriptorWait LoopWait() const;
    // Replies the handler was asked for and has not given yet.
    void Owe() { owed.fetch_add(1, std::memory_order_relaxed); }
    void Paid() { owed.fetch_sub(1, std::memory_order_release); }

    struct Core;

  private:
    HttpListenerSettings settings;
    Handler handler;
    MayWait mayWait;
    std::atomic<bool> serving{false};
    std::atomic<std::size_t> owed{0};
    mutable std::mutex connectionsMutex;
    std::unordered_map<std::string, int> perAddress;
    std::size_t connections = 0;
    std::size_t maxConnections = 0;
    std::unique_ptr<Core> core;
    std::vector<std::thread> threads;
};

}  // namespace SorrelDesktop::Coin
