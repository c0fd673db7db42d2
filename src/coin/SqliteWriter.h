#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <semaphore>
#include <thread>
#include <vector>

#include "coin/SqliteCheckpointer.h"
#include "coin/SqliteStatement.h"

namespace SorrelDesktop::Coin {

// Runs every read and write of one database connection in a transaction.
// With group commit the work of callers on many threads goes to one writer
// thread, which runs all that waits in one transaction, each caller's work
// in a savepoint of its own, so that many writes share one sync; without it
// the work runs at once on the caller's thread. Either way Run returns only
// once the work is committed to disk.
class SqliteWriter {
  public:
    // With group commit, writes nobody waits for (Post) wait up to
    // `postsHeld` for one somebody waits for, so that they share its sync
    // instead of taking one of their own.
    static constexpr std::chrono::milliseconds PostsHeld{2};

    // With group commit and a checkpointer, the log is copied back into the
    // file beside the writer, not on its thread.
    SqliteWriter(sqlite3* db, bool groupCommit,
                 std::unique_ptr<SqliteCheckpointer> checkpointer = nullptr,
                 std::chrono::milliseconds postsHeld = PostsHeld);
    ~SqliteWriter();
    SqliteWriter(const SqliteWriter&) = delete;
    SqliteWriter& operator=(const SqliteWriter&) = delete;

    // Runs work, then, once it is on disk, committed, both on the thread that
    // owns the connection, so that what committed records follows the order
    // of the file. A failure of the work undoes the work alone; a failure of
    // the commit undoes every caller's. Raises what work raised, or
    // SqliteError.
    void Run(const std::function<void()>& work, const std::function<void()>& committed = {});

    // Like Run without waiting, for a write nobody needs on disk before the
    // next reply: it still goes to disk before anything queued after it, and
    // at the latest `postsHeld` later. With group commit a failure runs
    // `failed` on the writer's thread; without, it raises at once as Run does.
    void Post(std::function<void()> work, std::function<void()> committed = {},
              std::function<void()> failed = {});

    // Like Post, and `finished` runs once the work is on disk, or with what
    // undid it: with group commit on a thread that runs them batch after
    // batch while the writer goes on with the next, so that nobody waits
    // meanwhile; without, on the caller's before Submit returns.
    using Finished = std::function<void(std::exception_ptr)>;
    void Submit(std::function<void()> work, std::function<void()> committed, Finished finished);

    // Transactions committed so far.
    std::uint64_t Commits() const;

  private:
    struct Task {
        const std::function<void()>* work = nullptr;
        const std::function<void()>* committed = nullptr;
        std::exception_ptr error;
        std::binary_semaphore done{0};
        // A posted task owns its work; nobody waits for it.
        bool posted = false;
        std::function<void()> ownWork;
        std::function<void()> ownCommitted;
        Finished finished;
        // Its `finished` runs on the completing thread, not the writer's.
        bool handedOn = false;
    };

    void Loop();
    void Queue(Task* task, bool waitedFor);
    // Copies the log back into the file once a batch's callers are answered,
    // not inside the commit of the batch that filled it.
    void Checkpoint();
    static int Logged(void* self, sqlite3* db, const char* name, int pages);
    // Runs the `finished` of handed-on tasks, in the order of their batches.
    void Complete();
    void HandOn(std::vector<Task*>& tasks);
    // True when the transaction was committed.
    bool RunBatch(const std::vector<Task*>& batch);
    bool RunAlone(Task& task);

    sqlite3* db;
    SqliteStatement begin;
    SqliteStatement commit;
    SqliteStatement savepoint;
    SqliteStatement release;
    SqliteStatement undo;

    mutable std::mutex mutex;
    std::condition_variable wake;
    std::vector<Task*> waiting;
    // Somebody waiting has work among `waiting`.
    bool awaited = false;
    std::chrono::milliseconds postsHeld;
    bool stopping = false;
    std::uint64_t commits = 0;
    // Pages in the write-ahead log; the writer's thread alone touches it.
    int loggedPages = 0;
    std::unique_ptr<SqliteCheckpointer> checkpointer;
    // The checkpointer's copies the writer has followed up; its thread alone.
    std::uint64_t copiesSeen = 0;

    std::mutex completeMutex;
    std::condition_variable completeWake;
    std::vector<Task*> completing;
    bool completeStopping = false;

    std::thread writer;
    std::thread completer;
};

}  // namespace SorrelDesktop::Coin
