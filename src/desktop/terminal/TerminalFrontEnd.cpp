/*
 * Drives the table from a terminal in one loop, which either runs a due frame or waits for key
 * bytes until the next frame or the ESC deadline. Bytes pass through the decoder into a list of
 * presses, and Press offers each one to the host before the scene. A signal, the host leaving, or
 * input that closes or fails ends the loop, and the scene is then destroyed.
 */
#include "desktop/terminal/TerminalFrontEnd.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/terminal/KeyDecoder.h"
#include "desktop/terminal/RawTerminal.h"
#include "doudizhu/table/DoudizhuTable.h"
#include "platform/shared/FramePacer.h"
#include "tables/Tables.h"

namespace SorrelDesktop::Desktop {

using Clock = Platform::Shared::FramePacer::Clock;

void TerminalFrontEnd::Press(const Platform::KeyPress& press) {
    if (platform.Host.VoiceKey(press) || platform.Host.MenuKey(platform.Scene, press)) {
        return;
    }
    if (Tables::CardTableRuns(platform.Scene)) {
        const std::optional<std::string> word =
            DoudizhuTable::KeyCommand(press.key, press.control, press.shift, press.alt);
        // A word the host does not answer falls through, so the scene still gets the press as a
        // key.
        if (word && platform.Host.AnswersWithoutPointer(*word)) {
            return;
        }
    }
    // A terminal tells of presses only, never of releases: each key is
    // released right after its press. The held-key filter therefore lets
    // every press through, and a key the terminal repeats while it is held
    // down acts at each repeat.
    platform.Scene.KeyDown(press);
    platform.Scene.KeyUp(press.key);
}

int TerminalFrontEnd::Run() {
    StartTables(platform);
    out.flush();

    KeyDecoder decoder;
    std::vector<Platform::KeyPress> presses;
    Platform::Shared::FramePacer frames(platform.Application);
    auto escapeDeadline = Clock::time_point::max();
    bool open = true;
    while (open && RawTerminal::PendingSignal() == 0 && !platform.Host.Leaving()) {
        const auto now = Clock::now();
        if (frames.Due(now)) {
            platform.Loop.Frame();
            out.flush();
            frames.Ran(now);
            continue;
        }
        if (decoder.Pending() && now >= escapeDeadline) {
            decoder.Flush(presses);
        } else {
            const auto next = frames.Next();
            // The nearer deadline wins: with a frame in 30 ms and a waiting ESC that expires in 12
            // ms, poll gets 12. Rounding up below keeps a last fraction of a millisecond from
            // becoming a zero timeout that spins.
            const auto wait = std::min(next, decoder.Pending() ? escapeDeadline : next);
            const auto ms = std::chrono::ceil<std::chrono::milliseconds>(wait - now).count();
            pollfd keys{input, POLLIN, 0};
            const int ready = poll(&keys, 1, static_cast<int>(ms));
            // EINTR is no failure: a signal cut the wait short, and the loop condition then looks
            // at PendingSignal.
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
            // A press may make the host leave; the later presses of the same batch are then
            // dropped.
            if (platform.Host.Leaving()) {
                break;
            }
            Press(press);
        }
        presses.clear();
        out.flush();
    }
    platform.Scene.DestroyAll();
    platform.Scene.Collect();
    out.flush();
    return RawTerminal::PendingSignal();
}

}  // namespace SorrelDesktop::Desktop
