/*
 * Checks how the text of a coin server address becomes a tls flag, host, port and path, and which
 * texts end in std::invalid_argument. Each test walks a table of addresses through Parse: accepted
 * ones are compared field by field, malformed ones must throw, and plain HTTP must stay on the
 * loopback interface.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "desktop/coins/CoinServerAddress.h"

namespace SorrelDesktop::Desktop {
namespace {

TEST(CoinServerAddressTest, ReadsTheServersOfHttpAndHttps) {
    const struct {
        const char* url;
        bool tls;
        const char* host;
        int port;
        const char* path;
        const char* key;
    } cases[] = {
        {"http://127.0.0.1:8470", false, "127.0.0.1", 8470, "", "http://127.0.0.1:8470"},
        {"https://Coins.Example.org", true, "coins.example.org", 443, "",
         "https://coins.example.org:443"},
        {"HTTP://LocalHost", false, "localhost", 80, "", "http://localhost:80"},
        {"http://127.3.0.1:8470", false, "127.3.0.1", 8470, "", "http://127.3.0.1:8470"},
        {"https://host:9000/sorrel/", true, "host", 9000, "/sorrel", "https://host:9000/sorrel"},
        {"http://[::1]:8470/", false, "::1", 8470, "", "http://[::1]:8470"},
        {"https://[fe80::1a]", true, "fe80::1a", 443, "", "https://[fe80::1a]:443"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        const CoinServerAddress address = CoinServerAddress::Parse(c.url);
        EXPECT_EQ(address.tls, c.tls);
        EXPECT_EQ(address.host, c.host);
        EXPECT_EQ(address.port, c.port);
        EXPECT_EQ(address.path, c.path);
        EXPECT_EQ(address.Key(), c.key);
    }
}

TEST(CoinServerAddressTest, RefusesWhatIsNotAServerAddress) {
    // Ports 0 and 65536 lie just outside the range at either end.
    for (const char* url :
         {"", "127.0.0.1:8470", "ftp://host", "https://", "https://:8470",
          "https://host:", "https://host:0", "https://host:65536", "https://host:-1",
          "https://host:80x", "https://user@host", "https://host/path?x=1", "https://host/a#b",
          "https://[::1", "https://[::1]x", "https://ho st", "https://[g::1]"}) {
        EXPECT_THROW(CoinServerAddress::Parse(url), std::invalid_argument) << url;
    }
}

TEST(CoinServerAddressTest, PlainHttpGoesToThisMachineOnly) {
    for (const char* url :
         {"http://host", "http://192.168.1.2:8470", "http://10.0.0.1", "http://[fe80::1]:8470",
          "http://[::ffff:127.0.0.1]", "http://localhost.example.org", "http://128.0.0.1"}) {
        SCOPED_TRACE(url);
        try {
            CoinServerAddress::Parse(url);
            ADD_FAILURE() << "taken";
        } catch (const std::invalid_argument& e) {
            // Matching the word makes sure the refusal is about plain HTTP and not about a
            // malformed address.
            EXPECT_NE(std::string(e.what()).find("unencrypted"), std::string::npos) << e.what();
        }
        // The same server over https is fine.
        const std::string secure = std::string("https") + (url + 4);
        EXPECT_TRUE(CoinServerAddress::Parse(secure).tls);
    }
    for (const char* url :
         {"http://127.0.0.1", "http://127.200.1.1:9", "http://[::1]", "http://localhost:8470"}) {
        EXPECT_TRUE(CoinServerAddress::Parse(url).Loopback()) << url;
    }
}

}  // namespace
}  // namespace SorrelDesktop::Desktop
