// sorrel-coin-server: the coin service for online play between machines.
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <ctime>
#include <exception>
#include <filesystem>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "coin/CoinService.h"
#include "coin/SqliteCoinStore.h"
#include "coin/postgres/PgCoinStore.h"
#include "coin/postgres/PgPlayerStore.h"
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

// Servers sharing tables share their deadlines: they need one clock.
double WallSeconds() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Connections to a shared database: enough for every serving thread.
constexpr std::size_t DatabaseConnections = 64;

std::shared_ptr<PgDatabase> OpenDatabase(const CoinServerOptions& options) {
    // "postgresql://" alone: libpq fills in the PG* environment variables.
    return std::make_shared<PgDatabase>(options.database, DatabaseConnections);
}

std::unique_ptr<PlayerAccounts> OpenPlayers(const CoinServerOptions& options,
                                            const std::shared_ptr<PgDatabase>& database,
                                            bool groupCommit) {
    if (database) {
        return std::make_unique<PlayerAccounts>(std::make_unique<PgPlayerStore>(database));
    }
    const std::filesystem::path directory = PrepareDataDirectory(options);
    return std::make_unique<PlayerAccounts>((directory / "players.sqlite").string(), groupCommit);
}

// Fails like serving would while a server holds the directory.
int NewInvitation(const CoinServerOptions& options) {
    const auto database = options.database.empty() ? nullptr : OpenDatabase(options);
    std::cout << OpenPlayers(options, database, false)->NewInvitation(UtcNow()) << std::endl;
    return 0;
}

int Serve(const CoinServerOptions& options, const sigset_t& stopSignals) {
    const auto utcNow = UtcNow();
    CoinServiceOptions serviceOptions;
    serviceOptions.tableCount = options.tables;
    serviceOptions.turnSeconds = options.turnSeconds;
    serviceOptions.groupCommit = true;
    std::string where;
    std::shared_ptr<PgDatabase> database;
    if (options.database.empty()) {
        const std::filesystem::path directory = PrepareDataDirectory(options);
        serviceOptions.databasePath = (directory / "coins.sqlite").string();
        // The service waits for an unreadable store and answers "try later"; a
        // server should rather not start.
        { SqliteCoinStore probe(serviceOptions.databasePath, utcNow); }
        where = "data in " + directory.string();
    } else {
        database = OpenDatabase(options);
        database->Migrate();
        serviceOptions.openStore = [database] { return std::make_unique<PgCoinStore>(database); };
        // The URL may carry a password: it is never printed.
        where = "data in the PostgreSQL database";
    }
    const std::unique_ptr<PlayerAccounts> players = OpenPlayers(options, database, true);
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
    if (database) {
        settings.clock = WallSeconds;
    }
    CoinHttpServer server(service, *players, settings);
    const int port = server.Start();

    const std::string host =
        options.listen.find(':') != std::string::npos ? "[" + options.listen + "]" : options.listen;
    std::cout << "sorrel-coin-server: serving " << (options.Tls() ? "https" : "http") << "://"
              << host << ":" << port << " with " << options.tables << " tables, " << where
              << std::endl;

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
    if (options.version) {
        std::cout << "sorrel-coin-server " << SORREL_VERSION << '\n';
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
