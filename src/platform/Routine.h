#pragma once

#include <coroutine>
#include <exception>
#include <functional>
#include <utility>

namespace SorrelDesktop::Platform {

// A step that resumes on later frames. It runs at once up to its first wait;
// its component's scene resumes it once per frame when what it waits for has
// come. Each wait lasts at least until the next frame.
class Routine {
  public:
    struct promise_type {
        // What the routine waits for; empty: only the next frame.
        std::function<bool()> condition;
        std::exception_ptr error;

        Routine get_return_object() noexcept {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_never initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept { error = std::current_exception(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine(Routine&& other) noexcept : handle(std::exchange(other.handle, {})) {}
    Routine& operator=(Routine&& other) noexcept {
        if (this != &other) {
            Release();
            handle = std::exchange(other.handle, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { Release(); }

    bool Done() const { return !handle || handle.done(); }

    // Resumes the routine when its wait is over; rethrows what it raised.
    void Step() {
        if (Done()) {
            return;
        }
        promise_type& promise = handle.promise();
        if (promise.condition && !promise.condition()) {
            return;
        }
        promise.condition = nullptr;
        handle.resume();
        RethrowError();
    }

    // Rethrows an error raised before the first wait.
    void RethrowError() {
        if (handle && handle.promise().error) {
            std::rethrow_exception(std::exchange(handle.promise().error, nullptr));
        }
    }

  private:
    explicit Routine(Handle coroutine) : handle(coroutine) {}
    void Release() {
        if (handle) {
            handle.destroy();
            handle = {};
        }
    }

    Handle handle;
};

// co_await NextFrame{}: resume in the next frame.
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle handle) const noexcept {
        handle.promise().condition = nullptr;
    }
    void await_resume() const noexcept {}
};

// Resumes in the first later frame in which the condition holds. Name it
// before awaiting it (WaitUntil ready(...); co_await ready;): GCC 12 destroys
// a lambda written inside a co_await expression twice, releasing its
// captures one time too many.
class WaitUntil {
  public:
    explicit WaitUntil(std::function<bool()> until) : condition(std::move(until)) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle handle) {
        handle.promise().condition = std::move(condition);
    }
    void await_resume() const noexcept {}

  private:
    std::function<bool()> condition;
};

}  // namespace SorrelDesktop::Platform
