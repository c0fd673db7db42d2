#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "coin/SqliteStatement.h"

namespace SorrelDesktop::Coin {

// Copies a write-ahead log back into its database on a connection and a
// thread of its own, so that the writer goes on committing meanwhile. A
// copy made while the writer writes leaves the newest pages in the log;
// the writer copies those few itself, and only then can the log start
// afresh.
class SqliteCheckpointer {
  public:
    // The connection must be on the writer's file, shared (OpenSharedDatabase).
    explicit SqliteCheckpointer(SqliteDatabase connection);
    ~SqliteCheckpointer();
    SqliteCheckpointer(const SqliteCheckpointer&) = delete;
    SqliteCheckpointer& operator=(const SqliteCheckpointer&) = delete;

    // Asks for a copy; asked while one is waiting or running, it adds none.
    void Ask();
    // Copies finished so far (failed ones too: a failure loses nothing, the
    // log keeps every page and the next copy tries again).
    std::uint64_t Finished() const;
    // Waits until more than `seen` copies have finished; returns Finished().
    std::uint64_t AwaitFinished(std::uint64_t seen);

  private:
    void Loop();

    SqliteDatabase database;
    mutable std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable done;
    bool asked = false;
    bool running = false;
    bool stopping = false;
    std::uint64_t finished = 0;
    std::thread thread;
};

}  // namespace SorrelDesktop::Coin
