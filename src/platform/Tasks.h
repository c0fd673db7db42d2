#pragma once

#include <chrono>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <type_traits>
#include <utility>

namespace SorrelDesktop::Platform {

// The result of work that finishes later: polled once per frame from the
// main thread, never waited for there.
template <class T>
class Task {
  public:
    Task() = default;
    explicit Task(std::shared_future<T> future) : result(std::move(future)) {}

    // An already finished task.
    template <class U = T>
    requires(!std::is_void_v<U>) static Task Completed(U value) {
        std::promise<T> promise;
        promise.set_value(std::move(value));
        return Task(promise.get_future().share());
    }
    template <class U = T>
    requires std::is_void_v<U>
    static Task Completed() {
        std::promise<void> promise;
        promise.set_value();
        return Task(promise.get_future().share());
    }

    bool Valid() const { return result.valid(); }
    bool Done() const {
        return result.valid() &&
               result.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    }
    // The value, or the error the work raised. Only once Done.
    decltype(auto) Get() const { return result.get(); }
    // The error the work raised, or none. Only once Done.
    std::exception_ptr Error() const {
        try {
            result.get();
        } catch (...) {
            return std::current_exception();
        }
        return nullptr;
    }

  private:
    std::shared_future<T> result;
};

// Background work: tasks run one after another on a worker thread, in the
// order they were posted, so a later task sees everything an earlier one did.
class TaskQueue {
  public:
    virtual ~TaskQueue() = default;
    virtual void Post(std::function<void()> work) = 0;

    template <class F>
    auto Run(F work) -> Task<std::invoke_result_t<F&>> {
        using R = std::invoke_result_t<F&>;
        auto promise = std::make_shared<std::promise<R>>();
        Task<R> task(promise->get_future().share());
        Post([promise, work = std::move(work)]() mutable {
            try {
                if constexpr (std::is_void_v<R>) {
                    work();
                    promise->set_value();
                } else {
                    promise->set_value(work());
                }
            } catch (...) {
                promise->set_exception(std::current_exception());
            }
        });
        return task;
    }
};

}  // namespace SorrelDesktop::Platform
