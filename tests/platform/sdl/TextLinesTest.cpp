#include "platform/sdl/TextLines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace SorrelDesktop::Platform::Sdl {
namespace {

// One unit per character, whatever its bytes.
float Characters(const std::string& text) {
    float count = 0;
    for (const char c : text) {
        count += (static_cast<unsigned char>(c) & 0xC0u) != 0x80u ? 1.0f : 0.0f;
    }
    return count;
}

TEST(TextLinesTest, WrapsAtSpacesAndBetweenChineseCharactersOnly) {
    struct Case {
        std::string text;
        float width;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"你好世界", 2, {"你好", "世界"}},
        // Closing punctuation stays with the character before it.
        {"你好，世界", 2, {"你", "好，", "世界"}},
        // Opening punctuation stays with the character after it.
        {"（注意）事项", 3, {"（注", "意）事", "项"}},
        {"hello world", 7, {"hello", "world"}},
        {"hello world", 11, {"hello world"}},
        // A word too long for the line is cut between characters.
        {"abcdefghij", 4, {"abcd", "efgh", "ij"}},
        {"上家 · 张三", 4, {"上家 ·", "张三"}},
        {"共 3 张", 10, {"共 3 张"}},
        {"鼠标点牌\n选好后", 10, {"鼠标点牌", "选好后"}},
        {"", 10, {""}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BreakLines(c.text, c.width, true, Characters), c.lines) << c.text;
    }
}

TEST(TextLinesTest, WithoutWrappingOnlyLineFeedsBreak) {
    EXPECT_EQ(BreakLines("abc def ghi", 1, false, Characters),
              (std::vector<std::string>{"abc def ghi"}));
    EXPECT_EQ(BreakLines("第一行\r\n第二行", 1, false, Characters),
              (std::vector<std::string>{"第一行", "第二行"}));
}

TEST(TextLinesTest, EveryLineKeepsAtLeastOneWholeCharacter) {
    const std::vector<std::string> lines = BreakLines("斗地主", 0.5f, true, Characters);
    EXPECT_EQ(lines, (std::vector<std::string>{"斗", "地", "主"}));
}

}  // namespace
}  // namespace SorrelDesktop::Platform::Sdl
