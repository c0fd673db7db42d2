/*
 * Tests the study features of the Xiangqi table through a SorrelPipe: spoken answers about the
 * board, hints, the review of a finished game, its export, and games from given positions. Two
 * kinds of engine request occur, one for the computer's move and one for analysis, and the test
 * answers both by ticket. An analysis answer has a move, then "|" and a score for the side to
 * move. Tests that need a record or an export on disk send "@advance 0.02" first.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ChessMoves.h"
#include "base/Files.h"
#include "support/HeadlessFixture.h"
#include "support/SorrelPipe.h"

namespace SorrelDesktop::Testing {
namespace {

using Lines = std::vector<std::string>;

Lines With(const Lines& lines, const std::string& prefix) {
    Lines found;
    for (const std::string& line : lines) {
        if (line.starts_with(prefix)) {
            found.push_back(line.substr(prefix.size()));
        }
    }
    return found;
}

// Leaves out narrated moves, engine calls and speech stops, so a test can compare what is said
// without listing the rest.
Lines Spoken(const Lines& lines) {
    return With(lines, "speakTable\t");
}

// The ticket of the last request of a kind in `lines`, checking what follows it.
std::string Ticket(const Lines& lines, const std::string& call, const std::string& rest) {
    // The rest of a request may have colons of its own, as in "0:position:moves", so only the
    // first one ends the ticket. The last request of the kind counts.
    const Lines requests = With(lines, call + "\t");
    if (requests.empty()) {
        ADD_FAILURE() << "no " << call;
        return "0";
    }
    const std::string& request = requests.back();
    const std::size_t colon = request.find(':');
    EXPECT_EQ(request.substr(colon + 1), rest);
    return request.substr(0, colon);
}

// What follows the ticket is the level, then the start position if one was given, then the moves
// so far.
std::string MoveTicket(const Lines& lines, const std::string& rest) {
    return Ticket(lines, "requestXiangqiEngine", rest);
}
// In these tests the text after the ticket begins with 1000 for a hint and with 300 for a review
// or a tried move.
std::string AnalysisTicket(const Lines& lines, const std::string& rest) {
    return Ticket(lines, "requestXiangqiAnalysis", rest);
}

// The chess table through the pipe, the test acting as host and engine:
// questions about the board, hints, reviews, endgames and positions.
class XiangqiStudyPipeTest : public ::testing::Test {
  protected:
    std::filesystem::path Data() const { return directory.Path() / "data"; }

    // A pipe to a chess table that plays from `position` when it is given.
    std::unique_ptr<SorrelPipe> Open(const std::string& position = "") {
        Lines arguments{"--host", "stdio", "--xiangqi", "--data-dir", Data().string()};
        if (!position.empty()) {
            const auto file = directory.Path() / "position.txt";
            // The blank line in front checks that the position is found anyway: later requests
            // repeat it without any line break.
            std::ofstream(file) << "\n" << position << "\n";
            arguments.insert(arguments.end(), {"--position", file.string()});
        }
        auto pipe = std::make_unique<SorrelPipe>(arguments);
        // The welcome is discarded here, so every test begins in the level menu with the sounds
        // given time to load.
        pipe->Send({"resume", "@advance 1"});
        return pipe;
    }

    TemporaryDirectory directory;
};

TEST_F(XiangqiStudyPipeTest, QuestionsAboutTheBoardFromEitherSide) {
    // Red: king d0, chariot a6, cannon c4, elephant e2, soldier g5; Black:
    // king e9 between its advisors, horse e7 guarding the soldier on c6.
    const std::string position = "3aka3/9/4n4/R1p6/6P2/2C6/9/4B4/9/3K5 w";
    // The same three squares serve both sides; PointAt() turns them into pointer words for the
    // side the player sits on.
    const int soldier = XiangqiGame::Square('c', '6');
    const int ahead = XiangqiGame::Square('c', '5');
    const int cannon = XiangqiGame::Square('c', '4');
    struct Case {
        bool PlayerFirst;
        Lines Words;
        Lines Said;
    };
    // Coordinates are spoken as the player sees them. The chariot on a6 is file 9, row 7 for Red
    // but file 1, row 4 for Black. The cannon on c4 has one step forward, as the soldier on c6
    // stops it and there is nothing behind that soldier to capture.
    const Case cases[] = {
        {true,
         {"pieces", "other-pieces", "file", "rank", "material", "last"},
         {"红方：帅在6，1；车在9，7；炮在7，5；相在5，3；兵在3，6。",
          "黑方：将在5，10；马在5，8；士在4，10、6，10；卒在7，7。",
          "第6路：红帅，6，1；空八格；黑士，6，10。", "第1排：空五格；红帅，6，1；空三格。",
          "红方：车1、炮1、相1、兵1；黑方：马1、士2、卒1。", "本局还没有走棋记录"}},
        {true,
         {PointAt(soldier, true), "attackers", PointAt(ahead, true), "attackers", "moves",
          PointAt(cannon, true), "moves"},
         {"黑卒，7，7", "黑卒，7，7；红方攻击：红车，9，7；黑方保护：黑马，5，8。", "空位，7，6",
          "空位，7，6；红方攻击：没有；黑方攻击：黑卒，7，7。", "光标处不是你的棋子。",
          "红炮，7，5",
          "炮七退四，炮七退三，炮七退二，炮七退一，炮七平一，炮七平二，炮七平三，炮七平四，"
          "炮七平五，炮七平六，炮七平八，炮七平九，炮七进一。"}},
        // The player with Black, asking while the computer thinks over Red's move.
        {false,
         {"pieces", "other-pieces", "file", "rank"},
         {"红方：帅在4，10；车在1，4；炮在3，6；相在5，8；兵在7，5。",
          "黑方：将在5，1；马在5，3；士在4，1、6，1；卒在3，4。",
          "第5路：黑将，5，1；空一格；黑马，5，3；空四格；红相，5，8；空两格。",
          "第1排：空三格；黑士，4，1；黑将，5，1；黑士，6，1；空三格。"}},
        {false,
         {PointAt(soldier, false), "moves", "attackers"},
         {"黑卒，3，4", "卒3进1。", "黑卒，3，4；红方攻击：红车，1，4；黑方保护：黑马，5，3。"}},
    };
    for (const Case& c : cases) {
        // A fresh table for each case, so neither the cursor nor a game carries over.
        const auto sorrel = Open(position);
        // The extra "down" picks the computer as the side to open, which gives the player Black.
        const Lines setup = sorrel->Send(c.PlayerFirst ? Lines{"confirm", "confirm"}
                                                       : Lines{"confirm", "down", "confirm"});
        ASSERT_EQ(Spoken(setup).back(), std::string("从给定局面开始，") +
                                            (c.PlayerFirst ? "你执红，红方行动，轮到你"
                                                           : "你执黑，红方行动，电脑思考中"));
        EXPECT_EQ(Spoken(sorrel->Send(c.Words)), c.Said) << c.Words.front();
    }
}

TEST_F(XiangqiStudyPipeTest, TheLastMovesAndTheLastCaptureOfAGameFromAPosition) {
    const auto sorrel = Open("3aka3/9/4n4/R1p6/6P2/2C6/9/4B4/9/3K5 w");
    sorrel->Send({"confirm", "confirm"});
    const Lines lines = sorrel->Send(MoveWords("a6c6", true));
    EXPECT_EQ(With(lines, "narrateXiangqi\t"), Lines{"你，红方车九平七，吃黑卒"});
    // A game from a position sends that position before the moves, since the engine could not
    // replay them from the usual start.
    const std::string ticket = MoveTicket(lines, "0:3aka3/9/4n4/R1p6/6P2/2C6/9/4B4/9/3K5 w:a6c6");
    EXPECT_EQ(sorrel->Send({"answer:" + ticket + ":e7c6"}),
              Lines{"narrateXiangqi\t电脑，黑方马5进3，吃红车"});
    EXPECT_EQ(Spoken(sorrel->Send({"@key F2 shift"})),
              Lines{"电脑上一步：黑方马5进3，吃红车；你上一步：红方车九平七，吃黑卒；"
                    "最近吃子：电脑，黑方马5进3，吃红车。"});
    // Shift tells the two questions apart: with it F2 reads the last moves, without it the status.
    // The key is released first, so the second press is a new one.
    EXPECT_EQ(Spoken(sorrel->Send({"@keyup F2", "@key F2"})), Lines{"你执红，红方行动，轮到你"});
}

TEST_F(XiangqiStudyPipeTest, AHintWaitsForTheComputersMoveAndNeverPlays) {
    const auto sorrel = Open();
    sorrel->Send({"confirm", "confirm"});
    Lines lines = sorrel->Send({"@key H"});
    // No move has been made yet, so the list after the colon is empty.
    std::string ticket = AnalysisTicket(lines, "1000:");
    EXPECT_EQ(sorrel->Send({"answer:" + ticket + ":b0c2|cp 20"}),
              Lines{"speakTable\t提示：马八进七。均势。"});

    lines = sorrel->Send(MoveWords("h2e2", true));
    const std::string move = MoveTicket(lines, "0:h2e2");
    // While the computer thinks there is no position of the player's to give a hint for. The wish
    // is remembered, and the answer with the computer's move sets off the analysis.
    EXPECT_EQ(sorrel->Send({"hint"}), Lines{"speakTable\t电脑走完后给出提示"});
    lines = sorrel->Send({"answer:" + move + ":h7e7"});
    EXPECT_EQ(lines.front(), "narrateXiangqi\t电脑，黑方炮8平5");
    // The request lists two moves; the hinted b0c2 is not among them, so the first hint was spoken
    // and not played.
    ticket = AnalysisTicket(lines, "1000:h2e2 h7e7");
    // The score is for the side to move, here Red, so a negative one favours Black.
    EXPECT_EQ(sorrel->Send({"answer:" + ticket + ":b0c2|cp -60"}),
              Lines{"speakTable\t提示：马八进七。黑方稍优。"});

    // A failed hint is said once; the game is as it was.
    lines = sorrel->Send({"hint"});
    ticket = AnalysisTicket(lines, "1000:h2e2 h7e7");
    // The error uses up the ticket, so the good answer after it comes too late and is ignored.
    EXPECT_EQ(sorrel->Send({"answer:" + ticket + ":error 象棋引擎没有响应。",
                            "answer:" + ticket + ":b0c2|cp 1"}),
              Lines{"speakTable\t提示失败，象棋引擎没有响应。"});
    EXPECT_EQ(sorrel->Send({"status"}), Lines{"speakTable\t你执红，红方行动，轮到你"});
}

TEST_F(XiangqiStudyPipeTest, AReviewListsTheCostliestMovesAndTriesOthers) {
    const auto sorrel = Open();
    sorrel->Send({"confirm", "confirm"});
    // The chariot goes up and down twice; Black answers in kind.
    const Lines moves{"h2e2", "h9g7", "b0c2", "b9c7", "i0i1", "i9i8",
                      "i1i0", "i8i9", "i0i1", "i9i8", "i1i0", "i8i9"};
    std::string played;
    // Even entries are the player's moves and odd ones the replies. The request is sent between
    // the two, so `played` gets the reply only after the ticket has been checked.
    for (std::size_t i = 0; i < moves.size(); i += 2) {
        played += (i > 0 ? " " : "") + moves[i];
        const std::string ticket =
            MoveTicket(sorrel->Send(MoveWords(moves[i], true)), "0:" + played);
        sorrel->Send({"answer:" + ticket + ":" + moves[i + 1]});
        played += " " + moves[i + 1];
    }
    sorrel->Send({"resign", "confirm"});
    Lines lines = sorrel->Send({"down", "down", "down", "confirm"});
    EXPECT_EQ(Spoken(lines),
              (Lines{"本局走棋记录", "历史对战记录", "复盘", "开始复盘，共12步，约4秒。"}));

    // The engine's word on each position for the side to move there.
    const Lines evaluations{"h2e2|cp 20",   "h9g7|cp -20", "h0g2|cp 40",   "b9c7|cp 260",
                            "h0g2|cp -200", "i9i8|cp 300", "h0g2|mate 3",  "i8i9|cp 300",
                            "i0i1|cp -300", "i9i8|cp 300", "i1i0|cp -300", "i8i9|cp 300",
                            "h0g2|cp -300"};
    Lines said;
    for (std::size_t k = 0; k < evaluations.size(); ++k) {
        // The position with index k is reached after the first k moves, so the first request has
        // none and the last has all twelve.
        Lines before(moves.begin(), moves.begin() + static_cast<std::ptrdiff_t>(k));
        std::string part;
        for (const std::string& move : before) {
            part += (part.empty() ? "" : " ") + move;
        }
        const std::string ticket = AnalysisTicket(lines, "300:" + part);
        // Each answer brings the next request, so `lines` must carry over to the next round.
        lines = sorrel->Send({"answer:" + ticket + ":" + evaluations[k]});
        const Lines words = Spoken(lines);
        said.insert(said.end(), words.begin(), words.end());
    }
    // The missed mate is told first, ahead of the larger of the two counted losses.
    EXPECT_EQ(said, (Lines{"已分析10步，共12步",
                           "复盘完成。第4回合，你走车一退一，错过杀棋；好的是马二进三。"}));
    // The list goes by cost, and its last entry ends the review.
    EXPECT_EQ(Spoken(sorrel->Send({"down", "down", "down"})),
              (Lines{"第2回合，你走马八进七，失分约三个兵；好的是马二进三。",
                     "第3回合，你走车一进一，失分约一个兵；好的是马二进三。", "结束复盘"}));

    // The second: the position before 马八进七, the cursor on that horse.
    EXPECT_EQ(Spoken(sorrel->Send({"up", "up", "confirm"})),
              (Lines{"第3回合，你走车一进一，失分约一个兵；好的是马二进三。",
                     "第2回合，你走马八进七，失分约三个兵；好的是马二进三。",
                     "试走：轮到你走，光标在红马，8，1。按Esc回到复盘。"}));
    lines = sorrel->Send(MoveWords("h0g2", true));
    EXPECT_EQ(Spoken(lines).back(), "马二进三：正是好的着法。");
    // The move is the one the engine named for this position, so it is judged without asking
    // again.
    EXPECT_TRUE(With(lines, "requestXiangqiAnalysis\t").empty());
    lines = sorrel->Send(MoveWords("c3c4", true));
    EXPECT_EQ(Spoken(lines).back(), "试走兵七进一，分析中");
    // The request leaves out h0g2: every try starts again from the position before the mistake.
    std::string ticket = AnalysisTicket(lines, "300:h2e2 h9g7 c3c4");
    // The best move was worth 40 to Red. After this one Black stands at 30, so Red at -30, and the
    // difference of 70 is told as about one soldier.
    EXPECT_EQ(sorrel->Send({"answer:" + ticket + ":b9c7|cp 30"}),
              Lines{"speakTable\t兵七进一：比好的着法差约一个兵。"});
    lines = sorrel->Send(MoveWords("g3g4", true));
    ticket = AnalysisTicket(lines, "300:h2e2 h9g7 g3g4");
    // Here Red stands at 20 after the move, and the 20 lost against the best move still count as
    // equally good.
    EXPECT_EQ(sorrel->Send({"answer:" + ticket + ":b9c7|cp -20"}),
              Lines{"speakTable\t兵三进一：和好的着法一样好。"});

    // The first Escape leaves the try for the mistake it came from, the second leaves the review
    // for the menu.
    EXPECT_EQ(Spoken(sorrel->Send({"escape", "escape"})),
              (Lines{"第2回合，你走马八进七，失分约三个兵；好的是马二进三。", "复盘"}));

    // The game as a plain text file.
    sorrel->Send({"down", "confirm"});
    // The file is written during this advance, and its path is spoken once that is done.
    const Lines exported = Spoken(sorrel->Send({"@advance 0.02"}));
    const auto files = Files::List(Data() / "exports", "xiangqi-*.txt");
    ASSERT_EQ(files.size(), 1u);
    const auto path = Data() / "exports" / files[0];
    EXPECT_EQ(exported, Lines{"棋谱已导出到" + path.string() + "。"});
    const std::string text = Files::Read(path);
    const std::string title = text.substr(0, text.find('\n'));
    EXPECT_TRUE(title.ends_with(" · 入门 · 你执红")) << title;
    // Moves are grouped in numbered rounds of Red and Black, and the result closes the file with a
    // newline.
    EXPECT_EQ(text.substr(title.size()),
              "\n红先\n1. 炮二平五 马8进7\n2. 马八进七 马2进3\n3. 车一进一 车9进1\n"
              "4. 车一退一 车9退1\n5. 车一进一 车9进1\n6. 车一退一 车9退1\n"
              "结果：你已认输，你输了\n");
}

TEST_F(XiangqiStudyPipeTest, AStoredRecordIsReviewedUpToAMoveTheRulesRefuse) {
    std::filesystem::create_directories(Data());
    const std::string title = "2024-05-01 20:15:30 · 普通 · 你执红";
    // The names differ in the digits that give the order, so this record is the older one. Its
    // second move is impossible, as a cannon on b7 cannot go nine ranks forward.
    std::ofstream(Data() / "xiangqi-game-20240501121530000000-0123456789abcdef0123456789abcdef.txt")
        << title << "\n你，红方炮二平五\n电脑，黑方炮2进9\n你已认输，你输了";
    // Black's move stands first although Red begins, so not even the first step can be replayed.
    std::ofstream(Data() / "xiangqi-game-20240501121531000000-0123456789abcdef0123456789abcdef.txt")
        << title << "\n电脑，黑方马8进7\n你已认输，你输了";
    const auto sorrel = Open();
    // The list begins with the newest record; one step down reaches the older one.
    sorrel->Send({"history", "@advance 0.02", "down", "confirm"});
    EXPECT_EQ(Spoken(sorrel->Send({"@advance 0.02"})), Lines{title});
    // Going up from the title wraps round to the entries at the end.
    Lines lines = sorrel->Send({"up", "up", "up", "confirm"});
    EXPECT_EQ(Spoken(lines), (Lines{"返回历史对战记录", "导出棋谱", "复盘",
                                    "第2步记录不合规则，只复盘前1步。开始复盘，共1步，约1秒。"}));
    // One move means two positions to analyse. The scores 20 and -20 add up to nothing lost, so no
    // mistake is reported.
    lines = sorrel->Send({"answer:" + AnalysisTicket(lines, "300:") + ":h2e2|cp 20"});
    lines = sorrel->Send({"answer:" + AnalysisTicket(lines, "300:h2e2") + ":h9g7|cp -20"});
    EXPECT_EQ(Spoken(lines), Lines{"复盘完成。没有明显失误"});
    EXPECT_EQ(Spoken(sorrel->Send({"escape"})), Lines{"复盘"});

    // The newer record cannot be replayed at all.
    sorrel->Send({"escape", "confirm", "@advance 0.02"});
    EXPECT_EQ(Spoken(sorrel->Send({"up", "up", "up", "confirm"})),
              (Lines{"返回历史对战记录", "导出棋谱", "复盘", "第1步记录不合规则，无法复盘。"}));
}

TEST_F(XiangqiStudyPipeTest, EndgamesAndPositionsThatCannotBePlayed) {
    struct Case {
        const char* Position;
        const char* Said;
    };
    // The first position has too few rows. In the second the kings face each other on an open
    // file, which leaves Black in check with Red to move.
    const Case cases[] = {
        {"rnbakabnr/9/1c5c1 w", "局面无效：Invalid Xiangqi FEN。"},
        {"3k5/9/9/9/9/9/9/9/9/3K5 w", "局面无效：Side not to move is in check。"},
    };
    for (const Case& c : cases) {
        const auto sorrel = Open(c.Position);
        // A refused position starts no game: the status afterwards is still the entry of the side
        // menu.
        EXPECT_EQ(Spoken(sorrel->Send({"confirm", "confirm", "status"})),
                  (Lines{"请选择谁先走：你先走", c.Said, "你先走"}));
        // The built-in endgames are still there.
        EXPECT_EQ(Spoken(sorrel->Send(
                      {"down", "down", "confirm", "down", "cancel", "confirm", "down", "confirm"})),
                  (Lines{"电脑先走", "残局", "请选择残局：单兵胜单将", "单车胜双士",
                         "请选择谁先走：残局", "请选择残局：单兵胜单将", "单车胜双士",
                         "残局单车胜双士，你执红，红方行动，轮到你"}));
        const Lines lines = sorrel->Send(MoveWords("a1a8", true));
        EXPECT_EQ(With(lines, "narrateXiangqi\t"), Lines{"你，红方车九进七"});
        // Called for its check of the request alone; the computer's answer is not needed.
        MoveTicket(lines, "0:3aka3/9/9/9/9/9/9/9/R8/3K5 w:a1a8");
        sorrel->Send({"@advance 0.02"});
        const auto records = Files::List(Data(), "xiangqi-game-*.txt");
        ASSERT_FALSE(records.empty());
        const std::string record = Files::Read(Data() / records.back());
        // The start position gets a line of its own between title and moves, without which the
        // record could not be replayed.
        EXPECT_NE(record.find("\n局面：3aka3/9/9/9/9/9/9/9/R8/3K5 w\n你，红方车九进七\n"),
                  std::string::npos)
            << record;
        // Leaves no records behind for the next case.
        std::filesystem::remove_all(Data());
    }
}

}  // namespace
}  // namespace SorrelDesktop::Testing
