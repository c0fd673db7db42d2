/*
 * Serves HTTP/1.1, over TLS when a certificate is set, with one event loop per thread. The
 * acceptor runs on the first loop and gives each new socket to the next loop in turn; a session
 * then reads and parses a request, has the handler answer it on that loop or on the waiting pool,
 * writes the reply and starts over. A session lives through the shared pointers in its pending
 * callbacks and gives back its connection slot when the last one goes. The count of owed replies
 * links handlers to shutdown, which waits for it to reach zero. Start needs the core that Stop
 * destroys, so a listener serves once.
 */
#include "coin/server/HttpListener.h"

#include <sys/resource.h>
#include <sys/socket.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <type_traits>

#include <boost/asio/dispatch.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>

namespace SorrelDesktop::Coin {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace ssl = net::ssl;
using tcp = net::ip::tcp;

namespace {

using Seconds = std::chrono::duration<double>;
using PlainStream = beast::tcp_stream;
using TlsStream = beast::ssl_stream<beast::tcp_stream>;

// The most one read takes, and also the slack that the session's buffer has beyond the header and
// body limits.
constexpr std::size_t ReadChunk = 4096;
constexpr double LingerSeconds = 2;

// The loop this thread runs, on a serving thread.
thread_local net::io_context* loopOfThisThread = nullptr;

// Calls ready once, from the loop. A descriptor that cannot be watched has ready posted instead of
// called here, so the caller never sees it run inside its own call. Wait errors are not passed on:
// ready must find out the descriptor's state itself.
void WaitOnLoop(net::io_context& loop, int descriptor, bool writable, std::function<void()> ready) {
    auto watched = std::make_shared<net::posix::stream_descriptor>(loop);
    beast::error_code ec;
    watched->assign(descriptor, ec);
    if (ec) {
        net::post(loop, std::move(ready));
        return;
    }
    watched->async_wait(writable ? net::posix::stream_descriptor::wait_write
                                 : net::posix::stream_descriptor::wait_read,
                        [watched, ready = std::move(ready)](beast::error_code) {
                            // Someone else's descriptor: watched, never closed.
                            watched->release();
                            // Runs after the release because ready may wait on the same descriptor
                            // again, and a loop cannot register one twice.
                            ready();
                        });
}

// Fractions survive down to the clock's tick: 2.5 seconds become 2500 ms.
std::chrono::steady_clock::duration Span(double seconds) {
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(Seconds(seconds));
}

// The key that Admit and Release count by. An IPv4 client that arrives on an IPv6 socket is mapped
// back to its IPv4 form, so it shares one count however it connects.
std::string PeerKey(const tcp::endpoint& endpoint) {
    const net::ip::address address = endpoint.address();
    if (address.is_v6()) {
        const net::ip::address_v6 v6 = address.to_v6();
        if (v6.is_v4_mapped()) {
            return net::ip::make_address_v4(net::ip::v4_mapped, v6).to_string();
        }
        // One home or host gets a /64: counting single addresses would let it
        // take as many as it likes.
        net::ip::address_v6::bytes_type bytes = v6.to_bytes();
        // Keeps the first 8 of 16 bytes, which are the 64 network bits. Building the address from
        // bytes alone also drops any scope id, so that it cannot split the count.
        std::fill(bytes.begin() + 8, bytes.end(), 0);
        return net::ip::address_v6(bytes).to_string() + "/64";
    }
    return address.to_string();
}

// The message goes in unescaped, so it must hold no quotes, backslashes or control characters.
std::string JsonRefusal(const char* message) {
    return std::string(R"({"ok":false,"message":")") + message + "\"}";
}

}  // namespace

// One event loop per thread, each with its share of the connections: a
// handler that waits (for a disk, say) holds up only the few connections of
// its own loop, and no loop contends with another for a lock.
struct HttpListener::Core {
    // Needs a threadCount of at least 1, since the acceptor and the retry timer are put on the
    // first loop. The hint of 1 tells each loop that one thread runs it; other threads may still
    // post to it.
    Core(int threadCount, int waitingCount) : waiting(static_cast<std::size_t>(waitingCount)) {
        for (int i = 0; i < threadCount; ++i) {
            loops.push_back(std::make_unique<net::io_context>(1));
        }
        acceptor.emplace(*loops.front());
        retry.emplace(*loops.front());
    }

    // The next loop for a new connection.
    net::io_context& Next() { return *loops[next++ % loops.size()]; }

    // First, so that it goes after the sessions that use it.
    std::optional<ssl::context> tls;
    // Declared before the acceptor and the timer so that it is destroyed after them: both belong
    // to a loop and must go first.
    std::vector<std::unique_ptr<net::io_context>> loops;
    std::optional<tcp::acceptor> acceptor;
    std::optional<net::steady_timer> retry;
    // Needs no lock: it moves only in Accept, which Start calls before the threads exist and which
    // afterwards runs on the first loop alone. With 3 loops the turns go 0, 1, 2, 0.
    std::size_t next = 0;
    net::thread_pool waiting;
};

namespace {

// One admitted connection, handling one request at a time. Its state belongs to its loop;
// SendAside is the exception, and it works while the session has no operation pending. The
// listener and its settings are held by reference and must outlive it.
template <typename Stream>
class Session : public std::enable_shared_from_this<Session<Stream>> {
  public:
    // Admit must have accepted peerKey before, as the destructor releases it. With the default
    // limits the buffer may grow to 8192 + 4096 + 4096 = 16384 bytes.
    Session(HttpListener& owner, const HttpListenerSettings& config, Stream connection,
            std::string peerKey)
        : listener(owner),
          settings(config),
          stream(std::move(connection)),
          buffer(config.maxHeaderBytes + config.maxBodyBytes + ReadChunk),
          peer(std::move(peerKey)) {}

    ~Session() { listener.Release(peer); }

    // Needs the session to be owned by a shared_ptr already, because the callbacks take
    // shared_from_this. The one expiry covers the entire handshake; if that fails, the callback
    // drops the last reference and the socket closes without an answer.
    void Run() {
        if constexpr (std::is_same_v<Stream, TlsStream>) {
            Lowest().expires_after(Span(settings.requestSeconds));
            stream.async_handshake(ssl::stream_base::server,
                                   [self = this->shared_from_this()](beast::error_code ec) {
                                       if (!ec) {
                                           self->Next();
                                       }
                                   });
        } else {
            Next();
        }
    }

  private:
    beast::tcp_stream& Lowest() { return beast::get_lowest_layer(stream); }

    // Begins a request with a fresh parser, as a parser takes one message only. The buffer is
    // kept: a client may have sent its next request along with the last one.
    void Next() {
        parser.emplace();
        parser->header_limit(static_cast<std::uint32_t>(settings.maxHeaderBytes));
        parser->body_limit(settings.maxBodyBytes);
        headerChecked = false;
        // Bytes left over are the start of this request, so its deadline runs from now rather than
        // from the next read.
        started = buffer.size() > 0;
        if (started) {
            deadline = std::chrono::steady_clock::now() + Span(settings.requestSeconds);
        }
        // Parses before reading: a request that is already complete in the buffer may be followed
        // by no more bytes, and a read would then wait for nothing.
        Parse();
    }

    // Before the first byte the idle time applies. After it the expiry is a fixed point in time,
    // so a client that sends one byte every few seconds does not extend it.
    void Read() {
        if (started) {
            Lowest().expires_at(deadline);
        } else {
            Lowest().expires_after(Span(settings.idleSeconds));
        }
        // The buffer throws when asked to grow beyond its maximum, so a full one is refused here
        // and the last read is cut to what still fits.
        const std::size_t room = buffer.max_size() - buffer.size();
        if (room == 0) {
            Refuse(431, "request too large");
            return;
        }
        stream.async_read_some(
            buffer.prepare(std::min(room, ReadChunk)),
            [self = this->shared_from_this()](beast::error_code ec, std::size_t bytes) {
                self->OnRead(ec, bytes);
            });
    }

    void OnRead(beast::error_code ec, std::size_t bytes) {
        if (ec) {
            // A hang-up, a timeout or a broken stream: nothing to answer.
            Close();
            return;
        }
        buffer.commit(bytes);
        if (!started && bytes > 0) {
            started = true;
            deadline = std::chrono::steady_clock::now() + Span(settings.requestSeconds);
        }
        Parse();
    }

    // Feeds the buffer to the parser until a request is complete, an error is answered or more
    // bytes are needed. The parser stops after the header even when body bytes follow, so a
    // request that arrives whole with a body takes two rounds: header, then body.
    void Parse() {
        while (buffer.size() > 0) {
            beast::error_code ec;
            const std::size_t used = parser->put(buffer.data(), ec);
            buffer.consume(used);
            // An unfinished header stays in the buffer and is parsed again together with what the
            // next read adds.
            if (ec == http::error::need_more) {
                break;
            }
            if (ec == http::error::body_limit) {
                Refuse(413, "request body too large");
                return;
            }
            if (ec == http::error::header_limit) {
                Refuse(431, "request header too large");
                return;
            }
            if (ec) {
                Refuse(400, "bad request");
                return;
            }
            if (parser->is_header_done() && !headerChecked) {
                // Checked once per request, in the round that completes the header and before a
                // body is taken from the buffer.
                headerChecked = true;
                const auto& header = parser->get();
                // Bodies of unknown length or compressed ones would be read
                // without a bound.
                if (header.count(http::field::transfer_encoding) > 0 ||
                    (header.method() == http::verb::post &&
                     header.count(http::field::content_length) == 0)) {
                    // Only POST must declare a length. Another method without one has no body, and
                    // the parser is done with it at the header.
                    Refuse(411, "a body needs its Content-Length");
                    return;
                }
                if (header.count(http::field::content_encoding) > 0) {
                    Refuse(415, "compressed bodies are not taken");
                    return;
                }
            }
            // No read is started while the handler works, so replies keep the order of the
            // requests; later bytes wait in the buffer.
            if (parser->is_done()) {
                Answer();
                return;
            }
            // No progress and no error: without this the loop would spin on the same bytes.
            if (used == 0) {
                break;
            }
        }
        Read();
    }

    // Copies what the handler needs out of the parser, so that the request can move to a waiting
    // thread and does not depend on the parser's life.
    void Answer() {
        const auto& message = parser->get();
        HttpRequest request;
        request.method = std::string(message.method_string());
        request.target = std::string(message.target());
        // Empty when the client sent no such header.
        request.authorization = std::string(message[http::field::authorization]);
        request.body = message.body();
        request.peer = peer;
        const bool close = !message.keep_alive();
        // Runs at once when answered on this loop, else goes to it.
        listener.Owe();
        // Holding this function keeps the session alive. Copies of it share the answered flag, so
        // the first call wins whichever copy or thread makes it. A handler must see to it that one
        // call happens: dropped uncalled, it leaves the reply owed and Stop keeps waiting.
        HttpListener::Respond respond =
            [self = this->shared_from_this(), close,
             answered = std::make_shared<std::atomic<bool>>(false)](HttpReply reply) {
                if (answered->exchange(true)) {
                    return;
                }
                // Plain connections only: writing straight to the socket would bypass the
                // encryption of a TLS stream.
                if constexpr (std::is_same_v<Stream, PlainStream>) {
                    if (!self->OnItsLoop()) {
                        self->SendAside(std::move(reply), close);
                        self->listener.Paid();
                        return;
                    }
                }
                net::dispatch(self->stream.get_executor(),
                              [self, close, reply = std::move(reply)]() mutable {
                                  self->Write(std::move(reply), close);
                              });
                self->listener.Paid();
            };
        if (listener.Waits(request)) {
            listener.ServeLater(std::move(request), std::move(respond));
        } else {
            listener.Serve(request, respond);
        }
    }

    // Ends the connection, since the rest of the stream can no longer be split into requests
    // reliably. The handler is not asked, so no reply is owed; the flag makes Write linger instead
    // of closing at once.
    void Refuse(int status, const char* message) {
        refused = true;
        Write(HttpReply{status, JsonRefusal(message), {}}, true);
    }

    // Fills the member response, which has to stay in place until an asynchronous write is
    // finished.
    void Prepare(HttpReply reply, bool close) {
        response = {};
        response.version(11);
        response.result(static_cast<unsigned>(reply.status));
        response.set(http::field::content_type, "application/json; charset=utf-8");
        // Set replaces a field of the same name: a handler can override the content type, and of a
        // repeated name the last value stays.
        for (const auto& [name, value] : reply.headers) {
            response.set(name, value);
        }
        response.body() = std::move(reply.body);
        response.keep_alive(!close);
        // Derives the Content-Length from the body, so it comes after the body is set.
        response.prepare_payload();
    }

    // False on a waiting thread, where the pointer is null, and on the thread of another loop,
    // where it differs.
    bool OnItsLoop() {
        return loopOfThisThread != nullptr &&
               &net::query(stream.get_executor(), net::execution::context) ==
                   static_cast<net::execution_context*>(loopOfThisThread);
    }

    // A reply given on another thread (once on disk, say) goes out from
    // there at once, instead of after whatever its loop is busy with: the
    // connection does nothing else while it waits for its reply. Only what
    // the socket does not take at once goes through the loop.
    void SendAside(HttpReply reply, bool close) {
        Prepare(std::move(reply), close);
        std::ostringstream serialized;
        serialized << response;
        auto wire = std::make_shared<std::string>(std::move(serialized).str());
        // The flags keep a slow client from blocking this thread and a closed connection from
        // raising SIGPIPE.
        const ssize_t sent = ::send(Lowest().socket().native_handle(), wire->data(), wire->size(),
                                    MSG_DONTWAIT | MSG_NOSIGNAL);
        // A full socket buffer or an interrupted call is no failure: it counts as 0 bytes sent,
        // and the loop sends everything.
        const bool broken = sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR;
        const std::size_t done = sent > 0 ? static_cast<std::size_t>(sent) : 0;
        // What follows touches the parser, the buffer and the timer, so it goes back to the loop.
        // If 300 of 1000 bytes were sent, the loop writes on from byte 300; wire is shared so that
        // it lasts until then.
        net::post(stream.get_executor(),
                  [self = this->shared_from_this(), wire, done, broken, close] {
                      if (broken || (close && done == wire->size())) {
                          self->Close();
                      } else if (done == wire->size()) {
                          self->Next();
                      } else {
                          self->Lowest().expires_after(Span(self->settings.requestSeconds));
                          net::async_write(self->stream, net::buffer(*wire) + done,
                                           [self, wire, close](beast::error_code ec, std::size_t) {
                                               if (ec || close) {
                                                   self->Close();
                                               } else {
                                                   self->Next();
                                               }
                                           });
                      }
                  });
    }

    // Must run on the session's loop. The entire reply has requestSeconds to go out, so a client
    // that does not read is cut off.
    void Write(HttpReply reply, bool close) {
        Prepare(std::move(reply), close);
        Lowest().expires_after(Span(settings.requestSeconds));
        http::async_write(
            stream, response,
            [self = this->shared_from_this(), close](beast::error_code ec, std::size_t) {
                // A refused request lingers although close was asked for; a failed write closes at
                // once, as nobody is left to read the refusal.
                if (!ec && self->refused) {
                    self->Linger();
                } else if (ec || close) {
                    self->Close();
                } else {
                    self->Next();
                }
            });
    }

    void Close() {
        beast::error_code ignored;
        Lowest().socket().shutdown(tcp::socket::shutdown_both, ignored);
        Lowest().close();
    }

    // After a refusal the client may still be sending the rest: what it sends
    // is read and dropped for a moment, so that the refusal reaches it
    // instead of a reset.
    void Linger() {
        beast::error_code ignored;
        // Closes the sending side only: the client sees the end of the reply while its own bytes
        // can still be read.
        Lowest().socket().shutdown(tcp::socket::shutdown_send, ignored);
        // Set once and not renewed by Drop, so lingering ends after 2 seconds however much the
        // client sends.
        Lowest().expires_after(Span(LingerSeconds));
        Drop();
    }

    // Reads below TLS, so encrypted bytes are thrown away without being decrypted. It ends with
    // the client's hang-up or the expiry.
    void Drop() {
        Lowest().async_read_some(net::buffer(dropped), [self = this->shared_from_this()](
                                                           beast::error_code ec, std::size_t) {
            if (ec) {
                self->Close();
            } else {
                self->Drop();
            }
        });
    }

    HttpListener& listener;
    const HttpListenerSettings& settings;
    Stream stream;
    beast::flat_buffer buffer;
    std::string peer;
    std::optional<http::request_parser<http::string_body>> parser;
    http::response<http::string_body> response;
    bool headerChecked = false;
    // Whether a byte of the current request has arrived; deadline has a meaning only while this is
    // true.
    bool started = false;
    bool refused = false;
    std::array<char, 4096> dropped{};
    std::chrono::steady_clock::time_point deadline;
};

// Keeps one accept pending and renews it after each connection. The references in the callbacks
// hold because Stop joins the threads before it destroys the core.
void Accept(HttpListener& listener, HttpListener::Core& core,
            const HttpListenerSettings& settings) {
    // The loop is chosen before a connection arrives, and the accepted socket belongs to it from
    // the start. A connection that is then turned away has used up a turn as well.
    core.acceptor->async_accept(core.Next(), [&](beast::error_code ec, tcp::socket socket) {
        if (ec == net::error::operation_aborted || !core.acceptor->is_open()) {
            return;
        }
        if (ec) {
            // Out of descriptors, most likely: wait for some to free.
            core.retry->expires_after(std::chrono::milliseconds(50));
            // Accepting again at once would fail the same way and keep the first loop busy. A
            // cancelled timer does not accept again.
            core.retry->async_wait([&](beast::error_code waited) {
                if (!waited) {
                    Accept(listener, core, settings);
                }
            });
            return;
        }
        beast::error_code ignored;
        const tcp::endpoint remote = socket.remote_endpoint(ignored);
        std::string peer = PeerKey(remote);
        // The peer may already be gone, which leaves no address. Admit is then not called, so no
        // slot is taken that nobody would release.
        if (ignored || !listener.Admit(peer)) {
            socket.close(ignored);
        } else {
            // Small replies go out at once instead of waiting for earlier data to be acknowledged.
            socket.set_option(tcp::no_delay(true), ignored);
            if (core.tls) {
                std::make_shared<Session<TlsStream>>(
                    listener, settings, TlsStream(std::move(socket), *core.tls), std::move(peer))
                    ->Run();
            } else {
                std::make_shared<Session<PlainStream>>(
                    listener, settings, PlainStream(std::move(socket)), std::move(peer))
                    ->Run();
            }
        }
        Accept(listener, core, settings);
    });
}

// Raises the soft limit of open files to the hard one: each connection takes one.
std::size_t OpenFileRoom() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) {
        return 1024;
    }
    if (limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
        // Read again because raising the limit may fail; the value in force counts. A limit of
        // 4096 leaves 4032 connections, and one of 128 or less gives 64.
        getrlimit(RLIMIT_NOFILE, &limit);
    }
    // Room for the databases, the logs and a little more.
    return limit.rlim_cur > 128 ? static_cast<std::size_t>(limit.rlim_cur) - 64 : 64;
}

}  // namespace

// Prepares loops, limits and TLS, but binds nothing and starts no loop thread: that is left to
// Start.
HttpListener::HttpListener(HttpListenerSettings listenerSettings, Handler serve, MayWait waits)
    : settings(std::move(listenerSettings)), handler(std::move(serve)), mayWait(std::move(waits)) {
    if (settings.threads <= 0) {
        // The core count may be reported as 0, and the core needs at least one loop.
        settings.threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    }
    const std::size_t room = OpenFileRoom();
    // A configured maximum can lower the limit but not lift it above the open files: 5000 with
    // room for 4032 gives 4032.
    maxConnections = settings.maxConnections > 0
                         ? std::min(room, static_cast<std::size_t>(settings.maxConnections))
                         : room;
    core = std::make_unique<Core>(settings.threads, std::max(1, settings.waitingThreads));
    if (!settings.tlsCertificate.empty()) {
        auto& tls = core->tls.emplace(ssl::context::tls_server);
        beast::error_code ec;
        tls.set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 |
                        ssl::context::no_sslv3 | ssl::context::no_tlsv1 | ssl::context::no_tlsv1_1);
        tls.use_certificate_chain_file(settings.tlsCertificate, ec);
        if (!ec) {
            tls.use_private_key_file(settings.tlsKey, ssl::context::pem, ec);
        }
        // Loading the two files does not prove that they belong together; a mismatched pair is
        // caught here instead of in every handshake.
        if (ec || SSL_CTX_check_private_key(tls.native_handle()) != 1 ||
            SSL_CTX_set_min_proto_version(tls.native_handle(), TLS1_2_VERSION) != 1) {
            throw std::runtime_error("cannot use the TLS certificate " + settings.tlsCertificate +
                                     " with the key " + settings.tlsKey);
        }
    }
}

// The loop threads must be joined before their std::thread objects are destroyed, which would
// otherwise end the process.
HttpListener::~HttpListener() {
    Stop();
}

// After a failure the acceptor is closed again and no thread has been started.
int HttpListener::Start() {
    beast::error_code ec;
    const net::ip::address address =
        net::ip::make_address(settings.address == "localhost" ? "127.0.0.1" : settings.address, ec);
    const auto fail = [&](const std::string& why) {
        return std::runtime_error("cannot listen on " + settings.address + " port " +
                                  std::to_string(settings.port) + ": " + why);
    };
    if (ec) {
        throw fail("not an address");
    }
    tcp::acceptor& acceptor = *core->acceptor;
    const tcp::endpoint endpoint(address, static_cast<unsigned short>(settings.port));
    acceptor.open(endpoint.protocol(), ec);
    // Only a port left in TIME_WAIT may be taken again; never one that
    // another server listens on (which SO_REUSEPORT would allow).
    acceptor.set_option(net::socket_base::reuse_address(true), ec);
    if (!ec) {
        acceptor.bind(endpoint, ec);
    }
    if (!ec) {
        acceptor.listen(Backlog, ec);
    }
    if (ec) {
        // Taken before the close below, which overwrites ec.
        const std::string why =
            ec == net::error::address_in_use ? "address already in use" : ec.message();
        acceptor.close(ec);
        throw fail(why);
    }
    // Asked of the socket, because with port 0 the system has picked one.
    const int port = acceptor.local_endpoint().port();
    // Queued before the threads start, so nothing else uses the acceptor or the loop counter yet.
    Accept(*this, *core, settings);
    serving = true;
    for (const auto& loop : core->loops) {
        threads.emplace_back([&context = *loop] {
            loopOfThisThread = &context;
            // Runs until stopped, also while no connection is open.
            const auto busy = net::make_work_guard(context);
            context.run();
        });
    }
    return port;
}

// Call it from a thread that is neither a loop nor a waiting one, as it joins both kinds. The
// order matters: replies first, then the loops, then the pool, and the core last, when no thread
// can use it any more.
void HttpListener::Stop() {
    if (!core) {
        return;
    }
    // A reply owed goes out on a loop, so the loops run until it has.
    while (owed.load(std::memory_order_acquire) > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    for (const auto& loop : core->loops) {
        loop->stop();
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    threads.clear();
    // The loops are what hands work to the pool, so with their threads gone nothing new arrives; a
    // handler that has replied may still be finishing.
    core->waiting.join();
    beast::error_code ignored;
    core->acceptor->close(ignored);
    // The sessions still waiting go with their loops.
    core.reset();
    serving = false;
}

// The pool has a fixed number of threads: with 64 of them busy, the 65th request queues until one
// is free. Its reply already counts as owed.
void HttpListener::ServeLater(HttpRequest request, Respond respond) {
    net::post(core->waiting, [this, request = std::move(request), respond = std::move(respond)] {
        Serve(request, respond);
    });
}

// Nothing a handler raises gets past here; on a loop it would leave run() and end the process, and
// the reply would stay owed.
void HttpListener::Serve(const HttpRequest& request, const Respond& respond) const {
    try {
        handler(request, respond);
    } catch (...) {
        // Its message may quote the request, and with it a token. A reply
        // already given stands: a second one is dropped.
        respond(HttpReply{500, JsonRefusal("internal error"), {}});
    }
}

// The function returned stays bound to the loop of the thread that called this, wherever it is
// used later, and must not be used after Stop. Since ready runs on that loop, a reply given from
// it to a connection of the same loop is written directly.
DescriptorWait HttpListener::LoopWait() const {
    net::io_context* const loop = loopOfThisThread;
    if (loop == nullptr) {
        return {};
    }
    return [loop](int descriptor, bool writable, std::function<void()> ready) {
        WaitOnLoop(*loop, descriptor, writable, std::move(ready));
    };
}

std::size_t HttpListener::Connections() const {
    std::lock_guard lock(connectionsMutex);
    return connections;
}

// Takes a slot that one Release must give back. With a limit of 64 the 65th connection of a peer
// is refused while others still get in.
bool HttpListener::Admit(const std::string& peer) {
    std::lock_guard lock(connectionsMutex);
    int& count = perAddress[peer];
    if (connections >= maxConnections || count >= settings.connectionsPerAddress) {
        // The lookup above has created an entry for an unknown peer; it is removed on refusal so
        // that the map holds only peers with open connections.
        if (count == 0) {
            perAddress.erase(peer);
        }
        return false;
    }
    ++count;
    ++connections;
    return true;
}

// Call it once for each successful Admit: connections is unsigned, and one call too many at 0
// would wrap it to a huge number and fill the server.
void HttpListener::Release(const std::string& peer) {
    std::lock_guard lock(connectionsMutex);
    const auto found = perAddress.find(peer);
    if (found != perAddress.end() && --found->second <= 0) {
        perAddress.erase(found);
    }
    --connections;
}

}  // namespace SorrelDesktop::Coin
