/*
 * Turns key presses into sentences to speak, words for the table and changed settings, handed back
 * as an Outcome for the caller to carry out. The menu is closed, open on an entry, or editing the
 * online name, and a press is read according to that state; until Show has opened the menu, keys
 * and text do nothing. Volumes, rate and name change only in the menu's own copies, so the caller
 * has to keep them from the Outcome.
 */
#include "desktop/host/VoiceMenu.h"

#include "base/OnlineName.h"
#include "base/Utf16.h"
#include "base/Utf8.h"
#include "desktop/host/PlayerName.h"
#include "tablekit/TableKey.h"

namespace SorrelDesktop::Desktop {

namespace {

// The last character of a UTF-8 text, taken off it.
std::string TakeLastCharacter(std::string& text) {
    // A character may take several bytes: removing 王 takes off three, so no broken UTF-8 stays
    // behind. EditKey calls this only when the draft is not empty.
    const std::size_t start = Utf8::LastCharacterStart(text);
    std::string last = text.substr(start);
    text.erase(start);
    return last;
}

bool TypesCharacter(std::int32_t key) {
    return key >= 0x20 && key < 0x7f;
}

}  // namespace

// The arrows walk the entries in this order, and Show starts on the first. Label and Key tell
// entries apart by their words, so a word changed here has to change there too.
const std::array<VoiceMenu::Entry, 16> VoiceMenu::Entries{{
    {"继续", ""},
    {"操作说明", "help"},
    {"背景音乐", "music"},
    {"音效", "effects"},
    {"切换看牌操作", "visual"},
    {"托管", "autoplay"},
    {"要不起自动过", "autopass"},
    {"电脑水平", LevelWord},
    {"语速", "", SoundControl::Rate},
    {"朗读音量", "", SoundControl::Speech},
    {"配音音量", "", SoundControl::Voices},
    {"音效音量", "", SoundControl::Effects},
    {"音乐音量", "", SoundControl::Music},
    {"简洁播报", "brief"},
    {"联网昵称", NicknameWord},
    {"退出游戏", "exit"},
}};

std::string VoiceMenu::Show() {
    open = true;
    editing = false;
    index = 0;
    return std::string("主菜单，") + Entries[0].Label;
}

std::string VoiceMenu::Label(std::size_t entry) const {
    const Entry& chosen = Entries[entry];
    // A control takes its value from the menu's sound settings, so it is said in full even when no
    // switches are known.
    if (chosen.Control) {
        return sound.Said(*chosen.Control);
    }
    const std::string label = chosen.Label;
    if (!switches) {
        return label;
    }
    const std::string word = chosen.Word;
    if (word == LevelWord) {
        return label + "，" + ComputerLevels::Label(switches->Level);
    }
    // The word is a std::string here, so these comparisons look at the characters and not at
    // pointers. A word without a state, such as "help", gives none and is said by its label alone.
    const std::optional<bool> on = word == "music"      ? std::optional(switches->Music)
                                   : word == "effects"  ? std::optional(switches->Effects)
                                   : word == "visual"   ? std::optional(switches->CardView)
                                   : word == "brief"    ? std::optional(switches->Brief)
                                   : word == "autoplay" ? std::optional(switches->AutoPlay)
                                   : word == "autopass" ? std::optional(switches->AutoPass)
                                                        : std::nullopt;
    return on ? label + (*on ? "，已开启" : "，已关闭") : label;
}

VoiceMenu::Outcome VoiceMenu::Move(std::size_t to) {
    index = to;
    return {Label(index), true, {}, std::nullopt};
}

VoiceMenu::Outcome VoiceMenu::Adjust(SoundControl control, int direction) {
    if (!sound.Step(control, direction)) {
        // At the end of its range the value is said as it stays.
        return {sound.Said(control), true, {}, std::nullopt};
    }
    // Changed is filled in only when the value really moved, so at the end of a range the caller
    // sees nothing to apply.
    return {sound.Said(control), true, {}, std::nullopt, control};
}

VoiceMenu::Outcome VoiceMenu::Key(const Platform::KeyPress& press) {
    if (!open) {
        return {};
    }
    if (editing) {
        return EditKey(press);
    }
    const std::size_t count = Entries.size();
    const std::optional<SoundControl> control = Entries[index].Control;
    // Tested before the switch, where Left and Right would move the cursor instead: on a control
    // they change the value, and only Up, Down, Home and End leave the entry.
    if (control && (press.key == TableKey::Left || press.key == TableKey::Right)) {
        return Adjust(*control, press.key == TableKey::Right ? 1 : -1);
    }
    switch (press.key) {
        case TableKey::Up:
        case TableKey::Left:
            // Adding the count first keeps the unsigned index from going below zero: from entry 0,
            // (0 + 16 - 1) % 16 is 15, the last one. Going down from 15 comes back to 0 in the
            // same way.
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
            const std::string word = Entries[index].Word;
            // Has to come before the test for an empty word, since controls have an empty word too
            // and would otherwise close the menu like 继续.
            if (control) {
                return {Label(index) + "，左右方向键调整。", true, {}, std::nullopt};
            }
            if (word == NicknameWord) {
                editing = true;
                // The draft starts empty rather than with the present name, which is only spoken;
                // Esc can therefore leave the name as it was.
                draft.clear();
                return {"联网昵称，现在是" + (nickname.empty() ? std::string("玩家") : nickname) +
                            "。输入新昵称，回车保存，Esc返回菜单。",
                        true,
                        {},
                        std::nullopt};
            }
            open = false;
            if (word.empty()) {
                return {"", true, {"resume"}, std::nullopt};
            }
            return {"", true, {"resume", word}, std::nullopt};
        }
        case TableKey::Escape:
        case TableKey::Application:
        case TableKey::Menu:
            open = false;
            return {"", true, {"resume"}, std::nullopt};
        case TableKey::F10:
            // Shift+F10 closes the menu like the menu keys do; F10 alone falls through and repeats
            // the entry.
            if (press.shift) {
                open = false;
                return {"", true, {"resume"}, std::nullopt};
            }
            break;
        default:
            break;
    }
    // Any other key says where the menu stands.
    return {Label(index), true, {}, std::nullopt};
}

VoiceMenu::Outcome VoiceMenu::EditKey(const Platform::KeyPress& press) {
    switch (press.key) {
        case TableKey::Return:
        case TableKey::KeypadEnter: {
            const std::string name = PlayerName::Clean(draft);
            // Editing goes on with the draft untouched, so a draft of spaces stays until it is
            // deleted or typed after.
            if (name.empty()) {
                // A blank name is never taken.
                return {"昵称不能为空，请输入昵称。", true, {}, std::nullopt};
            }
            editing = false;
            // Saving closes the whole menu and resumes the table, whereas Esc only ends the
            // editing and goes back to the entry.
            open = false;
            // The menu's own copy is renewed as well, so the next editing names the new nickname
            // as the present one.
            nickname = name;
            return {"联网昵称已改为" + name + "。", true, {"resume"}, name};
        }
        case TableKey::Escape:
        case TableKey::Application:
        case TableKey::Menu:
            editing = false;
            return {"未修改。" + Label(index), true, {}, std::nullopt};
        case TableKey::Backspace:
            if (draft.empty()) {
                return {"昵称为空", true, {}, std::nullopt};
            }
            return {"删除" + TakeLastCharacter(draft), true, {}, std::nullopt};
        default:
            break;
    }
    if (!press.text.empty() && !press.control && !press.alt) {
        return Text(press.text);
    }
    // A character key whose text comes apart (the window's text input) says nothing.
    if (TypesCharacter(press.key) && !press.control && !press.alt) {
        return {};
    }
    // Other keys, such as the arrows, read the draft back from its start.
    return {draft.empty() ? std::string("昵称为空") : draft, true, {}, std::nullopt};
}

VoiceMenu::Outcome VoiceMenu::Text(const std::string& text) {
    if (!open || !editing || text.empty()) {
        return {};
    }
    // The limit counts UTF-16 units of the whole result, and text that goes over it is refused
    // entirely, not cut: with one unit left, a character outside the basic plane needs two and is
    // not added.
    if (Utf16::Units(draft + text) > OnlineName::MaxUnits) {
        return {"昵称已到最长。", true, {}, std::nullopt};
    }
    draft += text;
    return {text, true, {}, std::nullopt};
}

}  // namespace SorrelDesktop::Desktop
