#pragma once

#include <string>

namespace SorrelDesktop::Testing {

// Undoes the relay's escaping of one printed argument.
inline std::string Unescape(const std::string& text) {
    std::string plain;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            plain += text[i];
            continue;
        }
        const char next = text[++i];
        plain += next == 't' ? '\t' : next == 'n' ? '\n' : next == 'r' ? '\r' : next;
    }
    return plain;
}

// The text argument of a printed host call, or "" for a line of another call.
inline std::string Argument(const std::string& line, const std::string& call) {
    const std::string prefix = call + "\t";
    return line.starts_with(prefix) ? Unescape(line.substr(prefix.size())) : std::string();
}

}  // namespace SorrelDesktop::Testing
