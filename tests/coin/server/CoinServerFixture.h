/*
 * Starts a real coin server for each test and gives the tests small clients for it. StartServer
 * builds the service, the accounts and then the HTTP server that refers to both, and StopServer
 * takes them down in reverse. A test may call the two in turn to restart over the same data,
 * because the directory, the test database, the clocks and the seed belong to the fixture and not
 * to the server. Register and Coins send each request through a new client.
 */
#pragma once

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include <nlohmann/json.hpp>

#include "coin/CoinService.h"
#include "coin/TestDatabase.h"
#include "coin/postgres/PgPlayerStore.h"
#include "coin/server/CoinHttpServer.h"
#include "coin/server/PlayerAccounts.h"

namespace SorrelDesktop::Coin::Testing {

// A coin server in this process on a free loopback port, over a fresh data
// directory, with the service's clocks and deal seeds in the test's hands.
class CoinServerTest : public ::testing::Test {
  public:
    struct Player {
        std::string account;
        std::string token;
        std::string nickname;
        std::string Bearer() const { return "Bearer " + account + "." + token; }
    };

    void SetUp() override {
        std::random_device random;
        // Random numbers in the name keep tests that run at the same time out of each other's
        // files.
        dir = std::filesystem::temp_directory_path() /
              ("sorrel-server-" + std::to_string(random()) + "-" + std::to_string(random()));
        std::filesystem::create_directories(dir);
        StartServer();
    }

    void TearDown() override {
        // The stores must be closed before their directory is removed.
        StopServer();
        std::error_code ignored;
        // With an error code given, a failed removal does not throw out of TearDown.
        std::filesystem::remove_all(dir, ignored);
    }

    // 2024-03-01 08:00 in Beijing.
    static constexpr std::int64_t March1 = 1709251200;

    CoinServiceOptions ServiceOptions(const std::filesystem::path& database) {
        CoinServiceOptions options;
        options.databasePath = database.string();
        // The callbacks hold this fixture's address, so a service made with these options must not
        // outlive it.
        options.utcSeconds = [this] { return utc.load(); };
        options.dealSeed = [this] { return seed++; };
        options.tableCount = 5;
        if (testDatabase) {
            // The store comes from the test's own schema, so a restarted service finds the same
            // rows.
            options.openStore = [this] { return testDatabase->OpenStore(); };
        }
        return options;
    }

    void StartServer(CoinHttpSettings settings = {}) {
        service = std::make_unique<CoinService>(ServiceOptions(dir / "coins.sqlite"));
        accounts = testDatabase
                       ? std::make_unique<PlayerAccounts>(
                             std::make_unique<PgPlayerStore>(testDatabase->Open()))
                       : std::make_unique<PlayerAccounts>((dir / "players.sqlite").string());
        settings.address = "127.0.0.1";
        settings.clock = [this] { return now.load(); };
        settings.utcSeconds = [this] { return utc.load(); };
        server = std::make_unique<CoinHttpServer>(*service, *accounts, settings);
        // The port may differ after a restart, so a client made earlier must not be kept.
        port = server->Start();
    }

    void StopServer() {
        // The server goes first because it holds references to the other two.
        server.reset();
        accounts.reset();
        service.reset();
    }

    std::unique_ptr<httplib::ClientImpl> Client() const {
        auto client = std::make_unique<httplib::ClientImpl>("127.0.0.1", port);
        client->set_connection_timeout(5);
        client->set_read_timeout(10);
        return client;
    }

    Player Register(const std::string& nickname) {
        const httplib::Result result = Client()->Post(
            "/v1/register", nlohmann::json{{"nickname", nickname}}.dump(), "application/json");
        if (!result || result->status != 201) {
            // ADD_FAILURE does not end the test, so an empty player is returned.
            ADD_FAILURE() << "registration failed";
            return {};
        }
        const auto body = nlohmann::json::parse(result->body);
        return {body.at("account"), body.at("token"), nickname};
    }

    httplib::Result Coins(const std::string& authorization, const std::string& request) const {
        httplib::Headers headers;
        // An empty text leaves the header out altogether, which is how a test sends no credential.
        if (!authorization.empty()) {
            headers.emplace("Authorization", authorization);
        }
        return Client()->Post("/v1/coins", headers, request, "application/json");
    }

    std::filesystem::path dir;
    // Declared before the service and the accounts, so it is destroyed after them and drops the
    // schema once their connections are gone.
    std::unique_ptr<TestDatabase> testDatabase =
        TestDatabase::Postgres() ? std::make_unique<TestDatabase>() : nullptr;
    // Atomic, as the server's threads read the clocks and the seed while the test may change them.
    std::atomic<std::int64_t> utc{March1};
    std::atomic<std::uint32_t> seed{1};
    std::atomic<double> now{100};
    std::unique_ptr<CoinService> service;
    std::unique_ptr<PlayerAccounts> accounts;
    std::unique_ptr<CoinHttpServer> server;
    int port = 0;
};

}  // namespace SorrelDesktop::Coin::Testing
