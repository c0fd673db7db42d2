#pragma once

#include <memory>
#include <string>

#include "coin/BoundedCache.h"
#include "coin/PlayerStore.h"
#include "coin/SqliteStatement.h"
#include "coin/SqliteWriter.h"

namespace SorrelDesktop::Coin {

// The players in their own SQLite file, held exclusively while open (one
// server per data directory), so what was read once is kept in memory.
class SqlitePlayerStore final : public PlayerStore {
  public:
    static constexpr std::size_t CachedPlayers = 65536;

    // With group commit, calls from many threads share transactions (see
    // SqliteWriter). Raises CoinStoreError.
    explicit SqlitePlayerStore(const std::string& path, bool groupCommit = false);
    ~SqlitePlayerStore() override;

    bool Add(const std::string& account, const Player& player, std::int64_t utc,
             const std::optional<std::string>& invitationDigest) override;
    void AddInvitation(const std::string& digest, std::int64_t utc) override;
    std::optional<Player> Find(const std::string& account) override;

  private:
    struct Statements;

    SqliteDatabase database;
    std::unique_ptr<Statements> statements;
    std::unique_ptr<SqliteWriter> writer;
    BoundedCache<Player> players{CachedPlayers};
};

}  // namespace SorrelDesktop::Coin
