#include "coin/CoinStore.h"

#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>

#include "coin/SqliteStatement.h"

namespace SorrelDesktop::Coin {

namespace {

constexpr const char* Schema = R"sql(
CREATE TABLE IF NOT EXISTS accounts(
    id TEXT PRIMARY KEY,
    coins INTEGER NOT NULL CHECK(coins >= 0),
    grant_day INTEGER NOT NULL,
    created_utc INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS grants(
    account TEXT NOT NULL,
    day INTEGER NOT NULL,
    amount INTEGER NOT NULL,
    utc INTEGER NOT NULL,
    PRIMARY KEY(account, day));
CREATE TABLE IF NOT EXISTS rounds(
    id TEXT PRIMARY KEY,
    kind TEXT NOT NULL,
    status TEXT NOT NULL,
    started_utc INTEGER NOT NULL,
    ended_utc INTEGER);
CREATE TABLE IF NOT EXISTS settlements(
    round_id TEXT NOT NULL,
    account TEXT NOT NULL,
    delta INTEGER NOT NULL,
    balance INTEGER NOT NULL,
    PRIMARY KEY(round_id, account));
CREATE TABLE IF NOT EXISTS receipts(
    account TEXT NOT NULL,
    request_id TEXT NOT NULL,
    reply TEXT NOT NULL,
    PRIMARY KEY(account, request_id));
PRAGMA user_version = 1;
)sql";

}  // namespace

struct CoinStore::Statements {
    explicit Statements(sqlite3* db)
        : begin(db, "BEGIN IMMEDIATE"),
          commit(db, "COMMIT"),
          findAccount(db, "SELECT coins, grant_day FROM accounts WHERE id = ?1"),
          createAccount(db,
                        "INSERT INTO accounts(id, coins, grant_day, created_utc) "
                        "VALUES(?1, ?2, ?3, ?4)"),
          grantCoins(db,
                     "UPDATE accounts SET coins = coins + ?2, grant_day = ?3 "
                     "WHERE id = ?1 AND grant_day < ?3"),
          recordGrant(db, "INSERT INTO grants(account, day, amount, utc) VALUES(?1, ?2, ?3, ?4)"),
          beginRound(db,
                     "INSERT INTO rounds(id, kind, status, started_utc) "
                     "VALUES(?1, ?2, 'running', ?3)"),
          endRound(db,
                   "UPDATE rounds SET status = ?2, ended_utc = ?3 "
                   "WHERE id = ?1 AND status = 'running'"),
          roundStatus(db, "SELECT status FROM rounds WHERE id = ?1"),
          moveCoins(db, "UPDATE accounts SET coins = coins + ?2 WHERE id = ?1"),
          recordSettlement(db,
                           "INSERT INTO settlements(round_id, account, delta, balance) "
                           "VALUES(?1, ?2, ?3, ?4)"),
          keepReceipt(db, "INSERT INTO receipts(account, request_id, reply) VALUES(?1, ?2, ?3)"),
          findReceipt(db, "SELECT reply FROM receipts WHERE account = ?1 AND request_id = ?2") {}

    SqliteStatement begin;
    SqliteStatement commit;
    SqliteStatement findAccount;
    SqliteStatement createAccount;
    SqliteStatement grantCoins;
    SqliteStatement recordGrant;
    SqliteStatement beginRound;
    SqliteStatement endRound;
    SqliteStatement roundStatus;
    SqliteStatement moveCoins;
    SqliteStatement recordSettlement;
    SqliteStatement keepReceipt;
    SqliteStatement findReceipt;
};

CoinStore::CoinStore(const std::string& path, std::int64_t utcNow) {
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (!parent.empty()) {
        std::error_code ignored;
        std::filesystem::create_directories(parent, ignored);
    }
    db = OpenExclusiveDatabase(path, "coin store");
    try {
        InTransaction([this] { Execute(Schema); });
        statements = std::make_unique<Statements>(db);
        InTransaction([&] {
            SqliteStatement abort(db,
                                  "UPDATE rounds SET status = 'aborted', ended_utc = ?1 "
                                  "WHERE status = 'running'");
            abort.Bind(1, utcNow).Run();
        });
    } catch (...) {
        statements.reset();
        sqlite3_close(db);
        throw;
    }
}

CoinStore::~CoinStore() {
    statements.reset();
    sqlite3_close(db);
}

std::string CoinStore::DefaultPath() {
    std::filesystem::path base;
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg != nullptr && std::filesystem::path(xdg).is_absolute()) {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        if (home == nullptr || *home == '\0') {
            throw CoinStoreError("coin store: no data directory (HOME is not set)");
        }
        base = std::filesystem::path(home) / ".local" / "share";
    }
    return (base / "sorrel" / "coins.sqlite").string();
}

void CoinStore::Execute(const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string message = error != nullptr ? error : sqlite3_errmsg(db);
        sqlite3_free(error);
        throw CoinStoreError("coin store: " + message);
    }
}

void CoinStore::InTransaction(const std::function<void()>& work) {
    if (statements) {
        statements->begin.Reset().Run();
    } else {
        Execute("BEGIN IMMEDIATE");
    }
    try {
        work();
        if (statements) {
            statements->commit.Reset().Run();
        } else {
            Execute("COMMIT");
        }
    } catch (...) {
        if (sqlite3_get_autocommit(db) == 0) {
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        }
        throw;
    }
}

std::optional<CoinStore::Account> CoinStore::FindAccount(const std::string& id) {
    if (const auto known = accounts.find(id); known != accounts.end()) {
        return known->second;
    }
    auto& find = statements->findAccount.Reset().Bind(1, id);
    if (!find.Step()) {
        return std::nullopt;
    }
    const Account account{find.Integer(0), find.Integer(1)};
    find.Reset();
    accounts[id] = account;
    return account;
}

void CoinStore::CreateAccount(const std::string& id, std::int64_t coins, std::int64_t day,
                              std::int64_t utc) {
    InTransaction([&] {
        statements->createAccount.Reset()
            .Bind(1, id)
            .Bind(2, coins)
            .Bind(3, day)
            .Bind(4, utc)
            .Run();
    });
    accounts[id] = Account{coins, day};
}

bool CoinStore::Grant(const std::string& id, std::int64_t day, std::int64_t amount,
                      std::int64_t utc) {
    bool paid = false;
    InTransaction([&] {
        paid = statements->grantCoins.Reset().Bind(1, id).Bind(2, amount).Bind(3, day).Run() == 1;
        if (paid) {
            statements->recordGrant.Reset()
                .Bind(1, id)
                .Bind(2, day)
                .Bind(3, amount)
                .Bind(4, utc)
                .Run();
        }
    });
    if (paid) {
        Account& account = accounts[id];
        account.coins += amount;
        account.grantDay = day;
    } else {
        accounts.erase(id);
    }
    return paid;
}

void CoinStore::BeginRound(const std::string& roundId, const std::string& kind, std::int64_t utc) {
    InTransaction(
        [&] { statements->beginRound.Reset().Bind(1, roundId).Bind(2, kind).Bind(3, utc).Run(); });
}

void CoinStore::AbandonRound(const std::string& roundId, std::int64_t utc) {
    InTransaction([&] {
        statements->endRound.Reset()
            .Bind(1, roundId)
            .Bind(2, std::string_view("abandoned"))
            .Bind(3, utc)
            .Run();
    });
}

bool CoinStore::Settle(const std::string& roundId, const std::vector<Entry>& entries,
                       const std::optional<Receipt>& receipt, std::int64_t utc) {
    std::vector<std::pair<std::string, std::int64_t>> balances;
    bool settled = false;
    InTransaction([&] {
        auto& end = statements->endRound.Reset().Bind(1, roundId);
        end.Bind(2, std::string_view("settled")).Bind(3, utc);
        if (end.Run() != 1) {
            return;
        }
        for (const Entry& entry : entries) {
            const std::optional<Account> account = FindAccount(entry.account);
            if (!account ||
                statements->moveCoins.Reset().Bind(1, entry.account).Bind(2, entry.delta).Run() !=
                    1) {
                throw CoinStoreError("coin store: settlement for an unknown account");
            }
            const std::int64_t balance = account->coins + entry.delta;
            statements->recordSettlement.Reset()
                .Bind(1, roundId)
                .Bind(2, entry.account)
                .Bind(3, entry.delta)
                .Bind(4, balance)
                .Run();
            balances.emplace_back(entry.account, balance);
        }
        if (receipt) {
            statements->keepReceipt.Reset()
                .Bind(1, receipt->account)
                .Bind(2, receipt->requestId)
                .Bind(3, receipt->reply)
                .Run();
        }
        settled = true;
    });
    for (const auto& [account, balance] : balances) {
        accounts[account].coins = balance;
    }
    return settled;
}

std::string CoinStore::RoundStatus(const std::string& roundId) {
    auto& find = statements->roundStatus.Reset().Bind(1, roundId);
    std::string status = find.Step() ? find.Text(0) : std::string();
    find.Reset();
    return status;
}

std::optional<std::string> CoinStore::FindReceipt(const std::string& account,
                                                  const std::string& requestId) {
    auto& find = statements->findReceipt.Reset().Bind(1, account).Bind(2, requestId);
    std::optional<std::string> reply;
    if (find.Step()) {
        reply = find.Text(0);
    }
    find.Reset();
    return reply;
}

}  // namespace SorrelDesktop::Coin
