#pragma once

#include <string>
#include <vector>

namespace SorrelDesktop::Coin {

// The command line of `sorrel-coin-server`.
struct CoinServerOptions {
    static constexpr int DefaultPort = 8470;

    std::string listen = "127.0.0.1";
    // 0: any free port, printed once bound.
    int port = DefaultPort;
    // Empty: DefaultDataDirectory().
    std::string dataDirectory;
    // A postgresql:// URL: balances, rounds and players in that database,
    // which several servers may share; "postgresql://" alone takes the PG*
    // environment variables. Empty: SQLite files in the data directory.
    std::string database;
    int tables = 20;
    // Seconds per turn of the tables in turn (each 30, 60 or 90).
    std::vector<int> turnSeconds{30, 30, 60};
    std::string tlsCertificate;
    std::string tlsKey;
    bool insecureHttp = false;
    // 0: one per core.
    int threads = 0;
    // "open", or "invite": only with an invitation from --new-invite.
    std::string registration = "open";
    int registrationsPerHour = 5;
    int accountRequestsPerSecond = 10;
    int connectionsPerAddress = 64;
    // Print a new invitation and end, instead of serving.
    bool newInvitation = false;
    bool help = false;
    bool version = false;

    // Raises std::invalid_argument with a sentence for the operator, also when
    // plain HTTP would leave the loopback address without --insecure-http.
    static CoinServerOptions Parse(const std::vector<std::string>& arguments);

    static std::string Usage();

    // 127.0.0.0/8, ::1 and "localhost": traffic that never leaves the machine.
    static bool IsLoopback(const std::string& address);

    // "sorrel-coin-server" in the user's data folder (UserDataDirectory);
    // raises std::runtime_error when there is none.
    static std::string DefaultDataDirectory();

    bool Tls() const { return !tlsCertificate.empty(); }
};

}  // namespace SorrelDesktop::Coin
