/*
 * Covers handing work to a background queue and bringing results back. WorkerQueue runs posted
 * functions in order and gives each a Task that holds a result or an error, while ActionQueue
 * collects actions until some thread drains them. The last test joins the two: the worker enqueues
 * and the test's own thread drains.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/ActionQueue.h"
#include "platform/Tasks.h"
#include "platform/shared/WorkerQueue.h"

namespace SorrelDesktop::Platform {
namespace {

TEST(TasksTest, RunGivesTheResultOrTheErrorInPostingOrder) {
    Shared::WorkerQueue queue;
    std::vector<int> order;
    auto first = queue.Run([&order] {
        order.push_back(1);
        return std::string("one");
    });
    // The return type is spelled out because a body that only throws would be deduced as void, and
    // this task should carry an int.
    auto failing = queue.Run([&order]() -> int {
        order.push_back(2);
        throw std::runtime_error("disk full");
    });
    auto last = queue.Run([&order] { order.push_back(3); });
    queue.WaitIdle();
    // Stops the test here if a task is unfinished, before any Get.
    ASSERT_TRUE(first.Done() && failing.Done() && last.Done());
    EXPECT_EQ(first.Get(), "one");
    EXPECT_THROW(failing.Get(), std::runtime_error);
    // Error hands over the stored exception without throwing it, and null means success.
    EXPECT_EQ(first.Error(), nullptr);
    EXPECT_NE(failing.Error(), nullptr);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST(TasksTest, CompletedTasksAreDoneAtOnce) {
    EXPECT_TRUE(Task<void>::Completed().Done());
    EXPECT_EQ(Task<int>::Completed(7).Get(), 7);
    EXPECT_FALSE(Task<int>().Done());
}

TEST(TasksTest, ActionQueueDrainsWhatWasQueuedBeforeInOrder) {
    ActionQueue queue;
    std::vector<int> ran;
    queue.Enqueue([&] {
        ran.push_back(1);
        // Queued while the drain is running, so it waits for the next one; otherwise an action
        // that requeues itself would keep a drain from ending.
        queue.Enqueue([&] { ran.push_back(3); });
    });
    queue.Enqueue([&] { ran.push_back(2); });
    queue.Drain();
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
    queue.Drain();
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
}

TEST(TasksTest, AFailingActionKeepsTheOthersForTheNextDrain) {
    ActionQueue queue;
    std::vector<int> ran;
    queue.Enqueue([] { throw std::runtime_error("bad"); });
    queue.Enqueue([&] { ran.push_back(1); });
    // The action that threw is gone afterwards, so the second drain runs the remaining one without
    // throwing again.
    EXPECT_THROW(queue.Drain(), std::runtime_error);
    queue.Drain();
    EXPECT_EQ(ran, (std::vector<int>{1}));
}

TEST(TasksTest, ActionsCrossFromTheWorkerToTheMainThread) {
    Shared::WorkerQueue worker;
    ActionQueue results;
    std::vector<int> seen;
    for (int i = 0; i < 100; ++i) {
        // The index is captured by value, as the loop moves on before the worker runs. Waiting for
        // the worker before draining ensures all 100 actions are queued.
        worker.Post([&results, &seen, i] { results.Enqueue([&seen, i] { seen.push_back(i); }); });
    }
    worker.WaitIdle();
    results.Drain();
    ASSERT_EQ(seen.size(), 100u);
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(seen[i], i);
    }
}

}  // namespace
}  // namespace SorrelDesktop::Platform
