/*
 * Drives a live coin server on a loopback port and checks how it refuses, holds back or drops
 * clients who overstep a limit. Each test fills a CoinHttpSettings, hands it over through Restart,
 * and then sends requests either with the fixture's httplib client or with a RawConnection, which
 * can pick its own source address and send a request in pieces. The hourly and per-second limits
 * are checked by moving the fixture's now by hand, so those tests do not sleep. The slow and idle
 * connection tests wait in real time instead.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "coin/server/CoinServerFixture.h"
#include "doudizhu/controller/CoinReplyReader.h"
#include "doudizhu/controller/CoinRequestWriter.h"

namespace SorrelDesktop::Coin::Testing {
namespace {

using Json = nlohmann::json;

// A raw client socket from a loopback address of its own choosing.
class RawConnection {
  public:
    RawConnection(int port, const char* from = "127.0.0.1") {
        fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        inet_pton(AF_INET, from, &local.sin_addr);
        // The port in local stays zero, which lets the system pick a free one.
        bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local);
        sockaddr_in server{};
        server.sin_family = AF_INET;
        server.sin_port = htons(static_cast<std::uint16_t>(port));
        server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected = connect(fd, reinterpret_cast<sockaddr*>(&server), sizeof server) == 0;
    }
    ~RawConnection() { close(fd); }
    // The destructor closes fd, so a copy would close the same descriptor twice. Tests that need
    // many connections hold them by unique_ptr.
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    bool Send(const std::string& text) const {
        // Without MSG_NOSIGNAL, writing to a connection the server has already closed would raise
        // SIGPIPE and end the whole test program. A partial write counts as failure.
        return send(fd, text.data(), text.size(), MSG_NOSIGNAL) ==
               static_cast<ssize_t>(text.size());
    }
    // What arrives within the time; ends early when the server hangs up.
    std::string Receive(std::chrono::milliseconds within, bool* closed = nullptr) const {
        // Works in two ways. Without closed it returns once the blank line after the headers has
        // come, which is enough to read a status. With closed it reads on past any reply until the
        // server hangs up or the time is over; *closed is written only on a hang-up, so the caller
        // must set it to false first.
        std::string got;
        const auto deadline = std::chrono::steady_clock::now() + within;
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd ready{fd, POLLIN, 0};
            // The time left is worked out anew on each pass, so data trickling in cannot stretch
            // the total wait beyond within.
            if (left.count() <= 0 || poll(&ready, 1, static_cast<int>(left.count())) <= 0) {
                return got;
            }
            char chunk[4096];
            const ssize_t n = recv(fd, chunk, sizeof chunk, 0);
            // Zero is an orderly close and a negative value an error such as a reset; both count
            // as the server hanging up.
            if (n <= 0) {
                if (closed != nullptr) {
                    *closed = true;
                }
                return got;
            }
            got.append(chunk, static_cast<std::size_t>(n));
            if (got.find("\r\n\r\n") != std::string::npos && closed == nullptr) {
                return got;
            }
        }
    }

    bool connected = false;

  private:
    int fd = -1;
};

std::string RegisterText() {
    return "POST /v1/register HTTP/1.1\r\nHost: x\r\nContent-Length: 2\r\n\r\n{}";
}

class CoinServerLimitsTest : public CoinServerTest {
  public:
    // Fields a test leaves alone go in at their CoinHttpSettings defaults.
    void Restart(CoinHttpSettings settings) {
        StopServer();
        StartServer(settings);
    }

    // Gives -1 when no HTTP reply came at all, so a dropped connection shows up as a wrong status
    // instead of a null result being read.
    int RegisterStatus(const std::string& body = "{}") {
        const httplib::Result result = Client()->Post("/v1/register", body, "application/json");
        return result ? result->status : -1;
    }
};

TEST_F(CoinServerLimitsTest, OneAddressRegistersAFewAccountsAnHour) {
    CoinHttpSettings settings;
    settings.registrationsPerHour = 2;
    Restart(settings);
    EXPECT_EQ(RegisterStatus(), 201);
    EXPECT_EQ(RegisterStatus(), 201);
    const httplib::Result refused = Client()->Post("/v1/register", "{}", "application/json");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 429);
    // Two an hour means one comes back every 3600 / 2 = 1800 seconds, and now has not moved since
    // both were used.
    EXPECT_EQ(refused->get_header_value("Retry-After"), "1800");
    EXPECT_FALSE(Json::parse(refused->body).contains("token"));
    // Half an hour gives one registration back.
    now = now + 1800;
    EXPECT_EQ(RegisterStatus(), 201);
    // The 1800 seconds gave back one registration, not a fresh pair, so the second attempt is
    // refused again.
    EXPECT_EQ(RegisterStatus(), 429);
    // Another address has its own count.
    RawConnection other(port, "127.0.0.2");
    ASSERT_TRUE(other.connected && other.Send(RegisterText()));
    // rfind from position 0 can match only at the start, so this tests the status line and not
    // text further on.
    EXPECT_EQ(other.Receive(std::chrono::seconds(5)).rfind("HTTP/1.1 201", 0), 0u);
}

TEST_F(CoinServerLimitsTest, AnInvitationRegistersOnePlayerOnce) {
    CoinHttpSettings settings;
    settings.invitationOnly = true;
    Restart(settings);
    const std::string invitation = accounts->NewInvitation(utc);
    const std::string other = accounts->NewInvitation(utc);
    EXPECT_NE(invitation, other);
    // A missing, unknown or used invitation is refused with 403, while one of the wrong JSON type
    // is a malformed request and gets 400.
    const struct {
        const char* why;
        std::string body;
        int status;
    } cases[] = {
        {"no invitation", R"({"nickname":"阿明"})", 403},
        {"an invitation nobody made", Json{{"invitation", std::string(32, 'a')}}.dump(), 403},
        {"not a text", R"({"invitation":7})", 400},
        {"a valid invitation", Json{{"invitation", invitation}}.dump(), 201},
        {"the same invitation again", Json{{"invitation", invitation}}.dump(), 403},
        {"the other invitation", Json{{"invitation", other}}.dump(), 201},
    };
    // The order matters: the repeat is refused because the case before it used the invitation up,
    // and the last case shows that this did not touch the other one.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(RegisterStatus(c.body), c.status);
    }
}

TEST_F(CoinServerLimitsTest, AnAccountBeyondItsRequestRateIsToldSo) {
    CoinHttpSettings settings;
    settings.accountRequestsPerSecond = 0.5;  // five at once, then one every two seconds
    Restart(settings);
    const Player alice = Register("阿明");
    const Player bob = Register("小雨");
    // Each call makes a new request id, so these are separate requests and not one request
    // repeated.
    const auto list = [] {
        return CoinRequestWriter::Online("online.list", CoinRequestWriter::NewRequestId(), 0, "",
                                         "", 0, 0, "");
    };
    // Registering took nothing from the allowance: all five still pass, with now standing still
    // between them.
    for (int i = 0; i < 5; ++i) {
        const httplib::Result taken = Coins(alice.Bearer(), list());
        ASSERT_TRUE(taken);
        EXPECT_EQ(taken->status, 200);
    }
    const httplib::Result refused = Coins(alice.Bearer(), list());
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 429);
    // At 0.5 requests a second the next one is due after 1 / 0.5 = 2 seconds, the same two seconds
    // now is moved by below.
    EXPECT_EQ(refused->get_header_value("Retry-After"), "2");
    // Others are not held back by one account's haste.
    const httplib::Result other = Coins(bob.Bearer(), list());
    ASSERT_TRUE(other);
    EXPECT_EQ(other->status, 200);
    now = now + 2;
    const httplib::Result later = Coins(alice.Bearer(), list());
    ASSERT_TRUE(later);
    EXPECT_EQ(later->status, 200);
}

TEST_F(CoinServerLimitsTest, SlowAndFloodingClientsDoNotShutOthersOut) {
    CoinHttpSettings settings;
    settings.requestSeconds = 1;
    settings.connectionsPerAddress = 40;
    Restart(settings);

    // Forty clients from one address each dribble a request, a header line at a time.
    std::vector<std::unique_ptr<RawConnection>> slow;
    for (int i = 0; i < 40; ++i) {
        slow.push_back(std::make_unique<RawConnection>(port, "127.0.0.3"));
        ASSERT_TRUE(slow.back()->connected);
        ASSERT_TRUE(slow.back()->Send("POST /v1/register HTTP/1.1\r\n"));
    }
    // The address is full: one more is closed at once.
    RawConnection extra(port, "127.0.0.3");
    bool extraClosed = false;
    // Passing extraClosed makes Receive wait for the hang-up itself, whatever text the server may
    // send before it.
    extra.Receive(std::chrono::seconds(2), &extraClosed);
    EXPECT_TRUE(extraClosed);

    // Meanwhile a player elsewhere is answered at once.
    EXPECT_EQ(RegisterStatus(), 201);

    // Each slow request has its one second in all, however it dribbles.
    const auto start = std::chrono::steady_clock::now();
    for (int line = 0; line < 3; ++line) {
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        for (const auto& connection : slow) {
            // The result of Send is ignored because the server may already have hung up by the
            // last line.
            connection->Send("X-Slow: " + std::to_string(line) + "\r\n");
        }
    }
    bool closed = false;
    slow.front()->Receive(std::chrono::seconds(5), &closed);
    EXPECT_TRUE(closed);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(RegisterStatus(), 201);
}

TEST_F(CoinServerLimitsTest, AnIdleConnectionWaitsForItsNextRequestUntilTheIdleLimit) {
    CoinHttpSettings settings;
    // The idle limit is a tenth of the request limit, so a connection resting between requests
    // meets the idle limit first.
    settings.idleSeconds = 0.5;
    settings.requestSeconds = 5;
    Restart(settings);
    RawConnection kept(port);
    ASSERT_TRUE(kept.Send(RegisterText()));
    EXPECT_EQ(kept.Receive(std::chrono::seconds(5)).rfind("HTTP/1.1 201", 0), 0u);
    // The same connection takes the next request: no forced reconnect.
    ASSERT_TRUE(kept.Send(RegisterText()));
    EXPECT_EQ(kept.Receive(std::chrono::seconds(5)).rfind("HTTP/1.1 201", 0), 0u);
    bool closed = false;
    // No further request is sent, so the server has to end the connection on its own for closed to
    // turn true.
    kept.Receive(std::chrono::seconds(5), &closed);
    EXPECT_TRUE(closed);
}

}  // namespace
}  // namespace SorrelDesktop::Coin::Testing
