/*
 * Drives a VoiceMenu directly with key presses and checks the Outcome of each: the sentence to
 * speak, the words to send to the table and, after an edit, the new nickname. The menu keeps its
 * position, its nickname and whether it is open or editing from one key to the next, so the order
 * of the presses matters. Show opens it at the first entry, and a key that chooses or leaves
 * closes it. While the nickname is edited, the same keys and Text act on the typed name instead.
 */
#include "desktop/host/VoiceMenu.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/Key.h"

namespace SorrelDesktop::Desktop {
namespace {

// The name must be one that KeyFromName knows, because its result is dereferenced unchecked. The
// text stays empty, as for a window, where typed characters arrive apart from their key.
Platform::KeyPress Press(const char* name, bool shift = false) {
    return Platform::KeyPress{*Platform::KeyFromName(name), false, shift, false, {}};
}

using Words = std::vector<std::string>;

TEST(VoiceMenuTest, ArrowsWalkTheEntriesRoundAndSayEach) {
    VoiceMenu menu;
    EXPECT_EQ(menu.Show(), "主菜单，继续");
    std::vector<std::string> said;
    // Sixteen steps forward pass entries 1 to 15 and wrap to entry 0. Up then wraps back to the
    // last entry and Left goes one further back, while End and Home jump.
    for (const char* key :
         {"Down", "Right", "Down", "Down", "Down", "Down", "Down", "Down", "Down", "Down",
          "Down", "Down",  "Down", "Down", "Down", "Down", "Up",   "Left", "End",  "Home"}) {
        const VoiceMenu::Outcome outcome = menu.Key(Press(key));
        EXPECT_TRUE(outcome.Interrupt) << key;
        EXPECT_TRUE(outcome.Words.empty()) << key;
        said.push_back(outcome.Sentence);
    }
    EXPECT_EQ(said, (std::vector<std::string>{
                        "操作说明",     "背景音乐",    "音效",     "切换看牌操作", "托管",
                        "要不起自动过", "电脑水平",    "语速4",    "朗读音量100",  "配音音量100",
                        "音效音量100",  "音乐音量100", "简洁播报", "联网昵称",     "退出游戏",
                        "继续",         "退出游戏",    "联网昵称", "退出游戏",     "继续"}));
    // Keys of no use here say where the menu stands.
    EXPECT_EQ(menu.Key(Press("Space")).Sentence, "继续");
    EXPECT_TRUE(menu.IsOpen());
}

TEST(VoiceMenuTest, SwitchEntriesSayTheirStateWhenTheTableTellsIt) {
    VoiceMenu menu;
    // The three values are read in the order music, effects, card view. Without this call the
    // entries are spoken bare, as in the test above.
    menu.SetSwitches(TableSwitches{false, true, true});
    menu.Show();
    std::vector<std::string> said;
    for (int i = 0; i < 4; ++i) {
        said.push_back(menu.Key(Press("Down")).Sentence);
    }
    EXPECT_EQ(said, (std::vector<std::string>{"操作说明", "背景音乐，已关闭", "音效，已开启",
                                              "切换看牌操作，已开启"}));
    // Any other key repeats the entry with its state.
    EXPECT_EQ(menu.Key(Press("Space")).Sentence, "切换看牌操作，已开启");

    // The level entry says the level the table plays at.
    TableSwitches expert;
    expert.Level = ComputerLevel::Expert;
    menu.SetSwitches(expert);
    // The entry is looked up by its word, so its place in the list may change, but an entry with
    // that word has to exist.
    while (std::string(VoiceMenu::Entries[menu.Index()].Word) != VoiceMenu::LevelWord) {
        menu.Key(Press("Down"));
    }
    EXPECT_EQ(menu.Key(Press("Space")).Sentence, "电脑水平，高手");
    menu.SetSwitches(TableSwitches{});
    EXPECT_EQ(menu.Key(Press("Space")).Sentence, "电脑水平，普通");
}

TEST(VoiceMenuTest, EnterSendsResumeAndTheEntryWordEscOnlyResumes) {
    struct Case {
        // The number of Down presses from the first entry, which is also the index of the entry
        // chosen.
        int downs;
        Words words;
    };
    const std::vector<Case> cases = {
        {0, {"resume"}},
        {1, {"resume", "help"}},
        {2, {"resume", "music"}},
        {3, {"resume", "effects"}},
        {4, {"resume", "visual"}},
        {5, {"resume", "autoplay"}},
        {6, {"resume", "autopass"}},
        {7, {"resume", "level"}},
        {13, {"resume", "brief"}},
        {15, {"resume", "exit"}},
    };
    for (const Case& c : cases) {
        // Enter closes the menu, so every case needs its own.
        VoiceMenu menu;
        menu.Show();
        for (int i = 0; i < c.downs; ++i) {
            menu.Key(Press("Down"));
        }
        const VoiceMenu::Outcome chosen = menu.Key(Press("Return"));
        EXPECT_EQ(chosen.Words, c.words) << c.downs;
        EXPECT_TRUE(chosen.Sentence.empty());
        EXPECT_FALSE(menu.IsOpen());
    }
    for (const auto& closing : {Press("Escape"), Press("Application"), Press("F10", true)}) {
        VoiceMenu menu;
        menu.Show();
        // Moving off the first entry shows two things: closing ignores the entry stood on, and the
        // index 0 after reopening is a real reset.
        menu.Key(Press("Down"));
        EXPECT_EQ(menu.Key(closing).Words, Words{"resume"});
        EXPECT_FALSE(menu.IsOpen());
        // Opened again, it starts on the first entry.
        menu.Show();
        EXPECT_EQ(menu.Index(), 0u);
    }
    // A menu that was never shown must not send anything.
    VoiceMenu closed;
    EXPECT_TRUE(closed.Key(Press("Return")).Words.empty());
}

// A key as a terminal gives it: its text comes with it.
Platform::KeyPress Typed(std::int32_t key, const std::string& text) {
    return Platform::KeyPress{key, false, false, false, text};
}

VoiceMenu EditingFrom(const std::string& current, std::string& said) {
    VoiceMenu menu;
    menu.SetNickname(current);
    menu.Show();
    // End lands on the last entry and Up on the nickname before it. Return then starts the
    // editing, and its prompt is what the caller finds in said.
    menu.Key(Press("End"));
    said = menu.Key(Press("Up")).Sentence;
    said = menu.Key(Press("Return")).Sentence;
    return menu;
}

TEST(VoiceMenuTest, TheOnlineNameIsTypedEchoedAndKept) {
    std::string said;
    VoiceMenu menu = EditingFrom("小林", said);
    EXPECT_EQ(said, "联网昵称，现在是小林。输入新昵称，回车保存，Esc返回菜单。");
    EXPECT_TRUE(menu.Editing());

    // Typing starts from an empty name, not from the current one: the result below is 小雪A and not
    // 小林小雪A.
    EXPECT_EQ(menu.Key(Typed(0, "小")).Sentence, "小");
    EXPECT_EQ(menu.Key(Typed(0, "雨")).Sentence, "雨");
    // Backspace takes off a whole character, though 雨 is three bytes in UTF-8.
    EXPECT_EQ(menu.Key(Press("Backspace")).Sentence, "删除雨");
    EXPECT_EQ(menu.Text("雪").Sentence, "雪");
    // The text counts and not the key code, so 'a' with the text "A" types a capital.
    EXPECT_EQ(menu.Key(Typed('a', "A")).Sentence, "A");
    // Keys that type nothing say what is there so far.
    EXPECT_EQ(menu.Key(Press("Left")).Sentence, "小雪A");

    const VoiceMenu::Outcome kept = menu.Key(Press("Return"));
    EXPECT_EQ(kept.Sentence, "联网昵称已改为小雪A。");
    EXPECT_EQ(kept.Words, Words{"resume"});
    EXPECT_EQ(kept.Nickname, std::optional<std::string>("小雪A"));
    EXPECT_FALSE(menu.IsOpen());
    // The next edit starts from the name kept.
    menu.Show();
    menu.Key(Press("End"));
    menu.Key(Press("Up"));
    EXPECT_EQ(menu.Key(Press("Return")).Sentence,
              "联网昵称，现在是小雪A。输入新昵称，回车保存，Esc返回菜单。");
}

TEST(VoiceMenuTest, ABlankNameIsRefusedAndEscLeavesTheNameAsItWas) {
    std::string said;
    VoiceMenu menu = EditingFrom("", said);
    // An empty nickname is spoken as 玩家.
    EXPECT_EQ(said, "联网昵称，现在是玩家。输入新昵称，回车保存，Esc返回菜单。");
    EXPECT_EQ(menu.Key(Press("Backspace")).Sentence, "昵称为空");
    menu.Key(Typed(' ', " "));
    // U+3000 is the full-width space, so the name now holds two kinds of blank and nothing else,
    // which is refused like an empty one.
    menu.Text("\u3000");
    const VoiceMenu::Outcome refused = menu.Key(Press("Return"));
    EXPECT_EQ(refused.Sentence, "昵称不能为空，请输入昵称。");
    EXPECT_FALSE(refused.Nickname);
    EXPECT_TRUE(menu.Editing());

    const VoiceMenu::Outcome back = menu.Key(Press("Escape"));
    EXPECT_EQ(back.Sentence, "未修改。联网昵称");
    // Esc goes back one level only: the menu stays open, so no resume is sent.
    EXPECT_TRUE(back.Words.empty());
    EXPECT_FALSE(back.Nickname);
    EXPECT_TRUE(menu.IsOpen());
    EXPECT_FALSE(menu.Editing());
}

TEST(VoiceMenuTest, AWindowsTypedTextComesApartAndANameHasALimit) {
    std::string said;
    VoiceMenu menu = EditingFrom("小林", said);
    // The key of a character says nothing; its text follows.
    EXPECT_EQ(menu.Key(Press("A")).Sentence, "");
    EXPECT_EQ(menu.Text("a").Sentence, "a");
    // Together with the "a" already there this makes 65 characters. The text is refused as a
    // whole, not cut to fit, so the name kept below is still "a".
    EXPECT_EQ(menu.Text(std::string(64, 'b')).Sentence, "昵称已到最长。");
    EXPECT_EQ(menu.Key(Press("Return")).Nickname, std::optional<std::string>("a"));
    // Text outside the editing is not the menu's.
    EXPECT_EQ(menu.Text("x").Sentence, "");
}

}  // namespace
}  // namespace SorrelDesktop::Desktop
