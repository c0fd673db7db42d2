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
        {"HTTP://host", false, "host", 80, "", "http://host:80"},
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
    for (const char* url :
         {"", "127.0.0.1:8470", "ftp://host", "http://", "http://:8470",
          "http://host:", "http://host:0", "http://host:65536", "http://host:-1", "http://host:80x",
          "http://user@host", "http://host/path?x=1", "http://host/a#b", "http://[::1",
          "http://[::1]x", "http://ho st", "https://[g::1]"}) {
        EXPECT_THROW(CoinServerAddress::Parse(url), std::invalid_argument) << url;
    }
}

}  // namespace
}  // namespace SorrelDesktop::Desktop
