#include "desktop/coins/CoinServerAddress.h"

#include <arpa/inet.h>
#include <stdexcept>

#include "base/Integers.h"

namespace SorrelDesktop::Desktop {

namespace {

// Changes ASCII letters only, whatever the locale; other bytes pass through unchanged and are left
// for the host check to refuse.
char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string Lowered(std::string text) {
    for (char& c : text) {
        c = Lower(c);
    }
    return text;
}

bool NameCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

bool Ipv6Character(char c) {
    return (c >= 'a' && c <= 'f') || (c >= '0' && c <= '9') || c == ':' || c == '.';
}

bool PathCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' ||
           c == '-' || c == '.' || c == '_' || c == '~';
}

}  // namespace

CoinServerAddress CoinServerAddress::Parse(const std::string& url) {
    const auto invalid = [&url](const std::string& why) {
        return std::invalid_argument("coin server address " + url + ": " + why +
                                     " (expected http://HOST[:PORT] or https://HOST[:PORT])");
    };
    CoinServerAddress address;
    std::string rest;
    // Without "://" this is the whole text, which the npos test below refuses. Lowering keeps the
    // length, so scheme.size() + 3 still points just past "://" in the original url.
    const std::string scheme = Lowered(url.substr(0, url.find("://")));
    if (url.find("://") == std::string::npos || (scheme != "http" && scheme != "https")) {
        throw invalid("not http or https");
    }
    address.tls = scheme == "https";
    rest = url.substr(scheme.size() + 3);

    const std::size_t slash = rest.find('/');
    // Only the host and port part is lowered; the path keeps its case.
    std::string authority = Lowered(rest.substr(0, slash));
    std::string path = slash == std::string::npos ? std::string() : rest.substr(slash);
    // "/coins//" becomes "/coins" and "/" becomes "", so a trailing slash does not make a
    // different Key.
    while (!path.empty() && path.back() == '/') {
        path.pop_back();
    }
    for (const char c : path) {
        if (!PathCharacter(c)) {
            throw invalid("the path may hold only letters, digits and - . _ ~ /");
        }
    }
    address.path = path;

    std::string portText;
    // An IPv6 address is full of colons, so the port is looked for only after the bracket:
    // "[::1]:8080" gives host "::1" and port text "8080".
    if (!authority.empty() && authority.front() == '[') {
        const std::size_t close = authority.find(']');
        if (close == std::string::npos) {
            throw invalid("unclosed [");
        }
        address.host = authority.substr(1, close - 1);
        const std::string after = authority.substr(close + 1);
        if (!after.empty() && after.front() != ':') {
            throw invalid("unexpected text after ]");
        }
        portText = after.empty() ? std::string() : after.substr(1);
        for (const char c : address.host) {
            if (!Ipv6Character(c)) {
                throw invalid("not an IPv6 address between [ ]");
            }
        }
    } else {
        // An IPv6 address without brackets, such as "::1", has its first colon at 0 and is refused
        // below for its empty host.
        const std::size_t colon = authority.find(':');
        address.host = authority.substr(0, colon);
        portText = colon == std::string::npos ? std::string() : authority.substr(colon + 1);
        for (const char c : address.host) {
            if (!NameCharacter(c)) {
                throw invalid("the host name may hold only letters, digits, - and .");
            }
        }
    }
    if (address.host.empty()) {
        throw invalid("no host");
    }
    // "host:" leaves the port text empty, just like "host", and would otherwise silently get the
    // default port.
    if (authority.find(':') != std::string::npos && authority.back() == ':') {
        throw invalid("no port after :");
    }
    address.port = address.tls ? 443 : 80;
    if (!portText.empty()) {
        const auto port = ParseInt32(portText);
        if (!port || *port < 1 || *port > 65535) {
            throw invalid("the port must be 1 to 65535");
        }
        address.port = *port;
    }
    if (!address.tls && !address.Loopback()) {
        throw invalid(
            "plain http would send the account's token unencrypted; use https, or "
            "plain http only to this machine");
    }
    return address;
}

bool CoinServerAddress::Loopback() const {
    if (host == "localhost") {
        return true;
    }
    in_addr v4{};
    if (inet_pton(AF_INET, host.c_str(), &v4) == 1) {
        return (ntohl(v4.s_addr) >> 24) == 127;
    }
    in6_addr v6{};
    return inet_pton(AF_INET6, host.c_str(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
}

std::string CoinServerAddress::Origin() const {
    const std::string name = host.find(':') != std::string::npos ? "[" + host + "]" : host;
    return std::string(tls ? "https" : "http") + "://" + name + ":" + std::to_string(port);
}

}  // namespace SorrelDesktop::Desktop
