/*
 * Copies the text byte by byte, so multi-byte UTF-8 characters pass unchanged; doubling the
 * backslash keeps a backslash followed by "n" in the input distinct from an escaped line feed.
 */
#include "base/LineEscape.h"

namespace SorrelDesktop {

std::string EscapeLine(std::string_view text) {
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '\\':
                escaped += "\\\\";
                break;
            case '\t':
                escaped += "\\t";
                break;
            case '\n':
                escaped += "\\n";
                break;
            case '\r':
                escaped += "\\r";
                break;
            default:
                escaped += c;
        }
    }
    return escaped;
}

}  // namespace SorrelDesktop
