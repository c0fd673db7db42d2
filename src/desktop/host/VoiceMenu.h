#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "desktop/host/SoundSettings.h"
#include "platform/Key.h"
#include "tables/Tables.h"

namespace SorrelDesktop::Desktop {

// The host's spoken menu for the card table ("showTableMenu"): moved by the
// arrows, chosen with Enter, closed with Esc. The table has paused itself to
// open it, and a paused table obeys only "pause", "resume", "exit", "back"
// and "menu"; so closing sends "resume", and an entry sends "resume" and then
// its word. Leaving resumes too, so the table can ask before a running round
// is given up. The online name is the host's own: its entry is edited here
// and never reaches the table. So are the speech rate and the volumes: left
// and right change the one under the cursor.
class VoiceMenu {
  public:
    struct Entry {
        const char* Label;
        // The word sent after "resume"; none for 继续, which only resumes.
        const char* Word;
        // The host's setting the entry changes, instead of a word.
        std::optional<SoundControl> Control = std::nullopt;
    };
    static const std::array<Entry, 16> Entries;
    // The word of the entry that edits the online name.
    static constexpr const char* NicknameWord = "nickname";
    // The word of the entry that switches the computer seats' level.
    static constexpr const char* LevelWord = "level";

    // What a key does: the sentence to speak (none when empty), whether what
    // is speaking is cut off first, the command words for the table, and a
    // new online name to keep, and which of the host's settings changed.
    struct Outcome {
        std::string Sentence;
        bool Interrupt = false;
        std::vector<std::string> Words;
        std::optional<std::string> Nickname;
        std::optional<SoundControl> Changed = std::nullopt;
    };

    bool IsOpen() const { return open; }
    bool Editing() const { return editing; }
    std::size_t Index() const { return index; }
    // The online name the editing starts from.
    void SetNickname(const std::string& name) { nickname = name; }
    // The rate and volumes the entries start from and change.
    void SetSound(const SoundSettings& settings) { sound = settings; }
    const SoundSettings& Sound() const { return sound; }
    // What the switch entries say they are now; none says nothing of them.
    void SetSwitches(const std::optional<TableSwitches>& now) { switches = now; }

    // Opens on the first entry; the sentence that says so.
    std::string Show();
    // A key while the menu is open.
    Outcome Key(const Platform::KeyPress& press);
    // Text typed while the online name is edited (the window's text input).
    Outcome Text(const std::string& text);

  private:
    Outcome Move(std::size_t to);
    Outcome Adjust(SoundControl control, int direction);
    // The entry as it is said: a control with its value, a switch with its
    // state ("背景音乐，已开启").
    std::string Label(std::size_t entry) const;
    Outcome EditKey(const Platform::KeyPress& press);

    bool open = false;
    bool editing = false;
    std::size_t index = 0;
    std::string nickname;
    std::string draft;
    SoundSettings sound;
    std::optional<TableSwitches> switches;
};

}  // namespace SorrelDesktop::Desktop
