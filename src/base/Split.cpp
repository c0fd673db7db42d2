/*
 * Cuts text into owned strings by shrinking a view from the front, either at one separator,
 * keeping empty pieces, or at runs of blanks, dropping them.
 */
#include "base/Split.h"

namespace SorrelDesktop {

std::vector<std::string> Split(std::string_view text, char separator) {
    std::vector<std::string> pieces;
    for (;;) {
        const std::size_t end = text.find(separator);
        // With npos as the count, substr takes the whole rest, so the last piece is stored before
        // the loop ends: "a," gives "a" and "".
        pieces.emplace_back(text.substr(0, end));
        if (end == std::string_view::npos) {
            return pieces;
        }
        text.remove_prefix(end + 1);
    }
}

std::vector<std::string> SplitWords(std::string_view text) {
    constexpr std::string_view blanks = " \t\n\v\f\r";
    std::vector<std::string> words;
    for (;;) {
        const std::size_t start = text.find_first_not_of(blanks);
        if (start == std::string_view::npos) {
            return words;
        }
        text.remove_prefix(start);
        const std::size_t end = text.find_first_of(blanks);
        words.emplace_back(text.substr(0, end));
        if (end == std::string_view::npos) {
            return words;
        }
        text.remove_prefix(end);
    }
}

}  // namespace SorrelDesktop
