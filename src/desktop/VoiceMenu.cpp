/*
 * Turns key presses into labels to speak and command words for the table, without speaking or
 * sending anything itself. Show opens the menu and resets the position; until then Key returns an
 * empty outcome. While open, Key either moves the position or closes the menu.
 */
#include "desktop/VoiceMenu.h"

#include "doudizhu/table/TableKey.h"

namespace SorrelDesktop::Desktop {

const std::array<VoiceMenu::Entry, 6> VoiceMenu::Entries{{
    {"继续", ""},
    {"操作说明", "help"},
    {"背景音乐", "music"},
    {"音效", "effects"},
    {"切换看牌操作", "visual"},
    {"退出游戏", "exit"},
}};

std::string VoiceMenu::Show() {
    open = true;
    index = 0;
    return std::string("主菜单，") + Entries[0].Label;
}

VoiceMenu::Outcome VoiceMenu::Move(std::size_t to) {
    index = to;
    return {Entries[index].Label, true, {}};
}

VoiceMenu::Outcome VoiceMenu::Key(const Platform::KeyPress& press) {
    if (!open) {
        return {};
    }
    const std::size_t count = Entries.size();
    switch (press.key) {
        case TableKey::Up:
        case TableKey::Left:
            // Adding count first keeps the unsigned index from wrapping below zero: from 0, (0 + 6
            // - 1) % 6 gives 5, the last entry.
            return Move((index + count - 1) % count);
        case TableKey::Down:
        case TableKey::Right:
            return Move((index + 1) % count);
        case TableKey::Home:
            return Move(0);
        case TableKey::End:
            return Move(count - 1);
        case TableKey::Return:
        case TableKey::KeypadEnter: {
            open = false;
            const std::string word = Entries[index].Word;
            if (word.empty()) {
                return {"", true, {"resume"}};
            }
            return {"", true, {"resume", word}};
        }
        case TableKey::Escape:
        case TableKey::Application:
        case TableKey::Menu:
            open = false;
            return {"", true, {"resume"}};
        case TableKey::F10:
            // Plain F10 leaves the menu open and repeats the current label; with Shift it closes
            // like Escape.
            if (press.shift) {
                open = false;
                return {"", true, {"resume"}};
            }
            break;
        default:
            break;
    }
    // Any other key says where the menu stands.
    return {Entries[index].Label, true, {}};
}

}  // namespace SorrelDesktop::Desktop
