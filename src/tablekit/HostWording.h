#pragma once

namespace SorrelDesktop {

// A sentence worded for the phone host and for the desktop: the phone leaves
// a table back to its tool, the desktop ends the program.
struct HostWording {
    const char* Touch;
    const char* Desktop;

    const char* For(bool touch) const { return touch ? Touch : Desktop; }
};

}  // namespace SorrelDesktop
