/*
 * Builds the platform, the relay and the optional services, boots the table and feeds it input
 * lines until a quit or the end of the input. On the manual clock lines are read and handled one
 * by one on the calling thread. On the real clock a reader thread fills a queue, and the main loop
 * chooses between a due frame, a hold and the next line. Only the queue is shared between the
 * threads; the table is touched by the calling thread alone. Output is flushed after each line or
 * frame, so whoever reads the pipe is not kept waiting.
 */
#include "desktop/stdio/StdioFrontEnd.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "desktop/stdio/StdioRelay.h"
#include "platform/sdl/ScenePass.h"
#include "platform/shared/FramePacer.h"
#include "tables/Tables.h"

namespace SorrelDesktop::Desktop {

namespace {

using Platform::Headless::HeadlessPlatform;

// Handles one line, keeping the relay alive whatever the line does; then
// what the relay's own services have ready for the table.
bool HandleLine(StdioRelay& relay, HeadlessPlatform& platform, RelayServices* services,
                std::string line) {
    try {
        // After @quit the services are not pumped, so replies still pending are left where they
        // are.
        const bool going = relay.Handle(std::move(line));
        if (going && services != nullptr) {
            services->Pump();
        }
        return going;
    } catch (const std::exception& error) {
        platform.Log.Error(error.what());
    } catch (...) {
        platform.Log.Error("unknown error");
    }
    // A line that threw counts as handled, though the pump may have been skipped for it; only
    // @quit ends the loop from here.
    return true;
}

void RunManual(StdioRelay& relay, HeadlessPlatform& platform, RelayServices* services) {
    std::string line;
    while (std::getline(std::cin, line)) {
        // Reusing the moved-from string is fine, as getline clears it before filling it.
        const bool going = HandleLine(relay, platform, services, std::move(line));
        std::cout.flush();
        if (!going) {
            return;
        }
    }
}

// Lines from a reader thread; frames keep their pace while input is quiet.
class LineQueue {
  public:
    void Push(std::string line) {
        {
            const std::lock_guard lock(mutex);
            lines.push_back(std::move(line));
        }
        ready.notify_one();
    }
    void Close() {
        {
            const std::lock_guard lock(mutex);
            closed = true;
        }
        ready.notify_one();
    }
    // Waits until `deadline` or a line; false when the input has ended and
    // every line was taken.
    bool Pop(std::chrono::steady_clock::time_point deadline, std::optional<std::string>& line) {
        std::unique_lock lock(mutex);
        // The predicate covers spurious wake-ups and a line pushed before the wait began.
        ready.wait_until(lock, deadline, [this] { return closed || !lines.empty(); });
        // Waiting lines go before the closed flag, so the last lines are still handled when the
        // input ends right behind them.
        if (!lines.empty()) {
            line = std::move(lines.front());
            lines.pop_front();
            return true;
        }
        // True with `line` still empty means that only the deadline passed.
        return !closed;
    }

  private:
    std::mutex mutex;
    std::condition_variable ready;
    std::deque<std::string> lines;
    bool closed = false;
};

void RunReal(StdioRelay& relay, HeadlessPlatform& platform, RelayServices* services) {
    using Clock = Platform::Shared::FramePacer::Clock;
    // Static because the detached reader may still sit in getline when this function returns; a
    // queue on the stack would be gone under it.
    static LineQueue queue;
    std::thread([] {
        std::string line;
        while (std::getline(std::cin, line)) {
            queue.Push(std::move(line));
        }
        queue.Close();
    }).detach();

    Platform::Shared::FramePacer frames(platform.Application);
    auto holdUntil = Clock::now();
    for (;;) {
        const auto now = Clock::now();
        // A due frame goes ahead of input, so a flood of lines cannot starve the frames.
        if (frames.Due(now)) {
            platform.Loop.Frame();
            std::cout.flush();
            frames.Ran(now);
            continue;
        }
        if (now < holdUntil) {
            // With 2 seconds to hold and a frame due in 10 ms, this wakes after 10 ms, lets the
            // frame run and comes back to wait; held lines stay queued in order.
            std::this_thread::sleep_until(std::min(holdUntil, frames.Next()));
            continue;
        }
        std::optional<std::string> line;
        // Reached only once a hold is over, so a final "@advance 3" still gets its three seconds
        // before the end of input is noticed.
        if (!queue.Pop(frames.Next(), line)) {
            return;
        }
        if (!line) {
            continue;
        }
        const bool going = HandleLine(relay, platform, services, std::move(*line));
        std::cout.flush();
        if (!going) {
            return;
        }
        if (const double hold = relay.TakeRealHold(); hold > 0) {
            holdUntil = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                           std::chrono::duration<double>(hold));
        }
    }
}

}  // namespace

void StdioFrontEnd::Run(const Platform::Headless::HeadlessOptions& options,
                        std::optional<RelayServiceOptions> services) {
    HeadlessPlatform platform(options, std::cout, std::cerr);
    StdioRelay relay(platform, std::cout);
    relay.Screenshot = [&platform](const std::string& path) {
        Platform::Sdl::WriteScreenshot(platform.Scene, path);
    };
    std::optional<RelayServices> serving;
    if (services) {
        serving.emplace(platform, std::cout, std::move(*services));
    }
    platform.Loop.Start([&platform] { Tables::Boot(platform.Scene); });
    std::cout.flush();
    if (options.clock == Platform::Shared::ClockMode::Manual) {
        RunManual(relay, platform, serving ? &*serving : nullptr);
    } else {
        RunReal(relay, platform, serving ? &*serving : nullptr);
    }
    // The table goes while the services are still alive, since the pump object in the scene refers
    // to them.
    relay.Quit();
    // Destroying the table may still print something.
    std::cout.flush();
}

}  // namespace SorrelDesktop::Desktop
