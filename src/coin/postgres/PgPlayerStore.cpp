/*
 * Registers players, issues and uses up invitations, and looks players up by account. The three
 * lookups run the same statement and differ in how it travels: as a plain read, inside a
 * transaction that goes on with the caller's work, or without blocking the thread. Each passes its
 * rows through FromRows, which also leaves the balance and seat columns for the reads that follow
 * on that thread.
 */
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
    // Read committed matters here: the second of two updates for one code waits for the first to
    // commit, checks used_by again and changes no row, so it is refused without running again.
    database->Transact(Isolation::ReadCommitted, Durability::Synchronous, [&](PgConnection& db) {
        // The work may run again from the start, so the outcome of an earlier run is cleared.
        admitted = true;
        if (invitationDigest) {
            // The row lock lets one of two registrations with one code through.
            admitted = db.Run(
                             "UPDATE invitations SET used_by = $2 "
                             "WHERE digest = $1 AND used_by IS NULL",
                             {*invitationDigest, account})
                           .Changed() == 1;
            if (!admitted) {
                // Returning without raising ends a transaction that changed nothing; the caller
                // gets false and no player is written.
                return;
            }
        }
        // In the same transaction as the update above: if this insert fails, the invitation is
        // unused again.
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

namespace {

// Every request is first authenticated and then, most often, only reads the
// balance and the seat: they come along in the same trip, from the same snapshot.
constexpr const char* FindPlayer =
    "SELECT p.nickname, p.token_digest, a.coins, a.grant_day, s.table_id, s.seat "
    "FROM players p LEFT JOIN accounts a ON a.id = p.id "
    "LEFT JOIN online_seats s ON s.account = p.id WHERE p.id = $1";

}  // namespace

std::optional<PlayerStore::Player> PgPlayerStore::FromRows(
    const std::string& account, const std::shared_ptr<const PgRows>& rows) {
    if (rows->Count() == 0) {
        return std::nullopt;
    }
    // The numbers are positions in FindPlayer's select list: coins and grant_day start at 2,
    // table_id and seat at 4. A column added before them shifts both. The rows are shared, not
    // copied, and must be kept after the statement has run, since asking the database for anything
    // drops what was kept.
    database->KeepAhead(PgCoinStore::AheadKey(account), {rows, 2});
    database->KeepAhead(PgTables::AheadKey(account), {rows, 4});
    return Player{rows->Text(0, 0), rows->Text(0, 1)};
}

std::optional<PlayerStore::Player> PgPlayerStore::Find(const std::string& account) {
    std::optional<Player> player;
    database->Read([&](PgConnection& db) {
        player = FromRows(account, std::make_shared<const PgRows>(db.Run(FindPlayer, {account})));
    });
    return player;
}

void PgPlayerStore::FindWithin(const std::string& account,
                               const std::function<void(const std::optional<Player>&)>& then) {
    // A request of a round is a transaction at repeatable read anyway
    // (PgSharedRequests), which joins this one: one transaction instead of
    // the read's own and the request's.
    database->Transact(Isolation::RepeatableRead, Durability::AsNeeded, [&](PgConnection& db) {
        // The callback runs inside the transaction, also when no player was found, and runs again
        // with it, so its effects outside the database must bear repeating.
        then(FromRows(account, std::make_shared<const PgRows>(db.Run(FindPlayer, {account}))));
    });
}

void PgPlayerStore::FindLater(const std::string& account, const DescriptorWait& wait, Found found) {
    database->ReadLater(FindPlayer, {account}, wait,
                        [this, account, found = std::move(found)](
                            std::shared_ptr<const PgRows> rows, std::exception_ptr failure) {
                            if (failure) {
                                found(std::nullopt, failure);
                            } else {
                                // FromRows keeps the columns before found is entered, so the reads
                                // found makes can take them.
                                found(FromRows(account, rows), nullptr);
                            }
                        });
}

}  // namespace SorrelDesktop::Coin
