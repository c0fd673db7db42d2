#pragma once

#include <memory>
#include <string>

#include "coin/BoundedCache.h"
#include "coin/CoinStore.h"
#include "coin/FileLock.h"
#include "coin/SqliteStatement.h"
#include "coin/SqliteWriter.h"

namespace SorrelDesktop::Coin {

// The coin store in one SQLite file (WAL, synchronous commits). The file is
// held exclusively while open (a FileLock), so a second program cannot pay
// from the same balances, and what it holds is what this store wrote:
// balances are read from memory once known.
class SqliteCoinStore final : public CoinStore {
  public:
    // Balances kept in memory at most.
    static constexpr std::size_t CachedAccounts = 65536;

    // Opens or creates the file; rounds that were running when the store was
    // last closed end without a coin change. With group commit, calls from
    // many threads share transactions (see SqliteWriter). Raises CoinStoreError.
    SqliteCoinStore(const std::string& path, std::int64_t utcNow, bool groupCommit = false);
    ~SqliteCoinStore() override;

    // "coins.sqlite" in the user's data folder (UserDataDirectory); raises
    // CoinStoreError when there is none.
    static std::string DefaultPath();

    std::optional<Account> FindAccount(const std::string& id) override;
    void CreateAccount(const std::string& id, std::int64_t coins, std::int64_t day,
                       std::int64_t utc) override;
    bool Grant(const std::string& id, std::int64_t day, std::int64_t amount,
               std::int64_t utc) override;
    void BeginRound(const std::string& roundId, const std::string& kind, std::int64_t utc) override;
    void AbandonRound(const std::string& roundId, std::int64_t utc) override;
    bool Settle(const std::string& roundId, const std::vector<Entry>& entries,
                const std::optional<Receipt>& receipt, std::int64_t utc) override;
    void SettleLater(const std::string& roundId, const std::vector<Entry>& entries,
                     const std::optional<Receipt>& receipt, std::int64_t utc,
                     Settled done) override;
    std::string RoundStatus(const std::string& roundId) override;
    std::optional<std::string> FindReceipt(const std::string& roundId, const std::string& account,
                                           const std::string& requestId) override;

    // Transactions committed so far: with group commit, fewer than calls.
    std::uint64_t Commits() const { return writer->Commits(); }

  private:
    struct Statements;

    // The account as the file holds it; on the writer's connection only.
    std::optional<Account> ReadAccount(const std::string& id);
    // A settlement's work on the writer's connection, with what it found
    // and the balances to remember once it is on disk.
    struct SettleWork;
    static std::string Packed(const std::optional<Receipt>& receipt);
    // On the writer's connection only.
    std::optional<std::string> ReadReceipt(const std::string& roundId, const std::string& account,
                                           const std::string& requestId);
    void Settling(SettleWork& work);

    // Taken first and let go last, after every connection has closed.
    std::unique_ptr<FileLock> lock;
    SqliteDatabase database;
    std::unique_ptr<Statements> statements;
    std::unique_ptr<SqliteWriter> writer;
    BoundedCache<Account> accounts{CachedAccounts};
};

}  // namespace SorrelDesktop::Coin
