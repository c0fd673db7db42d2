#pragma once

#include <string>

namespace SorrelDesktop::Desktop {

// Where a coin server is: "http://HOST[:PORT][/PATH]" or "https://…".
struct CoinServerAddress {
    bool tls = false;
    // Lowercase; an IPv6 address without its brackets.
    std::string host;
    int port = 0;
    // "" or "/PATH" without a trailing slash; the endpoints go below it.
    std::string path;

    // Raises std::invalid_argument with a sentence for the user, also for
    // plain http:// to another machine, which would send the account's token
    // unencrypted.
    static CoinServerAddress Parse(const std::string& url);

    // 127.0.0.0/8, ::1 or "localhost": this machine.
    bool Loopback() const;

    // "scheme://host:port", as the HTTP client takes it.
    std::string Origin() const;
    // Origin and path: names the server whose account this is.
    std::string Key() const { return Origin() + path; }
};

}  // namespace SorrelDesktop::Desktop
