/*
 * Puts a clock and the daily grant rule in front of a coin store. Most calls go straight to the
 * store, and those that need a time take the current UTC seconds from the clock. Balance is where
 * the account rules are applied: it creates an unknown account or pays a due grant before it
 * answers, so asking for a balance can write to the store.
 */
#include "coin/CoinAccounts.h"

#include "coin/CoinRules.h"
#include "coin/OnlineTables.h"

namespace SorrelDesktop::Coin {

CoinAccounts::CoinAccounts(std::unique_ptr<CoinStore> coinStore, Clock clock)
    : utcSeconds(std::move(clock)), store(std::move(coinStore)) {}

std::int64_t CoinAccounts::Balance(const std::string& account) {
    // The clock is read once, so the day and the stored time agree even when midnight passes
    // during the call.
    const std::int64_t utc = utcSeconds();
    const std::int64_t today = CoinRules::BeijingDay(utc);
    std::optional<CoinStore::Account> known = store->FindAccount(account);
    if (!known) {
        // The first day's coins are the starting coins; the daily grant
        // begins with the next Beijing day.
        store->CreateAccount(account, CoinRules::StartingCoins, today, utc);
        return CoinRules::StartingCoins;
    }
    // The days are compared, not counted, so a gap of three days still passes DailyCoins once.
    // When Grant returns false, the balance already read is the answer.
    if (known->grantDay < today && store->Grant(account, today, CoinRules::DailyCoins, utc)) {
        known = store->FindAccount(account);
    }
    return known->coins;
}

void CoinAccounts::BeginRound(const std::string& roundId, const std::string& kind) {
    store->BeginRound(roundId, kind, utcSeconds());
}

void CoinAccounts::AbandonRound(const std::string& roundId) {
    store->AbandonRound(roundId, utcSeconds());
}

bool CoinAccounts::Settle(const std::string& roundId, const std::vector<CoinStore::Entry>& entries,
                          const std::optional<CoinStore::Receipt>& receipt) {
    return store->Settle(roundId, entries, receipt, utcSeconds());
}

void CoinAccounts::SettleLater(const std::string& roundId,
                               const std::vector<CoinStore::Entry>& entries,
                               const std::optional<CoinStore::Receipt>& receipt,
                               CoinStore::Settled done) {
    // The time is taken at the request, not when the settlement is carried out.
    store->SettleLater(roundId, entries, receipt, utcSeconds(), std::move(done));
}

std::string CoinAccounts::RoundStatus(const std::string& roundId) {
    return store->RoundStatus(roundId);
}

std::optional<std::string> CoinAccounts::FindReceipt(const std::string& roundId,
                                                     const std::string& account,
                                                     const std::string& requestId) {
    return store->FindReceipt(roundId, account, requestId);
}

SharedRequests* CoinAccounts::Shared() {
    return store->Shared();
}

std::unique_ptr<OnlineTables> CoinAccounts::KeepTables(const std::vector<OnlineTable>& fresh) {
    return store->KeepTables(fresh, *this);
}

std::unique_ptr<OnlineTables> CoinStore::KeepTables(const std::vector<OnlineTable>&,
                                                    CoinAccounts&) {
    return nullptr;
}

}  // namespace SorrelDesktop::Coin
