#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <random>
#include <string>

#include "coin/postgres/PgCoinStore.h"
#include "coin/postgres/PgDatabase.h"

namespace SorrelDesktop::Coin::Testing {

// SORREL_TEST_DATABASE (set by scripts/pg-cluster run) puts the stores of the
// coin tests on that PostgreSQL database, each test in a schema of its own
// that is dropped afterwards; without it they use SQLite files.
class TestDatabase {
  public:
    static std::optional<std::string> Url() {
        const char* url = std::getenv("SORREL_TEST_DATABASE");
        return url != nullptr && url[0] != '\0' ? std::optional<std::string>(url) : std::nullopt;
    }
    static bool Postgres() { return Url().has_value(); }

    TestDatabase() {
        if (!Postgres()) {
            return;
        }
        std::random_device random;
        // Digits of our own making, never outside input: a schema name cannot be a parameter.
        schema = "test_" + std::to_string(random()) + "_" + std::to_string(random());
        PgConnection(*Url()).Execute(("CREATE SCHEMA " + schema).c_str());
    }
    ~TestDatabase() {
        if (!schema.empty()) {
            PgConnection(*Url()).Execute(("DROP SCHEMA " + schema + " CASCADE").c_str());
        }
    }
    TestDatabase(const TestDatabase&) = delete;
    TestDatabase& operator=(const TestDatabase&) = delete;

    // The connection string that reaches this test's schema alone.
    std::string Conninfo() const {
        const std::string url = *Url();
        return url + (url.find('?') == std::string::npos ? "?" : "&") + "options=-csearch_path%3D" +
               schema;
    }
    std::shared_ptr<PgDatabase> Open(std::size_t connections = 8) const {
        return std::make_shared<PgDatabase>(Conninfo(), connections);
    }
    std::unique_ptr<CoinStore> OpenStore() const { return std::make_unique<PgCoinStore>(Open()); }

    void SetCoins(std::int64_t coins) const {
        PgConnection(Conninfo())
            .Run("UPDATE accounts SET coins = $1::bigint", {std::to_string(coins)});
    }

  private:
    std::string schema;
};

}  // namespace SorrelDesktop::Coin::Testing
