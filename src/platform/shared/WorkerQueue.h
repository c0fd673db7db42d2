#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/Tasks.h"

namespace SorrelDesktop::Platform::Shared {

// The serial task queue: one worker thread runs the posted work in order.
// Work that throws is the poster's to observe (through its Task); the worker
// goes on with the next item.
class WorkerQueue : public TaskQueue {
  public:
    WorkerQueue();
    // Finishes the work already posted, then stops the thread.
    ~WorkerQueue() override;
    WorkerQueue(const WorkerQueue&) = delete;
    WorkerQueue& operator=(const WorkerQueue&) = delete;

    void Post(std::function<void()> work) override;
    // Blocks until everything posted so far has run.
    void WaitIdle();

  private:
    void Work();

    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable idle;
    std::deque<std::function<void()>> pending;
    bool running = false;
    bool stopping = false;
    std::thread worker;
};

}  // namespace SorrelDesktop::Platform::Shared
