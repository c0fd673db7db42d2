/*
 * Gives the terminal's headless fonts the task queue and a single font, kTableFont.
 */
#include "desktop/terminal/TerminalPlatform.h"

#include "tablekit/TableFont.h"

namespace SorrelDesktop::Desktop {

TerminalParts::Fonts TerminalParts::MakeFonts(const Options&, Platform::TaskQueue& tasks) {
    return Fonts(tasks, {kTableFont});
}

}  // namespace SorrelDesktop::Desktop
