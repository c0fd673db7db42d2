#pragma once

#include <deque>
#include <functional>
#include <iterator>
#include <mutex>

namespace SorrelDesktop::Platform {

// Actions handed from background tasks to the main thread, which drains the
// queue once per frame.
class ActionQueue {
  public:
    void Enqueue(std::function<void()> action) {
        const std::lock_guard lock(mutex);
        actions.push_back(std::move(action));
    }

    // Runs, in order, every action queued before the call; actions queued
    // while draining wait for the next drain.
    void Drain() {
        std::deque<std::function<void()>> ready;
        {
            const std::lock_guard lock(mutex);
            ready.swap(actions);
        }
        while (!ready.empty()) {
            auto action = std::move(ready.front());
            ready.pop_front();
            try {
                action();
            } catch (...) {
                // The failing action is the caller's to report; the rest
                // still run at the next drain, in their order.
                const std::lock_guard lock(mutex);
                actions.insert(actions.begin(), std::make_move_iterator(ready.begin()),
                               std::make_move_iterator(ready.end()));
                throw;
            }
        }
    }

  private:
    std::mutex mutex;
    std::deque<std::function<void()>> actions;
};

}  // namespace SorrelDesktop::Platform
