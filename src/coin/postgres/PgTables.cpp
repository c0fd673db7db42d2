#include "coin/postgres/PgTables.h"

#include <cmath>
#include <cstdio>

namespace SorrelDesktop::Coin {

namespace {

using Isolation = PgDatabase::Isolation;
using Durability = PgDatabase::Durability;

// Exact enough to come back as the same double.
std::string Time(double at) {
    if (std::isinf(at)) {
        return at > 0 ? "Infinity" : "-Infinity";
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", at);
    return text;
}

}  // namespace

class PgTables::RowSeating final : public Seating {
  public:
    RowSeating(PgConnection& connection, int tableId)
        : db(connection), id(std::to_string(tableId)) {}

    // A seat the account holds elsewhere fails the transaction.
    void Took(const std::string& account, int seat) override {
        db.Run(
            "INSERT INTO online_seats(account, table_id, seat) "
            "VALUES($1, $2::integer, $3::integer)",
            {account, id, std::to_string(seat)});
    }
    void Freed(const std::string& account) override {
        db.Run("DELETE FROM online_seats WHERE account = $1 AND table_id = $2::integer",
               {account, id});
    }

  private:
    PgConnection& db;
    std::string id;
};

PgTables::PgTables(std::shared_ptr<PgDatabase> shared, const std::vector<OnlineTable>& fresh,
                   CoinAccounts& coinAccounts)
    : database(std::move(shared)),
      accounts(coinAccounts),
      count(static_cast<int>(fresh.size())),
      turns(fresh.size()),
      listed(fresh.size()) {
    database->Transact(Isolation::ReadCommitted, Durability::Synchronous, [&](PgConnection& db) {
        for (const OnlineTable& table : fresh) {
            // Another server may have made them, and play at them already.
            db.Run(
                "INSERT INTO online_tables(id, state, listing, due) "
                "VALUES($1::integer, $2, $3, $4::float8) ON CONFLICT(id) DO NOTHING",
                {std::to_string(table.Id()), table.Text(), table.Listing(), Time(table.DueAt())});
        }
    });
}

int PgTables::Count() const {
    return count;
}

bool PgTables::Hold(int id, const std::optional<double>& dueBy, const Work& work, bool durable) {
    bool held = false;
    // Every row it writes it has locked first, and the settlement's rows are
    // locked by their updates: a snapshot is enough, and serialisable would
    // only add conflicts between tables whose rows share an index page.
    database->Transact(
        Isolation::RepeatableRead, durable ? Durability::Synchronous : Durability::AsNeeded,
        [&](PgConnection& db) {
            held = false;
            const std::string key = std::to_string(id);
            const PgRows rows =
                dueBy ? db.Run(
                            "SELECT state FROM online_tables WHERE id = $1::integer "
                            "AND due <= $2::float8 FOR UPDATE SKIP LOCKED",
                            {key, Time(*dueBy)})
                      : db.Run("SELECT state FROM online_tables WHERE id = $1::integer FOR UPDATE",
                               {key});
            if (rows.Count() == 0) {
                if (!dueBy) {
                    throw CoinStoreError("online tables: table " + key + " is missing");
                }
                return;
            }
            const std::string before = rows.Text(0, 0);
            OnlineTable table = OnlineTable::FromText(before, accounts);
            RowSeating seating(db, id);
            work(table, seating);
            const std::string after = table.Text();
            if (after != before) {
                // Nobody reads its rows: it goes with the COMMIT (or the
                // joined request's next statement) in one round trip.
                db.Queue(
                    "UPDATE online_tables SET state = $2, listing = $3, due = $4::float8 "
                    "WHERE id = $1::integer",
                    {key, after, table.Listing(), Time(table.DueAt())});
            }
            held = true;
        });
    return held;
}

void PgTables::At(int id, const Work& work, bool durable) {
    if (id < 1 || id > count) {
        throw CoinStoreError("online tables: no table " + std::to_string(id));
    }
    Refresh();
    std::lock_guard turn(turns[static_cast<std::size_t>(id - 1)]);
    Hold(id, std::nullopt, work, durable);
}

void PgTables::Due(double now, const Work& work) {
    std::vector<int> due;
    // Raises when the database is away; the caller ticks again later.
    database->ReadApart([&](PgConnection& db) {
        due.clear();
        const PgRows rows = db.Run(
            "SELECT id FROM online_tables WHERE id <= $1::integer AND due <= $2::float8 "
            "ORDER BY due",
            {std::to_string(count), Time(now)});
        for (int row = 0; row < rows.Count(); ++row) {
            due.push_back(static_cast<int>(rows.Integer(row, 0)));
        }
    });
    for (const int id : due) {
        std::unique_lock turn(turns[static_cast<std::size_t>(id - 1)], std::try_to_lock);
        if (!turn) {
            continue;
        }
        try {
            Hold(id, now, work, true);
        } catch (const CoinStoreError&) {
            // Left for the next tick, here or at another server.
        }
    }
}

std::optional<OnlineTables::Place> PgTables::Find(const std::string& account) {
    std::optional<Place> place;
    const auto take = [&place](const PgRows& rows, int column) {
        if (rows.Count() > 0 && !rows.Null(0, column)) {
            place = Place{static_cast<int>(rows.Integer(0, column)),
                          static_cast<int>(rows.Integer(0, column + 1))};
        }
    };
    if (const std::optional<PgDatabase::Ahead> ahead = database->TakeAhead(AheadKey(account))) {
        take(*ahead->rows, ahead->column);
        return place;
    }
    database->Read([&](PgConnection& db) {
        take(db.Run("SELECT table_id, seat FROM online_seats WHERE account = $1", {account}), 0);
    });
    return place;
}

void PgTables::Refresh() {
    std::lock_guard lock(listedMutex);
    const auto now = std::chrono::steady_clock::now();
    if (now - listedAt < ListedFor && !listed.front().empty()) {
        return;
    }
    // Inside a request's transaction it joins it rather than wait for a
    // second connection while holding one (enough such requests would leave
    // none); a plain read at repeatable read locks nothing and so makes the
    // request conflict with no work at the other tables.
    database->Read([&](PgConnection& db) {
        const PgRows rows =
            db.Run("SELECT id, listing FROM online_tables WHERE id <= $1::integer ORDER BY id",
                   {std::to_string(count)});
        for (int row = 0; row < rows.Count(); ++row) {
            listed[static_cast<std::size_t>(rows.Integer(row, 0) - 1)] = rows.Text(row, 1);
        }
    });
    listedAt = now;
}

std::string PgTables::Listing(const OnlineTable* held) {
    if (held == nullptr) {
        Refresh();
    }
    std::lock_guard lock(listedMutex);
    std::string out(1, '[');
    for (std::size_t index = 0; index < listed.size(); ++index) {
        if (index > 0) {
            out += ',';
        }
        out += held != nullptr && static_cast<std::size_t>(held->Id() - 1) == index
                   ? held->Listing()
                   : listed[index];
    }
    out += ']';
    return out;
}

}  // namespace SorrelDesktop::Coin
