/*
 * Opens the window at the size in the settings, with a title chosen by the table being played.
 */
#include "desktop/window/WindowPlatform.h"

namespace SorrelDesktop::Desktop {

WindowParts::Screen WindowParts::MakeScreen(const Options& settings, Platform::Log& log) {
    const char* title = settings.Host.Xiangqi ? "青梧 · 象棋" : "青梧 · 斗地主";
    return Screen(title, settings.Width, settings.Height, log);
}

}  // namespace SorrelDesktop::Desktop
