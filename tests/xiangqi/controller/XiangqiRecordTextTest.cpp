/*
 * Checks that a stored record can be taken apart, replayed and exported. Reading splits the text
 * into title, optional start position, move lines and closing line, and takes the player's side
 * from the title. Moves() then replays the lines from the start position to turn Chinese notation
 * into coordinates, and Export() writes numbered pairs for a reader.
 */
#include "xiangqi/controller/XiangqiRecordText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace SorrelDesktop {
namespace {

using Lines = std::vector<std::string>;

TEST(XiangqiRecordText, ReadsTheRecordAsItIsStored) {
    // Mixes "\r\n", "\n" and an empty line on purpose; none of them may end up in a field.
    const auto record = XiangqiRecordText::Read(
        "2024-05-01 20:15:30 · 普通 · 你执黑\r\n局面：3k5/9/9/9/9/9/9/9/4R4/4K4 b\n\n"
        "你，黑方将4进1\n电脑，红方车五平六，将军\n你执黑，黑方行动，轮到你");
    EXPECT_EQ(record.Title, "2024-05-01 20:15:30 · 普通 · 你执黑");
    EXPECT_FALSE(record.HumanRed);
    EXPECT_EQ(record.Start, "3k5/9/9/9/9/9/9/9/4R4/4K4 b");
    EXPECT_EQ(record.Lines, (Lines{"你，黑方将4进1", "电脑，红方车五平六，将军"}));
    EXPECT_EQ(record.Closing, "你执黑，黑方行动，轮到你");
    // Each side counts files from its own right. Black's file 4 is therefore d, giving d9d8, while
    // Red's files five and six are e and d, giving e1d1.
    EXPECT_EQ(record.Moves(), (Lines{"d9d8", "e1d1"}));
}

TEST(XiangqiRecordText, TheNotationOfAMoveLine) {
    // Only the text between the side and the next comma counts, so captures and checks are
    // dropped. A line that names neither Red nor Black gives an empty string.
    EXPECT_EQ(XiangqiRecordText::Notation("你，红方炮二平五"), "炮二平五");
    EXPECT_EQ(XiangqiRecordText::Notation("电脑，黑方炮5进4，吃红兵，将军"), "炮5进4");
    EXPECT_EQ(XiangqiRecordText::Notation("你，红方前兵（五路）进一"), "前兵（五路）进一");
    EXPECT_EQ(XiangqiRecordText::Notation("将死，你赢了"), "");
    EXPECT_EQ(XiangqiRecordText::Notation("你，绿方车一进一"), "");
}

TEST(XiangqiRecordText, TheReplayStopsAtALineNoMoveMatches) {
    struct Case {
        const char* Text;
        Lines Moves;
    };
    // Replay ends at the first line that does not fit and keeps what came before. In the second
    // case the last line would be a legal reply, but it is not reached.
    const Case cases[] = {
        {"t · 入门 · 你执红\n你，红方炮二平五\n电脑，黑方马8进7\n将死，你赢了", {"h2e2", "h9g7"}},
        // A cannon that cannot go so far, a move by the wrong side, a start that does not load.
        {"t · 入门 · 你执红\n你，红方炮二平五\n电脑，黑方炮2进9\n电脑，黑方马8进7", {"h2e2"}},
        {"t · 入门 · 你执红\n电脑，黑方马8进7", {}},
        {"t · 入门 · 你执红\n局面：9/9 w\n你，红方炮二平五", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(XiangqiRecordText::Read(c.Text).Moves(), c.Moves) << c.Text;
    }
}

TEST(XiangqiRecordText, ExportNumbersTheMovePairs) {
    struct Case {
        const char* Record;
        const char* Export;
    };
    // The notation goes into the pairs without its note of check, and the closing line becomes
    // either a result or an unfinished state.
    const Case cases[] = {
        {"2024-05-01 20:15:30 · 普通 · 你执红\n你，红方炮二平五\n电脑，黑方马8进7\n"
         "你，红方马二进三，将军\n将死，你赢了",
         "2024-05-01 20:15:30 · 普通 · 你执红\n红先\n1. 炮二平五 马8进7\n2. 马二进三\n"
         "结果：将死，你赢了\n"},
        // Black begins: the first pair has no red move; an unfinished game says so.
        {"t · 入门 · 你执黑\n局面：3k5/9/9/9/9/9/9/9/4R4/4K4 b\n你，黑方将4进1\n"
         "电脑，红方车五平六，将军\n你，黑方将4退1\n你执黑，红方行动，电脑思考中",
         "t · 入门 · 你执黑\n局面：3k5/9/9/9/9/9/9/9/4R4/4K4 b\n黑先\n1. …… 将4进1\n"
         "2. 车五平六 将4退1\n未完：你执黑，红方行动，电脑思考中\n"},
        {"t · 入门 · 你执红\n\n你执红，红方行动，轮到你",
         "t · 入门 · 你执红\n红先\n未完：你执红，红方行动，轮到你\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(XiangqiRecordText::Read(c.Record).Export(), c.Export) << c.Record;
    }
}

}  // namespace
}  // namespace SorrelDesktop
