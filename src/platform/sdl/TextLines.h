#pragma once

#include <functional>
#include <string>
#include <vector>

namespace SorrelDesktop::Platform::Sdl {

// The lines a label shows: the text is cut at every line feed and, when
// wrapping, wherever the next piece would make the line wider than `width`
// by `measure`. Lines break after spaces and between Chinese characters, but
// never before closing punctuation or after opening punctuation; a word too
// long for the width is cut between characters. No character is ever split.
std::vector<std::string> BreakLines(const std::string& text, float width, bool wrap,
                                    const std::function<float(const std::string&)>& measure);

}  // namespace SorrelDesktop::Platform::Sdl
