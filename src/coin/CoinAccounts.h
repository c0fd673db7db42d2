#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "coin/CoinStore.h"

namespace SorrelDesktop::Coin {

// The players' balances under the account rules: 10000 coins on first sight
// and 5000 more once per Beijing calendar day, paid on the first request of
// the day without asking (missed days are not paid later). The wall clock is
// replaceable so that tests can cross the day line. Safe to call from several
// threads: the store decides every change.
class CoinAccounts {
  public:
    using Clock = std::function<std::int64_t()>;

    CoinAccounts(std::unique_ptr<CoinStore> store, Clock utcSeconds);

    // The balance after any grant that is due.
    std::int64_t Balance(const std::string& account);

    void BeginRound(const std::string& roundId, const std::string& kind);
    void AbandonRound(const std::string& roundId);
    bool Settle(const std::string& roundId, const std::vector<CoinStore::Entry>& entries,
                const std::optional<CoinStore::Receipt>& receipt);
    void SettleLater(const std::string& roundId, const std::vector<CoinStore::Entry>& entries,
                     const std::optional<CoinStore::Receipt>& receipt, CoinStore::Settled done);
    std::string RoundStatus(const std::string& roundId);
    std::optional<std::string> FindReceipt(const std::string& roundId, const std::string& account,
                                           const std::string& requestId);
    SharedRequests* Shared();
    // The store's own keeper of the online tables, or none.
    std::unique_ptr<OnlineTables> KeepTables(const std::vector<OnlineTable>& fresh);

  private:
    Clock utcSeconds;
    std::unique_ptr<CoinStore> store;
};

}  // namespace SorrelDesktop::Coin
