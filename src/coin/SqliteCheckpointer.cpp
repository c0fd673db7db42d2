#include "coin/SqliteCheckpointer.h"

#include <sqlite3.h>

namespace SorrelDesktop::Coin {

namespace {

// Pages the writer may be left to copy itself; more, and this copies again.
constexpr int LeftToWriter = 64;
// Copies in a row at most, should the writer outpace them.
constexpr int Rounds = 4;

}  // namespace

SqliteCheckpointer::SqliteCheckpointer(SqliteDatabase connection)
    : database(std::move(connection)), thread([this] { Loop(); }) {}

SqliteCheckpointer::~SqliteCheckpointer() {
    {
        std::lock_guard lock(mutex);
        stopping = true;
    }
    wake.notify_all();
    thread.join();
}

void SqliteCheckpointer::Ask() {
    {
        std::lock_guard lock(mutex);
        if (asked || running) {
            return;
        }
        asked = true;
    }
    wake.notify_one();
}

std::uint64_t SqliteCheckpointer::Finished() const {
    std::lock_guard lock(mutex);
    return finished;
}

void SqliteCheckpointer::Loop() {
    std::unique_lock lock(mutex);
    for (;;) {
        wake.wait(lock, [this] { return stopping || asked; });
        if (stopping) {
            return;
        }
        asked = false;
        running = true;
        lock.unlock();
        for (int round = 0; round < Rounds; ++round) {
            int logged = 0;
            int copied = 0;
            // Passive: it never waits for the writer, nor makes it wait.
            if (sqlite3_wal_checkpoint_v2(database.get(), nullptr, SQLITE_CHECKPOINT_PASSIVE,
                                          &logged, &copied) != SQLITE_OK ||
                logged - copied <= LeftToWriter) {
                break;
            }
        }
        lock.lock();
        running = false;
        ++finished;
    }
}

}  // namespace SorrelDesktop::Coin
