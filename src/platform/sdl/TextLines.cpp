/*
 * Breaks text into the lines to draw. BreakLines cuts the text into paragraphs at line feeds; when
 * wrapping, each paragraph is decoded into characters, grouped into pieces that should stay whole,
 * and fed in order to a Wrapper that appends finished lines to the shared result. Widths come only
 * from the caller's measure function, so the width limit must be in the same unit.
 */
#include "platform/sdl/TextLines.h"

#include <cstddef>
#include <string_view>
#include <utility>

#include "base/Utf8.h"

namespace SorrelDesktop::Platform::Sdl {

namespace {

// One character: its bytes in the text and its code point.
struct Character {
    std::string Bytes;
    char32_t Code;
};

// A malformed sequence stays one character of its bytes, drawn as it is.
std::vector<Character> Characters(std::string_view text) {
    std::vector<Character> characters;
    // Each round removes the decoded bytes from the front, so the loop relies on the decoder
    // consuming at least one byte.
    while (!text.empty()) {
        const Utf8::Character character = Utf8::Lenient(text);
        characters.push_back({std::string(text.substr(0, character.length)), character.code});
        text.remove_prefix(character.length);
    }
    return characters;
}

// Characters that allow a break beside them without a space. The first range also holds the
// ideographic space and CJK punctuation, so Pieces has to test for those separately.
bool Wide(char32_t c) {
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFF00 && c <= 0xFFEF);
}

bool Closing(char32_t c) {
    switch (c) {
        case U',':
        case U'.':
        case U';':
        case U':':
        case U'!':
        case U'?':
        case U')':
        case U']':
        case U'}':
        case U'、':
        case U'。':
        case U'，':
        case U'．':
        case U'：':
        case U'；':
        case U'！':
        case U'？':
        case U'）':
        case U'」':
        case U'』':
        case U'》':
        case U'〉':
        case U'”':
        case U'’':
        case U'…':
            return true;
        default:
            return false;
    }
}

bool Opening(char32_t c) {
    switch (c) {
        case U'(':
        case U'[':
        case U'{':
        case U'（':
        case U'「':
        case U'『':
        case U'《':
        case U'〈':
        case U'“':
        case U'‘':
            return true;
        default:
            return false;
    }
}

bool Space(char32_t c) {
    return c == U' ' || c == U'\t' || c == U'\u3000';
}

// Pieces of one paragraph that may not be broken inside.
std::vector<std::string> Pieces(const std::vector<Character>& characters) {
    std::vector<std::string> pieces;
    std::string piece;
    for (std::size_t i = 0; i < characters.size(); ++i) {
        if (i > 0) {
            const char32_t before = characters[i - 1].Code;
            const char32_t after = characters[i].Code;
            // A run of spaces stays with the piece before it: "ab cd" gives "ab " and "cd". Beside
            // a wide character no space is needed, but punctuation holds on to its neighbour:
            // "中文。" gives "中" and "文。".
            const bool breakable = (Space(before) && !Space(after)) ||
                                   ((Wide(before) || Wide(after)) && !Space(after) &&
                                    !Closing(after) && !Opening(before));
            if (breakable) {
                pieces.push_back(std::move(piece));
                // A moved-from string has unspecified content, so it is cleared before the next
                // piece is gathered.
                piece.clear();
            }
        }
        piece += characters[i].Bytes;
    }
    if (!piece.empty()) {
        pieces.push_back(std::move(piece));
    }
    return pieces;
}

// Comparing single bytes is enough here, because in UTF-8 a space or tab byte is never part of a
// longer character.
std::string TrimEnd(std::string text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.pop_back();
    }
    return text;
}

std::string TrimStart(const std::string& text) {
    std::size_t start = 0;
    while (start < text.size() && (text[start] == ' ' || text[start] == '\t')) {
        ++start;
    }
    return text.substr(start);
}

// Fills lines greedily: the current line is held back until a piece no longer fits, so Finish must
// follow the last Add or that line is lost. It keeps references to the measure function and the
// output, which must outlive it.
class Wrapper {
  public:
    Wrapper(float lineWidth, const std::function<float(const std::string&)>& measureText,
            std::vector<std::string>& output)
        : width(lineWidth), measure(measureText), lines(output) {}

    void Add(const std::string& piece) {
        if (line.empty()) {
            Start(TrimStart(piece));
            return;
        }
        const std::string longer = line + piece;
        // Spaces at the end do not count towards the width but stay in the line, as another piece
        // may follow. At one unit per character and width 5, "ab ", "cd ", "ef" first gives "ab cd
        // ", measured as 5, and then "ef" starts a new line.
        if (measure(TrimEnd(longer)) <= width) {
            line = longer;
            return;
        }
        lines.push_back(TrimEnd(line));
        Start(TrimStart(piece));
    }

    // Also adds an empty line, which is how a blank paragraph keeps its place.
    void Finish() { lines.push_back(TrimEnd(line)); }

  private:
    // A new line beginning with `piece`, cut between characters while it is
    // too wide on its own; at least one character stays on each line.
    void Start(const std::string& piece) {
        line.clear();
        if (measure(TrimEnd(piece)) <= width) {
            line = piece;
            return;
        }
        // With width 3 at one unit per character, "abcdefg" puts out "abc" and "def"; "g" stays as
        // the current line, and later pieces may still join it.
        for (const Character& character : Characters(piece)) {
            const std::string longer = line + character.Bytes;
            // The test for an empty line lets a single character wider than the limit through;
            // without it an empty line would be put out before it.
            if (!line.empty() && measure(TrimEnd(longer)) > width) {
                lines.push_back(TrimEnd(line));
                // A space at the cut is dropped, so that the next line does not begin with a
                // blank.
                line = Space(character.Code) ? std::string() : character.Bytes;
            } else {
                line = longer;
            }
        }
    }

    float width;
    const std::function<float(const std::string&)>& measure;
    std::vector<std::string>& lines;
    std::string line;
};

}  // namespace

std::vector<std::string> BreakLines(const std::string& text, float width, bool wrap,
                                    const std::function<float(const std::string&)>& measure) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (;;) {
        const std::size_t feed = text.find('\n', start);
        // Without another line feed the count is huge and substr stops at the end of the text.
        // After a final line feed the rest is empty, so "a\n" gives "a" and an empty line.
        std::string paragraph = text.substr(start, feed - start);
        // Drops the carriage return of a CRLF line ending.
        if (!paragraph.empty() && paragraph.back() == '\r') {
            paragraph.pop_back();
        }
        if (!wrap) {
            lines.push_back(paragraph);
        } else {
            Wrapper wrapper(width, measure, lines);
            for (const std::string& piece : Pieces(Characters(paragraph))) {
                wrapper.Add(piece);
            }
            wrapper.Finish();
        }
        if (feed == std::string::npos) {
            return lines;
        }
        start = feed + 1;
    }
}

}  // namespace SorrelDesktop::Platform::Sdl
