#include "desktop/VoiceMenu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Key.h"

namespace SorrelDesktop::Desktop {
namespace {

Platform::KeyPress Press(const char* name, bool shift = false) {
    return Platform::KeyPress{*Platform::KeyFromName(name), false, shift, false};
}

using Words = std::vector<std::string>;

TEST(VoiceMenuTest, ArrowsWalkTheEntriesRoundAndSayEach) {
    VoiceMenu menu;
    EXPECT_EQ(menu.Show(), "主菜单，继续");
    std::vector<std::string> said;
    for (const char* key :
         {"Down", "Right", "Down", "Down", "Down", "Down", "Up", "Left", "End", "Home"}) {
        const VoiceMenu::Outcome outcome = menu.Key(Press(key));
        EXPECT_TRUE(outcome.Interrupt) << key;
        EXPECT_TRUE(outcome.Words.empty()) << key;
        said.push_back(outcome.Sentence);
    }
    EXPECT_EQ(said,
              (std::vector<std::string>{"操作说明", "背景音乐", "音效", "切换看牌操作", "退出游戏",
                                        "继续", "退出游戏", "切换看牌操作", "退出游戏", "继续"}));
    // Keys of no use here say where the menu stands.
    EXPECT_EQ(menu.Key(Press("Space")).Sentence, "继续");
    EXPECT_TRUE(menu.IsOpen());
}

TEST(VoiceMenuTest, EnterSendsResumeAndTheEntryWordEscOnlyResumes) {
    struct Case {
        int downs;
        Words words;
    };
    const std::vector<Case> cases = {
        {0, {"resume"}},           {1, {"resume", "help"}},
        {2, {"resume", "music"}},  {3, {"resume", "effects"}},
        {4, {"resume", "visual"}}, {5, {"resume", "exit"}},
    };
    for (const Case& c : cases) {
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
        menu.Key(Press("Down"));
        EXPECT_EQ(menu.Key(closing).Words, Words{"resume"});
        EXPECT_FALSE(menu.IsOpen());
        // Opened again, it starts on the first entry.
        menu.Show();
        EXPECT_EQ(menu.Index(), 0u);
    }
    VoiceMenu closed;
    EXPECT_TRUE(closed.Key(Press("Return")).Words.empty());
}

}  // namespace
}  // namespace SorrelDesktop::Desktop
