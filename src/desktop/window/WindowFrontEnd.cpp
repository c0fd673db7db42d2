/*
 * Runs a table in an SDL window, with Run alternating between due frames and batches of events.
 * Handle sorts each event: keys are tried as zoom, voice and menu keys before the scene gets them,
 * while mouse positions travel as command text through Send. The pressing flag ties button,
 * motion, focus and leave events together, and the minimised flag stops the drawing and keeps the
 * place from being stored at exit.
 */
#include "desktop/window/WindowFrontEnd.h"

#include <algorithm>
#include <chrono>
#include <string>

#include "desktop/window/WindowIcon.h"
#include "platform/sdl/ScenePass.h"
#include "platform/shared/FramePacer.h"
#include "tables/Tables.h"

namespace SorrelDesktop::Desktop {

using Clock = Platform::Shared::FramePacer::Clock;

namespace {

WindowRect FromSdl(const SDL_Rect& rect) {
    return {rect.x, rect.y, rect.w, rect.h};
}

SDL_Rect ToSdl(const WindowRect& rect) {
    return {rect.X, rect.Y, rect.Width, rect.Height};
}

}  // namespace

WindowFrontEnd::WindowFrontEnd(WindowPlatform& window, std::ostream& output)
    : platform(window), out(output), chess(Tables::ChessRequested(window.Scene)) {
    WindowIcon::Apply(platform.Screen.Handle(), platform.Log);
    // The stored place is looked up by the kind of table, so chess must be set by now, and it is
    // checked against the display as it is today.
    platform.Screen.Place(ToSdl(
        WindowGeometry::Restore(WindowGeometry::Load(platform.Settings, chess), Usable(), chess)));
}

WindowRect WindowFrontEnd::Usable() const {
    return FromSdl(platform.Screen.UsableBounds());
}

void WindowFrontEnd::Remember() {
    WindowGeometry::Store(platform.Settings, chess, FromSdl(platform.Screen.Placement()));
    // A failed save is only logged, so that it interrupts neither a zoom nor the shutdown in Run,
    // which still has the scene to destroy.
    try {
        platform.Settings.Save();
    } catch (const std::exception& error) {
        platform.Log.Warning(std::string("the window's place is not kept: ") + error.what());
    }
}

bool WindowFrontEnd::ZoomKey(const Platform::KeyPress& press) {
    // Ctrl together with Alt is not a zoom and stays available to the handlers that Key asks next.
    if (!press.control || press.alt) {
        return false;
    }
    const WindowRect now = FromSdl(platform.Screen.Placement());
    switch (press.key) {
        case SDLK_PLUS:
        case SDLK_EQUALS:
        case SDLK_KP_PLUS:
            platform.Screen.Place(ToSdl(WindowGeometry::Zoom(now, 1, Usable())));
            break;
        case SDLK_MINUS:
        case SDLK_KP_MINUS:
            platform.Screen.Place(ToSdl(WindowGeometry::Zoom(now, -1, Usable())));
            break;
        case SDLK_0:
        case SDLK_KP_0:
            platform.Screen.Place(ToSdl(WindowGeometry::First(Usable(), chess)));
            break;
        default:
            return false;
    }
    // Reached only after a zoom, as the default case has already returned. The new place is read
    // back from the screen and saved at once, not just at exit.
    Remember();
    return true;
}

void WindowFrontEnd::Start() {
    StartTables(platform);
    out.flush();
}

void WindowFrontEnd::Run() {
    Start();
    Platform::Shared::FramePacer frames(platform.Application);
    bool open = true;
    while (open && !platform.Host.Leaving()) {
        const auto now = Clock::now();
        if (frames.Due(now)) {
            Frame();
            frames.Ran(now);
            continue;
        }
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(frames.Next() - now).count();
        SDL_Event event;
        // Waits at least 1 ms for an event. On a timeout the loop starts over and finds the frame
        // due.
        if (SDL_WaitEventTimeout(&event, static_cast<int>(std::max<long long>(1, wait))) == 0) {
            continue;
        }
        // Empties the event queue before the next frame, so a burst of mouse motion does not lag
        // behind the drawing. Handle stands before open so that the event is handled in any case,
        // and one false result is enough to end the loop.
        do {
            open = Handle(event) && open;
        } while (open && !platform.Host.Leaving() && SDL_PollEvent(&event) != 0);
        out.flush();
    }
    // A window closed while minimised keeps the place stored last, not its present one.
    if (!minimised) {
        Remember();
    }
    platform.Scene.DestroyAll();
    platform.Scene.Collect();
    out.flush();
}

void WindowFrontEnd::Frame() {
    platform.Loop.Frame();
    // The loop above runs for a minimised window too; only the drawing is skipped.
    if (!minimised) {
        Platform::Sdl::DrawScene(platform.Scene, platform.Screen.Gui());
        platform.Screen.Present();
    }
    out.flush();
}

bool WindowFrontEnd::CardTable() const {
    return Tables::CardTableRuns(platform.Scene);
}

void WindowFrontEnd::Send(const std::string& command) {
    Tables::Deliver(platform.Scene, command);
}

bool WindowFrontEnd::Handle(const SDL_Event& event) {
    switch (event.type) {
        case SDL_QUIT:
            return false;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            Key(event.key);
            break;
        case SDL_TEXTINPUT:
            // Only the voice menu takes typed text, while it edits a name.
            platform.Host.MenuText(event.text.text);
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (event.button.button == SDL_BUTTON_LEFT) {
                pressing = true;
                Pointer("down", event.button.which == SDL_TOUCH_MOUSEID, event.button.x,
                        event.button.y);
            }
            break;
        case SDL_MOUSEBUTTONUP:
            // A release counts only while its press is still open. After a lost focus has cleared
            // the flag, a late button-up sends nothing.
            if (event.button.button == SDL_BUTTON_LEFT && pressing) {
                pressing = false;
                Pointer("up", event.button.which == SDL_TOUCH_MOUSEID, event.button.x,
                        event.button.y);
            }
            break;
        case SDL_MOUSEMOTION:
            // A hover browses the hand; with the button down it is a drag.
            Pointer(pressing ? "move" : "browse", event.motion.which == SDL_TOUCH_MOUSEID,
                    event.motion.x, event.motion.y);
            break;
        case SDL_WINDOWEVENT:
            Window(event.window);
            break;
        default:
            break;
    }
    return true;
}

void WindowFrontEnd::Key(const SDL_KeyboardEvent& key) {
    // Releases skip the zoom and host checks. A key that went down in the scene before a menu
    // opened is thus still released there, and does not stay held.
    if (key.type == SDL_KEYUP) {
        platform.Scene.KeyUp(key.keysym.sym);
        return;
    }
    Platform::KeyPress press;
    press.key = key.keysym.sym;
    press.control = (key.keysym.mod & KMOD_CTRL) != 0;
    press.shift = (key.keysym.mod & KMOD_SHIFT) != 0;
    press.alt = (key.keysym.mod & KMOD_ALT) != 0;
    // The first handler that takes the press ends the chain, so a zoom key reaches neither the
    // host nor the scene.
    if (ZoomKey(press) || platform.Host.VoiceKey(press) ||
        platform.Host.MenuKey(platform.Scene, press)) {
        return;
    }
    // Repeats of a held key go in as presses; the tables' held-key filter
    // lets only the arrows that step through the hand repeat.
    platform.Scene.KeyDown(press);
}

void WindowFrontEnd::Window(const SDL_WindowEvent& window) {
    switch (window.event) {
        // SDL sends this for sizes set by the program as well as by the player, so a zoom through
        // Place is covered too.
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            platform.Screen.Resized();
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            platform.Scene.Focus(true);
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            // A press whose release the window will not see ends here.
            pressing = false;
            platform.Scene.Focus(false);
            break;
        case SDL_WINDOWEVENT_MINIMIZED:
            if (!minimised) {
                minimised = true;
                platform.Scene.ApplicationPause(true);
            }
            break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
            // SDL also reports a maximise for a window that was never minimised. The flag keeps
            // each unpause paired with an earlier pause, and keeps "resume" from being sent
            // without one.
            if (minimised) {
                minimised = false;
                platform.Scene.ApplicationPause(false);
                // Back in front, the host lets the table run again.
                Send("resume");
            }
            break;
        case SDL_WINDOWEVENT_LEAVE:
            // During a drag the pointer may leave with the button still down. The press goes on,
            // so there is no hover to end.
            if (CardTable() && !pressing) {
                Send(PointerLines::CardBrowseEnd());
            }
            break;
        default:
            break;
    }
}

void WindowFrontEnd::Pointer(const char* kind, bool touch, int x, int y) {
    const WindowPoint point{x, y, platform.Screen.PointWidth(), platform.Screen.PointHeight()};
    // The card table is told every kind of pointer event. The chess table gets the same line for a
    // press, a drag and a hover, and nothing for a release, since its line has no room for the
    // kind.
    if (CardTable()) {
        Send(PointerLines::Card(kind, touch, point));
    } else if (std::string(kind) != "up") {
        Send(PointerLines::Chess(point));
    }
}

}  // namespace SorrelDesktop::Desktop
