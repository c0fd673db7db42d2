#pragma once

#include <memory>

#include "coin/PlayerStore.h"
#include "coin/postgres/PgDatabase.h"

namespace SorrelDesktop::Coin {

// The players in the PostgreSQL database the coin store uses, read afresh on
// every call, so that a player registered at one server is known at all.
class PgPlayerStore final : public PlayerStore {
  public:
    // Migrates the schema. Raises CoinStoreError.
    explicit PgPlayerStore(std::shared_ptr<PgDatabase> database);

    bool Add(const std::string& account, const Player& player, std::int64_t utc,
             const std::optional<std::string>& invitationDigest) override;
    void AddInvitation(const std::string& digest, std::int64_t utc) override;
    // Reads ahead the account's balance and seat for this thread's next
    // reads (PgCoinStore::FindAccount, PgTables::Find).
    std::optional<Player> Find(const std::string& account) override;
    // The read goes with the transaction's BEGIN, at repeatable read.
    void FindWithin(const std::string& account,
                    const std::function<void(const std::optional<Player>&)>& then) override;
    // The same read, the thread serving others while it is out; what it
    // reads ahead is kept for the thread that `found` runs on.
    void FindLater(const std::string& account, const DescriptorWait& wait, Found found) override;

  private:
    // The player in the rows of the read, whose balance and seat are kept ahead.
    std::optional<Player> FromRows(const std::string& account,
                                   const std::shared_ptr<const PgRows>& rows);

    std::shared_ptr<PgDatabase> database;
};

}  // namespace SorrelDesktop::Coin
