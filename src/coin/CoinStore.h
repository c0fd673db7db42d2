#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

struct sqlite3;

namespace SorrelDesktop::Coin {

class SqliteStatement;

// The coin store could not be opened, read or written.
class CoinStoreError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Balances, daily grants, rounds and settlements in one SQLite file (WAL,
// synchronous commits). The file is held exclusively while open, so a second
// program cannot pay from the same balances. Every settlement is one
// transaction; a round is settled at most once.
class CoinStore {
  public:
    struct Account {
        std::int64_t coins = 0;
        std::int64_t grantDay = 0;
    };
    struct Entry {
        std::string account;
        std::int64_t delta = 0;
    };
    // The reply that reported a settlement, kept so that a retry of that
    // request after a restart gets the same answer.
    struct Receipt {
        std::string account;
        std::string requestId;
        std::string reply;
    };

    // Opens or creates the file; rounds that were running when the store was
    // last closed end without a coin change. Raises CoinStoreError.
    CoinStore(const std::string& path, std::int64_t utcNow);
    ~CoinStore();
    CoinStore(const CoinStore&) = delete;
    CoinStore& operator=(const CoinStore&) = delete;

    // "coins.sqlite" under the user's XDG data directory.
    static std::string DefaultPath();

    std::optional<Account> FindAccount(const std::string& id);
    void CreateAccount(const std::string& id, std::int64_t coins, std::int64_t day,
                       std::int64_t utc);
    // Pays amount for day unless the account was paid for that day or a later one.
    bool Grant(const std::string& id, std::int64_t day, std::int64_t amount, std::int64_t utc);

    void BeginRound(const std::string& roundId, const std::string& kind, std::int64_t utc);
    // Ends a running round without a coin change.
    void AbandonRound(const std::string& roundId, std::int64_t utc);
    // Moves the coins of a finished round and keeps its receipt, in one
    // transaction. False, with nothing changed, when the round is not running.
    bool Settle(const std::string& roundId, const std::vector<Entry>& entries,
                const std::optional<Receipt>& receipt, std::int64_t utc);
    // "running", "settled", "abandoned", "aborted" (ended by a restart), or "".
    std::string RoundStatus(const std::string& roundId);
    std::optional<std::string> FindReceipt(const std::string& account,
                                           const std::string& requestId);

  private:
    struct Statements;

    void Execute(const char* sql);
    void InTransaction(const std::function<void()>& work);

    sqlite3* db = nullptr;
    std::unique_ptr<Statements> statements;
    // The file is ours alone while open, so what we wrote is what it holds.
    std::unordered_map<std::string, Account> accounts;
};

}  // namespace SorrelDesktop::Coin
