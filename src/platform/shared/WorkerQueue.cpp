/*
 * Runs posted work one item at a time on a single thread. Post, WaitIdle and the worker share the
 * queue and its flags under one mutex; `wake` tells the worker of new work or of stopping, and
 * `idle` tells waiters that the queue has drained. WaitIdle called from posted work would wait for
 * itself for ever.
 */
#include "platform/shared/WorkerQueue.h"

namespace SorrelDesktop::Platform::Shared {

WorkerQueue::WorkerQueue() : worker([this] { Work(); }) {}

WorkerQueue::~WorkerQueue() {
    {
        const std::lock_guard lock(mutex);
        stopping = true;
    }
    wake.notify_all();
    worker.join();
}

void WorkerQueue::Post(std::function<void()> work) {
    {
        const std::lock_guard lock(mutex);
        pending.push_back(std::move(work));
    }
    wake.notify_one();
}

void WorkerQueue::WaitIdle() {
    std::unique_lock lock(mutex);
    idle.wait(lock, [this] { return pending.empty() && !running; });
}

void WorkerQueue::Work() {
    std::unique_lock lock(mutex);
    for (;;) {
        wake.wait(lock, [this] { return stopping || !pending.empty(); });
        // Empty here means stopping, so the thread ends only once the queue has been drained.
        if (pending.empty()) {
            return;
        }
        std::function<void()> work = std::move(pending.front());
        pending.pop_front();
        running = true;
        lock.unlock();
        try {
            work();
        } catch (...) {
            // Posted work reports through its own Task; a bare Post that
            // throws has nobody to tell and must not end the worker.
        }
        // Destroys what the work captured while the lock is free and `running` still set: its
        // destructors may post again, and WaitIdle returns only after they are done.
        work = nullptr;
        lock.lock();
        running = false;
        if (pending.empty()) {
            idle.notify_all();
        }
    }
}

}  // namespace SorrelDesktop::Platform::Shared
