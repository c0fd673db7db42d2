/*
 * Holds a colour as four float channels, opaque black by default.
 */
#pragma once

namespace SorrelDesktop::Platform {

struct Color {
    float r = 0;
    float g = 0;
    float b = 0;
    float a = 1;
};

}  // namespace SorrelDesktop::Platform
