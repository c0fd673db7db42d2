#pragma once

#include <array>
#include <string>
#include <vector>

#include "platform/Key.h"

namespace SorrelDesktop::Desktop {

// The host's spoken menu for the card table ("showTableMenu"): moved by the
// arrows, chosen with Enter, closed with Esc. The table has paused itself to
// open it, and a paused table obeys only "pause", "resume", "exit", "back"
// and "menu"; so closing sends "resume", and an entry sends "resume" and then
// its word. Leaving resumes too, so the table can ask before a running round
// is given up.
class VoiceMenu {
  public:
    struct Entry {
        const char* Label;
        // The word sent after "resume"; none for 继续, which only resumes.
        const char* Word;
    };
    static const std::array<Entry, 6> Entries;

    // What a key does: the sentence to speak (none when empty), whether what
    // is speaking is cut off first, and the command words for the table.
    struct Outcome {
        std::string Sentence;
        bool Interrupt = false;
        std::vector<std::string> Words;
    };

    bool IsOpen() const { return open; }
    std::size_t Index() const { return index; }

    // Opens on the first entry; the sentence that says so.
    std::string Show();
    // A key while the menu is open.
    Outcome Key(const Platform::KeyPress& press);

  private:
    Outcome Move(std::size_t to);

    bool open = false;
    std::size_t index = 0;
};

}  // namespace SorrelDesktop::Desktop
