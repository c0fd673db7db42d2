#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace SorrelDesktop {

// A stored game record read back for going over it again: its title, the
// player's colour, where it began, its move lines and its closing line; and
// the same game as a plain text in the usual Chinese form.
struct XiangqiRecordText {
    // The line that names the start position of a game not begun from the
    // opening position, "局面：" + position text.
    static constexpr const char* StartLine = "局面：";

    std::string Title;
    bool HumanRed = true;
    // Empty for the opening position.
    std::string Start;
    // "你，红方炮二平五", "电脑，黑方炮8平5，吃红兵，将军", …
    std::vector<std::string> Lines;
    // The game's status or result when it was saved; empty when missing.
    std::string Closing;

    static XiangqiRecordText Read(const std::string& text);
    // The notation of one move line ("炮二平五"), empty for any other line.
    static std::string Notation(const std::string& line);
    // The moves of the lines replayed from the start, up to the first line
    // that no legal move there matches (which stops the replay).
    std::vector<std::string> Moves() const;
    // Move pairs numbered from 1 under the title, "红先" or "黑先", and the result.
    std::string Export() const;
};

}  // namespace SorrelDesktop
