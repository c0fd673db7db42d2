#pragma once

namespace SorrelDesktop {

// The built-in font resource both tables draw their Chinese text with.
inline constexpr const char* kTableFont = "DoudizhuFont";

}  // namespace SorrelDesktop
