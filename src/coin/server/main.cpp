// sorrel-coin-server: the coin service for online play between machines.
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <ctime>
#include <exception>
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "coin/CoinService.h"
#include "coin/SqliteCoinStore.h"
#include "coin/server/CoinHttpServer.h"
#include "coin/server/CoinServerOptions.h"
#include "coin/server/PlayerAccounts.h"

namespace {

using namespace SorrelDesktop::Coin;

std::filesystem::path PrepareDataDirectory(const CoinServerOptions& options) {
    const std::filesystem::path directory = options.dataDirectory.empty()
                                                ? CoinServerOptions::DefaultDataDirectory()
                                                : options.dataDirectory;
    if (std::filesystem::create_directories(directory)) {
        // The balances and the token digests are the operator's alone.
        std::filesystem::permissions(directory, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::replace);
    }
    return directory;
}

std::int64_t UtcNow() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Fails like serving would while a server holds the directory.
int NewInvitation(const CoinServerOptions& options) {
    const std::filesystem::path directory = PrepareDataDirectory(options);
    PlayerAccounts players((directory / "players.sqlite").string());
    std::cout << players.NewInvitation(UtcNow()) << std::endl;
    return 0;
}

int Serve(const CoinServerOptions& options, const sigset_t& stopSignals) {
    const std::filesystem::path directory = PrepareDataDirectory(options);
    const std::string coinsPath = (directory / "coins.sqlite").string();
    const auto utcNow = UtcNow();
    // The service waits for an unreadable store and answers "try later"; a
    // server should rather not start.
    { SqliteCoinStore probe(coinsPath, utcNow); }
    PlayerAccounts players((directory / "players.sqlite").string(), true);

    CoinServiceOptions serviceOptions;
    serviceOptions.databasePath = coinsPath;
    serviceOptions.tableCount = options.tables;
    serviceOptions.turnSeconds = options.turnSeconds;
    serviceOptions.groupCommit = true;
    CoinService service(serviceOptions);

    CoinHttpSettings settings;
    settings.address = options.listen;
    settings.port = options.port;
    settings.tlsCertificate = options.tlsCertificate;
    settings.tlsKey = options.tlsKey;
    settings.threads = options.threads;
    settings.invitationOnly = options.registration == "invite";
    settings.registrationsPerHour = options.registrationsPerHour;
    settings.accountRequestsPerSecond = options.accountRequestsPerSecond;
    settings.connectionsPerAddress = options.connectionsPerAddress;
    CoinHttpServer server(service, players, settings);
    const int port = server.Start();

    const std::string host =
        options.listen.find(':') != std::string::npos ? "[" + options.listen + "]" : options.listen;
    std::cout << "sorrel-coin-server: serving " << (options.Tls() ? "https" : "http") << "://"
              << host << ":" << port << " with " << options.tables << " tables, data in "
              << directory.string() << std::endl;

    int signal = 0;
    while (server.Serving() && signal <= 0) {
        const timespec wait{0, 500'000'000};
        signal = sigtimedwait(&stopSignals, nullptr, &wait);
    }
    const bool failed = signal <= 0;
    server.Stop();
    std::cout << "sorrel-coin-server: " << (failed ? "serving failed" : "stopped") << std::endl;
    return failed ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    CoinServerOptions options;
    try {
        options = CoinServerOptions::Parse(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::invalid_argument& e) {
        std::cerr << "sorrel-coin-server: " << e.what() << '\n';
        return 2;
    }
    if (options.help) {
        std::cout << CoinServerOptions::Usage();
        return 0;
    }

    // The data files are the operator's alone, whatever the directory allows.
    umask(077);

    // Blocked before any thread starts, so that only the wait below takes them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // A client that hangs up mid-reply must not end the server.
    ::signal(SIGPIPE, SIG_IGN);

    try {
        return options.newInvitation ? NewInvitation(options) : Serve(options, stopSignals);
    } catch (const std::exception& e) {
        std::cerr << "sorrel-coin-server: " << e.what() << '\n';
        return 1;
    }
}
