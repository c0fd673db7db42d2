#include "coin/SqliteWriter.h"

#include <sqlite3.h>

namespace SorrelDesktop::Coin {

namespace {

// As many log pages as SQLite lets gather before it copies them back itself.
constexpr int CheckpointPages = 1000;
// Past this the writer waits for the checkpointer's copy: a checkpointer kept
// from running, on a busy machine, must not let the log grow without bound.
constexpr int MostLoggedPages = 2 * CheckpointPages;

}  // namespace

SqliteWriter::SqliteWriter(sqlite3* database, bool groupCommit,
                           std::unique_ptr<SqliteCheckpointer> copier,
                           std::chrono::milliseconds held)
    : db(database),
      begin(db, "BEGIN IMMEDIATE"),
      commit(db, "COMMIT"),
      savepoint(db, "SAVEPOINT task"),
      release(db, "RELEASE task"),
      undo(db, "ROLLBACK TO task"),
      postsHeld(held) {
    if (groupCommit) {
        checkpointer = std::move(copier);
        // Replaces SQLite's own checkpoint after a commit.
        sqlite3_wal_hook(db, &SqliteWriter::Logged, this);
        completer = std::thread([this] { Complete(); });
        writer = std::thread([this] { Loop(); });
    }
}

SqliteWriter::~SqliteWriter() {
    {
        std::lock_guard lock(mutex);
        stopping = true;
    }
    wake.notify_all();
    if (writer.joinable()) {
        writer.join();
    }
    {
        std::lock_guard lock(completeMutex);
        completeStopping = true;
    }
    completeWake.notify_all();
    if (completer.joinable()) {
        completer.join();
    }
}

std::uint64_t SqliteWriter::Commits() const {
    std::lock_guard lock(mutex);
    return commits;
}

void SqliteWriter::Run(const std::function<void()>& work, const std::function<void()>& committed) {
    Task task;
    task.work = &work;
    task.committed = committed ? &committed : nullptr;
    if (!writer.joinable()) {
        std::lock_guard lock(mutex);
        commits += RunAlone(task) ? 1 : 0;
    } else {
        Queue(&task, true);
        task.done.acquire();
    }
    if (task.error) {
        std::rethrow_exception(task.error);
    }
}

void SqliteWriter::Post(std::function<void()> work, std::function<void()> committed,
                        std::function<void()> failed) {
    if (!writer.joinable()) {
        Run(work, committed);
        return;
    }
    auto task = std::make_unique<Task>();
    task->posted = true;
    task->ownWork = std::move(work);
    task->ownCommitted = std::move(committed);
    // On the writer's thread, before anything later commits: a write that
    // failed is forgotten before the next batch reads.
    task->finished = [failed = std::move(failed)](const std::exception_ptr& error) {
        if (error && failed) {
            failed();
        }
    };
    task->work = &task->ownWork;
    task->committed = task->ownCommitted ? &task->ownCommitted : nullptr;
    Queue(task.release(), false);
}

void SqliteWriter::Submit(std::function<void()> work, std::function<void()> committed,
                          Finished finished) {
    if (!writer.joinable()) {
        std::exception_ptr error;
        try {
            Run(work, committed);
        } catch (...) {
            error = std::current_exception();
        }
        finished(error);
        return;
    }
    auto task = std::make_unique<Task>();
    task->posted = true;
    task->handedOn = true;
    task->ownWork = std::move(work);
    task->ownCommitted = std::move(committed);
    task->finished = std::move(finished);
    task->work = &task->ownWork;
    task->committed = task->ownCommitted ? &task->ownCommitted : nullptr;
    Queue(task.release(), true);
}

void SqliteWriter::Queue(Task* task, bool waitedFor) {
    bool wakeWriter = false;
    {
        std::lock_guard lock(mutex);
        // A post behind others changes nothing for the writer: it is awake,
        // or holds them.
        wakeWriter = waitedFor || waiting.empty();
        awaited = awaited || waitedFor;
        waiting.push_back(task);
    }
    if (wakeWriter) {
        wake.notify_one();
    }
}

bool SqliteWriter::RunAlone(Task& task) {
    try {
        begin.Reset().Run();
        (*task.work)();
        commit.Reset().Run();
    } catch (...) {
        task.error = std::current_exception();
        if (sqlite3_get_autocommit(db) == 0) {
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        }
        return false;
    }
    if (task.committed) {
        (*task.committed)();
    }
    return true;
}

void SqliteWriter::Loop() {
    std::vector<Task*> batch;
    std::unique_lock lock(mutex);
    for (;;) {
        wake.wait(lock, [this] { return stopping || !waiting.empty(); });
        if (waiting.empty()) {
            return;
        }
        wake.wait_for(lock, postsHeld, [this] { return stopping || awaited; });
        awaited = false;
        batch.swap(waiting);
        lock.unlock();
        const bool committed = RunBatch(batch);
        HandOn(batch);
        for (Task*& task : batch) {
            if (task != nullptr && task->posted) {
                if (task->finished) {
                    try {
                        task->finished(task->error);
                    } catch (...) {
                        // Whoever waits must not stop the writer for everyone else.
                    }
                }
                delete task;
                task = nullptr;
            }
        }
        lock.lock();
        commits += committed ? 1 : 0;
        lock.unlock();
        // Only those whose work this was wake; a task is its caller's once released.
        for (Task* task : batch) {
            if (task != nullptr) {
                task->done.release();
            }
        }
        batch.clear();
        Checkpoint();
        lock.lock();
    }
}

int SqliteWriter::Logged(void* self, sqlite3* /*db*/, const char* /*name*/, int pages) {
    static_cast<SqliteWriter*>(self)->loggedPages = pages;
    return SQLITE_OK;
}

void SqliteWriter::Checkpoint() {
    if (loggedPages < CheckpointPages) {
        return;
    }
    if (checkpointer) {
        std::uint64_t finished = checkpointer->Finished();
        if (finished == copiesSeen) {
            checkpointer->Ask();
            if (loggedPages < MostLoggedPages) {
                return;
            }
            finished = checkpointer->AwaitFinished(copiesSeen);
        }
        // What was logged while it copied is left: copied here, with
        // nothing written meanwhile, so that the next batch starts the log
        // afresh.
        copiesSeen = finished;
    }
    // A checkpoint that fails loses nothing: the log keeps it, and the next tries again.
    int logged = 0;
    int copied = 0;
    if (sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, &logged, &copied) ==
            SQLITE_OK &&
        logged == copied) {
        loggedPages = 0;
    }
}

void SqliteWriter::HandOn(std::vector<Task*>& tasks) {
    bool any = false;
    {
        std::lock_guard lock(completeMutex);
        for (Task*& task : tasks) {
            if (task->handedOn) {
                completing.push_back(task);
                task = nullptr;
                any = true;
            }
        }
    }
    if (any) {
        completeWake.notify_one();
    }
}

void SqliteWriter::Complete() {
    std::vector<Task*> batch;
    std::unique_lock lock(completeMutex);
    for (;;) {
        completeWake.wait(lock, [this] { return completeStopping || !completing.empty(); });
        if (completing.empty()) {
            return;
        }
        batch.swap(completing);
        lock.unlock();
        for (Task* task : batch) {
            try {
                task->finished(task->error);
            } catch (...) {
                // Whoever waits must not stop the others' replies.
            }
            delete task;
        }
        batch.clear();
        lock.lock();
    }
}

bool SqliteWriter::RunBatch(const std::vector<Task*>& batch) {
    if (batch.size() == 1) {
        return RunAlone(*batch.front());
    }
    const auto failAll = [&batch] {
        const auto error = std::current_exception();
        for (Task* task : batch) {
            task->error = task->error ? task->error : error;
        }
    };
    try {
        begin.Reset().Run();
    } catch (...) {
        failAll();
        return false;
    }
    for (Task* task : batch) {
        try {
            savepoint.Reset().Run();
            (*task->work)();
            release.Reset().Run();
        } catch (...) {
            task->error = std::current_exception();
            try {
                undo.Reset().Run();
                release.Reset().Run();
            } catch (...) {
                // The transaction itself is lost: nothing of the batch stays.
                failAll();
                sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
                return false;
            }
        }
    }
    try {
        commit.Reset().Run();
    } catch (...) {
        failAll();
        if (sqlite3_get_autocommit(db) == 0) {
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        }
        return false;
    }
    for (Task* task : batch) {
        if (!task->error && task->committed) {
            (*task->committed)();
        }
    }
    return true;
}

}  // namespace SorrelDesktop::Coin
