#include "coin/SqliteCheckpointer.h"

#include <sqlite3.h>

namespace SorrelDesktop::Coin {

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

std::uint64_t SqliteCheckpointer::AwaitFinished(std::uint64_t seen) {
    std::unique_lock lock(mutex);
    done.wait(lock, [&] { return finished > seen; });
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
        // Passive: it never waits for the writer, nor makes it wait. One
        // copy at a time: each syncs the file, and syncs beside the writer's
        // slow its commits.
        sqlite3_wal_checkpoint_v2(database.get(), nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr,
                                  nullptr);
        lock.lock();
        running = false;
        ++finished;
        done.notify_all();
    }
}

}  // namespace SorrelDesktop::Coin
