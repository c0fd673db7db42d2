#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "coin/CoinStoreError.h"
#include "coin/SharedRequests.h"

namespace SorrelDesktop::Coin {

class CoinAccounts;
class OnlineTable;
class OnlineTables;

// Where balances, daily grants, rounds and settlements are kept. Every call
// is one transaction; a settlement and a grant are durable when the call
// returns, a new account and the start or end of a round may follow a moment
// later but always before anything asked after them. A round is settled at
// most once. Calls may come from several threads at once. Failures raise
// CoinStoreError and change nothing.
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

    // What became of a settlement asked for with SettleLater.
    struct Settlement {
        // False when the round was not running, or the store failed.
        bool settled = false;
        // Not settled: the reply kept when this very request settled it before.
        std::optional<std::string> keptReply;
        // The store failed; nothing changed.
        std::exception_ptr error;
    };
    using Settled = std::function<void(const Settlement&)>;

    virtual ~CoinStore() = default;

    virtual std::optional<Account> FindAccount(const std::string& id) = 0;
    virtual void CreateAccount(const std::string& id, std::int64_t coins, std::int64_t day,
                               std::int64_t utc) = 0;
    // Pays amount for day unless the account was paid for that day or a later one.
    virtual bool Grant(const std::string& id, std::int64_t day, std::int64_t amount,
                       std::int64_t utc) = 0;

    virtual void BeginRound(const std::string& roundId, const std::string& kind,
                            std::int64_t utc) = 0;
    // Ends a running round without a coin change.
    virtual void AbandonRound(const std::string& roundId, std::int64_t utc) = 0;
    // Moves the coins of a finished round and keeps its receipt, in one
    // transaction. False, with nothing changed, when the round is not running.
    virtual bool Settle(const std::string& roundId, const std::vector<Entry>& entries,
                        const std::optional<Receipt>& receipt, std::int64_t utc) = 0;
    // Settle without waiting for the disk: `done` runs once the settlement is
    // durable or did not happen, maybe on another thread, maybe before
    // SettleLater returns. Never raises; failures reach `done`.
    virtual void SettleLater(const std::string& roundId, const std::vector<Entry>& entries,
                             const std::optional<Receipt>& receipt, std::int64_t utc,
                             Settled done) = 0;
    // "running", "settled", "abandoned", "aborted" (ended by a restart), or "".
    virtual std::string RoundStatus(const std::string& roundId) = 0;
    // The reply kept for the request that settled `roundId`.
    virtual std::optional<std::string> FindReceipt(const std::string& roundId,
                                                   const std::string& account,
                                                   const std::string& requestId) = 0;

    // A store several servers share keeps the rounds and replies too; one
    // that is this program's alone leaves them to its memory (null).
    virtual SharedRequests* Shared() { return nullptr; }
    // The online tables kept beside the balances, starting as `fresh` where
    // none are kept yet; none: the lobby keeps them in memory.
    virtual std::unique_ptr<OnlineTables> KeepTables(const std::vector<OnlineTable>& fresh,
                                                     CoinAccounts& accounts);
};

}  // namespace SorrelDesktop::Coin
