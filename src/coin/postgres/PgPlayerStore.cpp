#include "coin/postgres/PgPlayerStore.h"

#include <memory>
#include <string>

#include "coin/postgres/PgCoinStore.h"
#include "coin/postgres/PgTables.h"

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
        // Every request is first authenticated and then, most often, only
        // reads the balance and the seat: they come along in the same trip,
        // from the same snapshot.
        auto rows = std::make_shared<const PgRows>(
            db.Run("SELECT p.nickname, p.token_digest, a.coins, a.grant_day, s.table_id, s.seat "
                   "FROM players p LEFT JOIN accounts a ON a.id = p.id "
                   "LEFT JOIN online_seats s ON s.account = p.id WHERE p.id = $1",
                   {account}));
        if (rows->Count() > 0) {
            player = Player{rows->Text(0, 0), rows->Text(0, 1)};
            database->KeepAhead(PgCoinStore::AheadKey(account), {rows, 2});
            database->KeepAhead(PgTables::AheadKey(account), {rows, 4});
        }
    });
    return player;
}

}  // namespace SorrelDesktop::Coin
