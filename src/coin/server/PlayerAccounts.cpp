#include "coin/server/PlayerAccounts.h"

#include <sqlite3.h>

#include "coin/SecureToken.h"
#include "coin/server/AccessToken.h"

namespace SorrelDesktop::Coin {

namespace {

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

struct PlayerAccounts::Statements {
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

PlayerAccounts::PlayerAccounts(const std::string& path, bool groupCommit) {
    // One server per data directory, like the coin store beside it.
    database = OpenExclusiveDatabase(path, "player accounts");
    database.Execute(Schema);
    statements = std::make_unique<Statements>(database.get());
    writer = std::make_unique<SqliteWriter>(database.get(), groupCommit);
}

PlayerAccounts::~PlayerAccounts() {
    writer.reset();
    statements.reset();
}

std::optional<PlayerAccounts::Registration> PlayerAccounts::Register(
    const std::string& nickname, std::int64_t utc, const std::optional<std::string>& invitation) {
    Registration made{SecureToken::NewHex(), AccessToken::New()};
    const std::string digest = AccessToken::Hash(made.token);
    const std::optional<std::string> invitationDigest =
        invitation ? std::optional(AccessToken::Hash(*invitation)) : std::nullopt;
    bool admitted = true;
    writer->Run(
        [&] {
            if (invitationDigest) {
                admitted = statements->useInvitation.Reset()
                               .Bind(1, *invitationDigest)
                               .Bind(2, made.account)
                               .Run() == 1;
                if (!admitted) {
                    return;
                }
            }
            statements->insert.Reset()
                .Bind(1, made.account)
                .Bind(2, nickname)
                .Bind(3, digest)
                .Bind(4, utc)
                .Run();
        },
        [&] {
            if (admitted) {
                players.Put(made.account, Player{nickname, digest});
            }
        });
    if (!admitted) {
        return std::nullopt;
    }
    return made;
}

std::string PlayerAccounts::NewInvitation(std::int64_t utc) {
    const std::string code = SecureToken::NewHex();
    writer->Run(
        [&] { statements->invite.Reset().Bind(1, AccessToken::Hash(code)).Bind(2, utc).Run(); });
    return code;
}

std::optional<CoinCaller> PlayerAccounts::Authenticate(std::string_view account,
                                                       std::string_view token) {
    if (!SecureToken::IsHex(account) || !AccessToken::WellFormed(token)) {
        return std::nullopt;
    }
    const std::string id(account);
    std::optional<Player> player = players.Find(id);
    if (!player) {
        writer->Run(
            [&] {
                auto& row = statements->find.Reset().Bind(1, id);
                if (row.Step()) {
                    player = Player{row.Text(0), row.Text(1)};
                }
                row.Reset();
            },
            [&] {
                if (player) {
                    players.Put(id, *player);
                }
            });
    }
    if (!player || !AccessToken::SameHash(player->digest, AccessToken::Hash(token))) {
        return std::nullopt;
    }
    return CoinCaller{id, player->nickname};
}

}  // namespace SorrelDesktop::Coin
