#include "coin/postgres/PgPlayerStore.h"

#include <string>

namespace SorrelDesktop::Coin {

using Isolation = PgDatabase::Isolation;
using Durability = PgDatabase::Durability;

PgPlayerStore::PgPlayerStore(std::shared_ptr<PgDatabase> db) : database(std::move(db)) {
    database->Migrate();
}

bool PgPlayerStore::Add(const std::string& account, const Player& player, std::int64_t utc,
                        const std::optional<std::string>& invitationDigest) {
    bool admitted = true;
    database->Transact(Isolation::ReadCommitted, Durability::Synchronous, [&](PgConnection& db) {
        admitted = true;
        if (invitationDigest) {
            // The row lock lets one of two registrations with one code through.
            admitted = db.Run(
                             "UPDATE invitations SET used_by = $2 "
                             "WHERE digest = $1 AND used_by IS NULL",
                             {*invitationDigest, account})
                           .Changed() == 1;
            if (!admitted) {
                return;
            }
        }
        db.Run(
            "INSERT INTO players(id, nickname, token_digest, created_utc) "
            "VALUES($1, $2, $3, $4::bigint)",
            {account, player.nickname, player.digest, std::to_string(utc)});
    });
    return admitted;
}

void PgPlayerStore::AddInvitation(const std::string& digest, std::int64_t utc) {
    database->Transact(Isolation::ReadCommitted, Durability::Synchronous, [&](PgConnection& db) {
        db.Run("INSERT INTO invitations(digest, created_utc) VALUES($1, $2::bigint)",
               {digest, std::to_string(utc)});
    });
}

std::optional<PlayerStore::Player> PgPlayerStore::Find(const std::string& account) {
    std::optional<Player> player;
    database->Read([&](PgConnection& db) {
        const PgRows rows =
            db.Run("SELECT nickname, token_digest FROM players WHERE id = $1", {account});
        if (rows.Count() > 0) {
            player = Player{rows.Text(0, 0), rows.Text(0, 1)};
        }
    });
    return player;
}

}  // namespace SorrelDesktop::Coin
