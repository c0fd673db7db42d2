/*
 * Keeps players and invitations in two SQLite tables, with a bounded cache in memory before the
 * player lookups. The SQL of each call runs through the writer, and cache updates are handed to it
 * as a separate second function. Statements and writer both work on the database's raw handle,
 * which sets the order of construction and teardown.
 */
#include "coin/server/SqlitePlayerStore.h"

#include <sqlite3.h>

namespace SorrelDesktop::Coin {

namespace {

// An invitation is unused as long as its used_by is NULL.
constexpr const char* Schema = R"sql(
CREATE TABLE IF NOT EXISTS players(
    id TEXT PRIMARY KEY,
    nickname TEXT NOT NULL,
    token_sha256 TEXT NOT NULL,
    created_utc INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS invitations(
    code_sha256 TEXT PRIMARY KEY,
    created_utc INTEGER NOT NULL,
    used_by TEXT);
)sql";

}  // namespace

struct SqlitePlayerStore::Statements {
    explicit Statements(sqlite3* db)
        : insert(db,
                 "INSERT INTO players(id, nickname, token_sha256, created_utc) "
                 "VALUES(?1, ?2, ?3, ?4)"),
          find(db, "SELECT nickname, token_sha256 FROM players WHERE id = ?1"),
          invite(db, "INSERT INTO invitations(code_sha256, created_utc) VALUES(?1, ?2)"),
          useInvitation(db,
                        "UPDATE invitations SET used_by = ?2 "
                        "WHERE code_sha256 = ?1 AND used_by IS NULL") {}

    SqliteStatement insert;
    SqliteStatement find;
    SqliteStatement invite;
    SqliteStatement useInvitation;
};

SqlitePlayerStore::SqlitePlayerStore(const std::string& path, bool groupCommit) {
    database = OpenExclusiveDatabase(path, "player accounts");
    // The tables must exist before the statements that name them can be prepared.
    database.Execute(Schema);
    statements = std::make_unique<Statements>(database.get());
    writer = std::make_unique<SqliteWriter>(database.get(), groupCommit);
}

SqlitePlayerStore::~SqlitePlayerStore() {
    // The writer's work uses the statements, so it goes first; the statements go before the
    // database they belong to.
    writer.reset();
    statements.reset();
}

bool SqlitePlayerStore::Add(const std::string& account, const Player& player, std::int64_t utc,
                            const std::optional<std::string>& invitationDigest) {
    bool admitted = true;
    writer->Run(
        [&] {
            if (invitationDigest) {
                // Only an unused code matches, so one changed row means this account took it; an
                // unknown or used code changes none. The insert stays in the same Run, as
                // splitting them could spend a code without making an account.
                admitted = statements->useInvitation.Reset()
                               .Bind(1, *invitationDigest)
                               .Bind(2, account)
                               .Run() == 1;
                if (!admitted) {
                    return;
                }
            }
            statements->insert.Reset()
                .Bind(1, account)
                .Bind(2, player.nickname)
                .Bind(3, player.digest)
                .Bind(4, utc)
                .Run();
        },
        [&] {
            // A refused account must not be cached, or Find would report a player the table lacks.
            if (admitted) {
                players.Put(account, player);
            }
        });
    return admitted;
}

void SqlitePlayerStore::AddInvitation(const std::string& digest, std::int64_t utc) {
    writer->Run([&] { statements->invite.Reset().Bind(1, digest).Bind(2, utc).Run(); });
}

std::optional<PlayerStore::Player> SqlitePlayerStore::Find(const std::string& account) {
    // No statement here changes a player once added, so a cached entry cannot go stale.
    std::optional<Player> player = players.Find(account);
    if (player) {
        return player;
    }
    writer->Run(
        [&] {
            auto& row = statements->find.Reset().Bind(1, account);
            if (row.Step()) {
                player = Player{row.Text(0), row.Text(1)};
            }
            // Ends the read; a SELECT left on its row would stay open.
            row.Reset();
        },
        [&] {
            // Misses are not cached, so an account added later is found.
            if (player) {
                players.Put(account, *player);
            }
        });
    return player;
}

}  // namespace SorrelDesktop::Coin
