#include "desktop/terminal/TerminalFrontEnd.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <string_view>
#include <vector>

#include "desktop/HostPump.h"
#include "desktop/terminal/KeyDecoder.h"
#include "desktop/terminal/RawTerminal.h"
#include "tables/Tables.h"

namespace SorrelDesktop::Desktop {

namespace {

using Clock = std::chrono::steady_clock;

Clock::duration FrameTime(int rate) {
    return std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(1.0 / (rate > 0 ? rate : 60)));
}

}  // namespace

void TerminalFrontEnd::Press(const Platform::KeyPress& press) {
    if (platform.Host.MenuKey(platform.Scene, press)) {
        return;
    }
    // A terminal tells of presses only, never of releases: each key is
    // released right after its press. The held-key filter therefore lets
    // every press through, and a key the terminal repeats while it is held
    // down acts at each repeat.
    platform.Scene.KeyDown(press);
    platform.Scene.KeyUp(press.key);
}

int TerminalFrontEnd::Run() {
    Platform::Scene& scene = platform.Scene;
    scene.CreateObject(HostPump::ObjectName).Add<HostPump>([this] {
        platform.Host.Frame(platform.Scene);
    });
    platform.Loop.Start([&scene] { Tables::Boot(scene); });
    out.flush();

    KeyDecoder decoder;
    std::vector<Platform::KeyPress> presses;
    auto nextFrame = Clock::now();
    auto escapeDeadline = Clock::time_point::max();
    bool open = true;
    while (open && RawTerminal::PendingSignal() == 0 && !platform.Host.Leaving()) {
        const auto now = Clock::now();
        if (now >= nextFrame) {
            platform.Loop.Frame();
            out.flush();
            nextFrame =
                std::max(nextFrame + FrameTime(platform.Application.TargetFrameRate()), now);
            continue;
        }
        if (decoder.Pending() && now >= escapeDeadline) {
            decoder.Flush(presses);
        } else {
            const auto wait = std::min(nextFrame, decoder.Pending() ? escapeDeadline : nextFrame);
            const auto ms = std::chrono::ceil<std::chrono::milliseconds>(wait - now).count();
            pollfd keys{input, POLLIN, 0};
            const int ready = poll(&keys, 1, static_cast<int>(ms));
            if (ready < 0 && errno != EINTR) {
                break;
            }
            if (ready > 0) {
                char bytes[256];
                const ssize_t got = read(input, bytes, sizeof bytes);
                if (got > 0) {
                    decoder.Feed(std::string_view(bytes, static_cast<std::size_t>(got)), presses);
                    escapeDeadline = Clock::now() + std::chrono::milliseconds(EscapeWaitMs);
                } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
                    // The terminal has gone.
                    open = false;
                }
            }
        }
        for (const Platform::KeyPress& press : presses) {
            if (platform.Host.Leaving()) {
                break;
            }
            Press(press);
        }
        presses.clear();
        out.flush();
    }
    scene.DestroyAll();
    scene.Collect();
    out.flush();
    return RawTerminal::PendingSignal();
}

}  // namespace SorrelDesktop::Desktop
