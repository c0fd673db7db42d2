#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "coin/DescriptorWait.h"
#include "coin/postgres/PgConnection.h"

namespace SorrelDesktop::Coin {

class PgLoopReads;

// The connections of one program to one database, shared by its threads,
// and the transactions run on them. A connection found lost is dropped and
// a new one made for the next transaction, so that the program serves again
// as soon as the database does. Failures raise PgError.
class PgDatabase {
  public:
    // RepeatableRead: one snapshot, and a row changed by another transaction
    // since it was taken cannot be changed (the transaction runs again).
    enum class Isolation { ReadCommitted, RepeatableRead, Serializable };
    // Behind: a write nobody needs on disk before the next commit of any
    // transaction (PostgreSQL writes it with the next durable commit at the
    // latest). AsNeeded: behind, unless a transaction joined to it asked for
    // Synchronous.
    enum class Durability { Synchronous, Behind, AsNeeded };

    // Schema versions this program knows; Open migrates to the last one.
    static constexpr int SchemaVersion = 5;

    PgDatabase(std::string conninfo, std::size_t maxConnections);
    ~PgDatabase();
    PgDatabase(const PgDatabase&) = delete;
    PgDatabase& operator=(const PgDatabase&) = delete;

    // Creates or migrates the schema, at most to `target`; several programs
    // starting at once take turns.
    void Migrate(int target = SchemaVersion);
    // The version the database holds, 0 when empty.
    int Version();

    // Runs work in one transaction, again from the start (a few times) when
    // the database asks for that or a kept connection had died meanwhile;
    // raises what work raised. Called by work on the same thread, Transact
    // and Read join it instead: their work runs on its connection, and when
    // it fails the whole transaction fails (or runs again), even if the
    // failure was caught on the way.
    void Transact(Isolation isolation, Durability durability,
                  const std::function<void(PgConnection&)>& work);

    // Runs a read of one statement on its own, without BEGIN and COMMIT
    // around it (one round trip instead of three); again on a fresh
    // connection when the one it took had died meanwhile.
    void Read(const std::function<void(PgConnection&)>& work);
    // A read on a connection of its own even inside a transaction, so that
    // what it reads takes no part in that transaction's conflicts.
    void ReadApart(const std::function<void(PgConnection&)>& work);

    // The rows of a read, or why there are none (a PgError).
    using ReadDone = std::function<void(std::shared_ptr<const PgRows>, std::exception_ptr)>;
    // A read of one statement, answered through `done` on the calling
    // thread, which waits for the answer through `wait` and serves others
    // meanwhile; reads asked on one thread while another is out go together
    // (PgLoopReads). Where that is not to be had (inside a transaction, no
    // connection to spare) or the connection proves lost, it is a Read of
    // the statement at once: the same answers and failures as that.
    void ReadLater(const char* sql, std::vector<std::string> parameters, const DescriptorWait& wait,
                   ReadDone done);

    // Columns a read fetched for the reads that follow it on this thread (a
    // request's first read taking along what its next ones will ask), from
    // `column` on in the first row of `rows`.
    struct Ahead {
        std::shared_ptr<const PgRows> rows;
        int column = 0;
    };
    // Keeps columns under `key` for the next TakeAhead. Whatever this thread
    // next asks of the database, other than taking them, drops them all:
    // they never outlive the request that read them nor hide a change.
    void KeepAhead(std::string key, Ahead ahead);
    // What was kept under `key`, once. Inside a transaction only what it
    // read itself with its last statement, at repeatable read or above (the
    // same snapshot a read now would take); outside one only what was read
    // outside one.
    std::optional<Ahead> TakeAhead(const std::string& key);

    // The transaction of this thread on this database, if any.
    struct Joined;

  private:
    Joined* JoinedHere();
    // Runs work as part of the joined transaction.
    static void InJoined(Joined& joined, const std::function<void(PgConnection&)>& work);
    std::unique_ptr<PgConnection> Take();
    // With `lock` held and a connection to be had: an idle one, or a new one.
    std::unique_ptr<PgConnection> TakeHeld(std::unique_lock<std::mutex>& lock);
    void Give(std::unique_ptr<PgConnection> connection);
    // A connection for a read that waits on a loop, or none while so many
    // are out that way that a thread waiting in Take might wait for them.
    std::unique_ptr<PgConnection> TakeForLater();
    void GiveFromLater(std::unique_ptr<PgConnection> connection);
    void ReadNow(const char* sql, const std::vector<std::string>& parameters, const ReadDone& done);
    // This thread's reads that wait on its loop.
    PgLoopReads& LoopReads();

    // Names this database in what its threads keep, never reused as an address may be.
    const std::uint64_t serial;
    std::string conninfo;
    std::size_t maxConnections;
    std::mutex mutex;
    std::condition_variable returned;
    std::vector<std::unique_ptr<PgConnection>> idle;
    std::size_t open = 0;
    // Connections out with a ReadLater.
    std::size_t lent = 0;
};

}  // namespace SorrelDesktop::Coin
