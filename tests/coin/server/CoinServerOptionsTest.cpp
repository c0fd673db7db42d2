/*
 * Checks how CoinServerOptions::Parse turns command-line arguments into options and which
 * arguments it refuses by throwing std::invalid_argument. No server is started. The cases centre
 * on one rule: plain HTTP is accepted on a loopback address, and any other address in these tests
 * needs a certificate with its key or an explicit --insecure-http. IsLoopback is tested on its own
 * at the end.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "coin/server/CoinServerOptions.h"

namespace SorrelDesktop::Coin {
namespace {

using Arguments = std::vector<std::string>;

TEST(CoinServerOptionsTest, DefaultsServePlainHttpOnLoopbackOnly) {
    const CoinServerOptions options = CoinServerOptions::Parse({});
    EXPECT_EQ(options.listen, "127.0.0.1");
    EXPECT_EQ(options.port, CoinServerOptions::DefaultPort);
    EXPECT_EQ(options.tables, 20);
    // Three entries stand beside twenty tables, so the list may be shorter than the number of
    // tables; the refusals below show that it may not be longer.
    EXPECT_EQ(options.turnSeconds, (std::vector<int>{30, 30, 60}));
    EXPECT_TRUE(options.dataDirectory.empty());
    EXPECT_FALSE(options.Tls());
    EXPECT_NE(CoinServerOptions::Usage().find("--insecure-http"), std::string::npos);
}

TEST(CoinServerOptionsTest, ReadsEveryOption) {
    const CoinServerOptions options = CoinServerOptions::Parse(
        {"--listen", "0.0.0.0", "--port", "0", "--data-dir", "/srv/coins", "--tables", "100",
         "--tls-cert", "c.pem", "--tls-key", "k.pem", "--turn-seconds", "90,30"});
    EXPECT_EQ(options.listen, "0.0.0.0");
    EXPECT_EQ(options.port, 0);
    EXPECT_EQ(options.dataDirectory, "/srv/coins");
    EXPECT_EQ(options.tables, 100);
    EXPECT_EQ(options.turnSeconds, (std::vector<int>{90, 30}));
    EXPECT_TRUE(options.Tls());
    EXPECT_EQ(options.tlsKey, "k.pem");
    EXPECT_TRUE(CoinServerOptions::Parse({"--help"}).help);
    EXPECT_TRUE(
        CoinServerOptions::Parse({"--listen", "192.0.2.7", "--insecure-http"}).insecureHttp);
}

TEST(CoinServerOptionsTest, RefusesWhatCannotBeServedSafely) {
    // Each row is meant to break one rule, so why names the rule that failed to hold when no
    // exception comes.
    const struct {
        const char* why;
        Arguments arguments;
    } cases[] = {
        {"plain HTTP on every address", {"--listen", "0.0.0.0"}},
        {"plain HTTP on a LAN address", {"--listen", "192.168.1.10"}},
        {"plain HTTP on all IPv6 addresses", {"--listen", "::"}},
        {"plain HTTP on a host name", {"--listen", "example.org"}},
        {"a certificate without its key", {"--listen", "0.0.0.0", "--tls-cert", "c.pem"}},
        {"a key without its certificate", {"--tls-key", "k.pem"}},
        {"port out of range", {"--port", "65536"}},
        {"negative port", {"--port", "-1"}},
        {"port not a number", {"--port", "80a"}},
        {"no tables", {"--tables", "0"}},
        {"too many tables", {"--tables", "101"}},
        {"a turn of 45 seconds", {"--turn-seconds", "30,45"}},
        {"no turn seconds", {"--turn-seconds", ""}},
        {"an empty entry", {"--turn-seconds", "30,,60"}},
        {"a turn of -30 seconds", {"--turn-seconds", "-30"}},
        {"more entries than tables",
         {"--turn-seconds",
          [] {
              // One entry and a hundred more make 101, above even the largest number of tables
              // allowed.
              std::string list = "30";
              for (int i = 0; i < 100; ++i) {
                  list += ",30";
              }
              return list;
          }()}},
        {"a value missing", {"--port"}},
        {"an empty address", {"--listen", ""}},
        {"an unknown option", {"--verbose"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_THROW(CoinServerOptions::Parse(c.arguments), std::invalid_argument);
    }
}

TEST(CoinServerOptionsTest, LoopbackIsTheLocalRangeOnly) {
    // The whole 127.x.x.x range counts, not just 127.0.0.1.
    for (const char* address : {"127.0.0.1", "127.255.0.9", "::1", "localhost"}) {
        EXPECT_TRUE(CoinServerOptions::IsLoopback(address)) << address;
    }
    for (const char* address : {"0.0.0.0", "128.0.0.1", "10.0.0.1", "::", "::ffff:127.0.0.1",
                                "127.0.0.1.example.org", "localhost.", ""}) {
        EXPECT_FALSE(CoinServerOptions::IsLoopback(address)) << address;
    }
}

}  // namespace
}  // namespace SorrelDesktop::Coin
