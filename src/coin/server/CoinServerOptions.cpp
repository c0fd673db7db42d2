/*
 * Turns the command line of the coin server into options and checks them. Parse goes through the
 * arguments once, refusing bad values as it meets them, and afterwards checks the rules that
 * involve several options, so their order on the command line does not matter to those. Bad input
 * raises std::invalid_argument with a text that names the option. Usage holds the help text, and
 * DefaultDataDirectory finds the place for the data when none was given.
 */
#include "coin/server/CoinServerOptions.h"

#include <arpa/inet.h>

#include <filesystem>
#include <stdexcept>

#include "base/Files.h"
#include "base/Integers.h"
#include "base/Split.h"
#include "base/UserDirectories.h"

namespace SorrelDesktop::Coin {

namespace {

// "30,30,60": a turn takes 30, 60 or 90 seconds; at most one entry a table.
std::vector<int> TurnSeconds(const std::string& text) {
    std::vector<int> seconds;
    for (const std::string& entry : Split(text, ',')) {
        const auto value = entry.starts_with('-') ? std::nullopt : ParseInt32(entry);
        // The size is tested before the entry is added: the 100th still fits and the 101st raises.
        // A single bad entry refuses the whole list, as in "30,45".
        if (!value || (*value != 30 && *value != 60 && *value != 90) || seconds.size() == 100) {
            throw std::invalid_argument(
                "--turn-seconds takes up to 100 of 30, 60 and 90 joined by commas");
        }
        seconds.push_back(*value);
    }
    return seconds;
}

}  // namespace

// An option given twice keeps its last value, since each one simply overwrites the field.
CoinServerOptions CoinServerOptions::Parse(const std::vector<std::string>& arguments) {
    CoinServerOptions options;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& option = arguments[i];
        // Moves i on to the value, so the loop does not read it as an option. The reference option
        // still names the argument before it, which the messages rely on. The value is taken as it
        // stands, even if it begins with a dash.
        const auto value = [&]() -> const std::string& {
            if (i + 1 >= arguments.size()) {
                throw std::invalid_argument(option + " needs a value");
            }
            return arguments[++i];
        };
        if (option == "--help" || option == "-h") {
            options.help = true;
        } else if (option == "--version") {
            options.version = true;
        } else if (option == "--listen") {
            options.listen = value();
            if (options.listen.empty()) {
                throw std::invalid_argument("--listen needs an address");
            }
        } else if (option == "--port") {
            // 0 is allowed and asks for any free port.
            options.port = ParseOptionNumber(option, value(), 0, 65535);
        } else if (option == "--data-dir") {
            options.dataDirectory = value();
            if (options.dataDirectory.empty()) {
                throw std::invalid_argument("--data-dir needs a directory");
            }
        } else if (option == "--database") {
            options.database = value();
            if (options.database.rfind("postgresql://", 0) != 0 &&
                options.database.rfind("postgres://", 0) != 0) {
                throw std::invalid_argument("--database takes a postgresql:// URL");
            }
        } else if (option == "--tables") {
            options.tables = ParseOptionNumber(option, value(), 1, 100);
        } else if (option == "--turn-seconds") {
            options.turnSeconds = TurnSeconds(value());
        } else if (option == "--tls-cert") {
            options.tlsCertificate = value();
        } else if (option == "--tls-key") {
            options.tlsKey = value();
        } else if (option == "--insecure-http") {
            options.insecureHttp = true;
        } else if (option == "--threads") {
            options.threads = ParseOptionNumber(option, value(), 1, 256);
        } else if (option == "--registration") {
            options.registration = value();
            // Compared exactly, so "Open" is refused.
            if (options.registration != "open" && options.registration != "invite") {
                throw std::invalid_argument("--registration takes open or invite");
            }
        } else if (option == "--registrations-per-hour") {
            options.registrationsPerHour = ParseOptionNumber(option, value(), 1, 1000000);
        } else if (option == "--account-requests") {
            options.accountRequestsPerSecond = ParseOptionNumber(option, value(), 1, 1000000);
        } else if (option == "--connections-per-address") {
            options.connectionsPerAddress = ParseOptionNumber(option, value(), 1, 1000000);
        } else if (option == "--new-invite") {
            options.newInvitation = true;
        } else {
            throw std::invalid_argument("unknown option " + option + " (see --help)");
        }
    }
    // These three do not serve, so the rules for serving are skipped: --new-invite passes even
    // beside a lone --tls-cert. Values were still checked in the loop, and an unknown option
    // raises despite --help.
    if (options.help || options.version || options.newInvitation) {
        return options;
    }
    // True when exactly one of the two is given; both or neither pass.
    if (options.tlsCertificate.empty() != options.tlsKey.empty()) {
        throw std::invalid_argument("--tls-cert and --tls-key go together");
    }
    if (!options.Tls() && !options.insecureHttp && !IsLoopback(options.listen)) {
        throw std::invalid_argument(
            "plain HTTP on " + options.listen +
            " would send the players' tokens unencrypted: give --tls-cert and --tls-key, "
            "or --insecure-http to allow it anyway");
    }
    return options;
}

// Repeats the ranges and defaults by hand, so a change to a limit in Parse or to a default has to
// be made here too.
std::string CoinServerOptions::Usage() {
    return "Usage: sorrel-coin-server [options]\n"
           "\n"
           "The coin service of sorrel as a network server, for online tables between\n"
           "machines. Players register once (POST /v1/register) and send the requests of\n"
           "the coin protocol to POST /v1/coins with their account and token as a bearer\n"
           "credential. Stop it with Ctrl+C or SIGTERM.\n"
           "\n"
           "Options:\n"
           "  --listen ADDRESS     address to listen on (default: 127.0.0.1)\n"
           "  --port N             port to listen on, 0 for any free port (default: 8470)\n"
           "  --data-dir DIR       balances (coins.sqlite) and players (players.sqlite)\n"
           "                       (default: $XDG_DATA_HOME/sorrel-coin-server)\n"
           "  --database URL       keep everything in this PostgreSQL database instead,\n"
           "                       shared by every server given the same URL;\n"
           "                       postgresql:// alone reads the PG* environment variables.\n"
           "                       Give a password through PGPASSWORD or ~/.pgpass, not here.\n"
           "  --tables N           number of online tables, 1 to 100 (default: 20)\n"
           "  --turn-seconds LIST  seconds per turn of the tables in turn, each 30, 60\n"
           "                       or 90, repeated over the tables (default: 30,30,60:\n"
           "                       every third table a slow one)\n"
           "  --tls-cert FILE      serve HTTPS with this PEM certificate (chain)\n"
           "  --tls-key FILE       and this PEM private key\n"
           "  --insecure-http      allow plain HTTP on an address other than loopback;\n"
           "                       tokens then cross the network unencrypted. Without\n"
           "                       it a non-loopback --listen needs --tls-cert/--tls-key.\n"
           "  --threads N          threads that serve; one waiting for the disk holds\n"
           "                       nothing else up (default: four per core)\n"
           "  --registration open|invite\n"
           "                       invite: new players need an invitation (default: open)\n"
           "  --new-invite         print a new invitation for one player and end; it is\n"
           "                       given to sorrel with --coin-invite\n"
           "  --registrations-per-hour N\n"
           "                       new accounts one address may make in an hour (default: 5)\n"
           "  --account-requests N requests one account may send a second (default: 10)\n"
           "  --connections-per-address N\n"
           "                       connections one address may hold open (default: 64)\n"
           "  --version            the version, and end\n"
           "  --help               this text\n"
           "\n"
           "See also the manual page sorrel-coin-server(1).\n";
}

// Judges the text alone and looks no name up: any host name but "localhost" counts as not
// loopback, even if it leads to this machine. An error here therefore falls on the strict side,
// where Parse asks for TLS.
bool CoinServerOptions::IsLoopback(const std::string& address) {
    if (address == "localhost") {
        return true;
    }
    in_addr v4{};
    // inet_pton returns 1 only for a complete numeric address; any other text goes on to the IPv6
    // test.
    if (inet_pton(AF_INET, address.c_str(), &v4) == 1) {
        return (ntohl(v4.s_addr) >> 24) == 127;
    }
    in6_addr v6{};
    return inet_pton(AF_INET6, address.c_str(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
}

std::string CoinServerOptions::DefaultDataDirectory() {
    try {
        return UserDataDirectory("sorrel-coin-server").string();
    } catch (const FileError& error) {
        // Raised as std::runtime_error, not as the std::invalid_argument of Parse, because the
        // command line was valid; the text adds the option that helps and keeps the cause.
        throw std::runtime_error(std::string("no data directory: give --data-dir (") +
                                 error.what() + ")");
    }
}

}  // namespace SorrelDesktop::Coin
