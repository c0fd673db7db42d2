/*
 * Runs the Xiangqi table behind a SorrelPipe and checks the exact lines it gives back for the
 * words it is sent. The test stands in for the engine too: it takes the ticket out of a
 * requestXiangqiEngine line and sends the move back as "answer:ticket:move". Saving and reading
 * records is deferred work, so a test sends "@advance 0.02" before it looks at the files or at the
 * history list. The data directory lies in a temporary directory owned by the fixture, which lets
 * the tests find exactly the records they made themselves.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "ChessMoves.h"
#include "base/Files.h"
#include "support/HeadlessFixture.h"
#include "support/SorrelPipe.h"
#include "xiangqi/table/XiangqiTable.h"

namespace SorrelDesktop::Testing {
namespace {

using Lines = std::vector<std::string>;

// The lines that start with `prefix`, without it.
Lines With(const Lines& lines, const std::string& prefix) {
    Lines found;
    for (const std::string& line : lines) {
        if (line.starts_with(prefix)) {
            found.push_back(line.substr(prefix.size()));
        }
    }
    return found;
}

// Takes `a` by value, so the caller's list stays as it was and the copy can be extended and
// returned.
Lines Join(Lines a, const Lines& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The chess table through the pipe, the test acting as host and engine.
class XiangqiPipeTest : public ::testing::Test {
  protected:
    // Extra arguments go after the fixed ones, so a test can add an option such as "--touch"
    // without repeating the rest.
    Lines Arguments(const Lines& extra = {}) const {
        return Join({"--host", "stdio", "--xiangqi", "--data-dir", Data().string()}, extra);
    }

    std::filesystem::path Data() const { return directory.Path() / "data"; }

    // The record files, oldest first, each as its lines.
    std::vector<Lines> Records() const {
        std::vector<Lines> records;
        for (const std::string& name : Files::List(Data(), "xiangqi-game-*.txt")) {
            Lines lines;
            const std::string text = Files::Read(Data() / name);
            // Splits at each newline and then adds whatever follows the last one, even when that
            // is empty. "a\nb" gives a and b, while "a\n" gives a and an empty line, so a record
            // saved with a trailing newline would fail the comparisons.
            std::size_t start = 0;
            for (std::size_t end = text.find('\n'); end != std::string::npos;
                 end = text.find('\n', start)) {
                lines.push_back(text.substr(start, end - start));
                start = end + 1;
            }
            lines.push_back(text.substr(start));
            records.push_back(lines);
        }
        return records;
    }

    // The one record file's lines after the title, once the saves have run.
    Lines RecordBody(SorrelPipe& sorrel) const {
        // A save asked for by the latest words has not reached the disk yet; the short advance
        // lets it run.
        sorrel.Send({"@advance 0.02"});
        const auto records = Records();
        // The function returns a value, so a fatal ASSERT cannot be used here. The failure is
        // noted and the empty list makes the caller's comparison fail as well.
        if (records.size() != 1) {
            ADD_FAILURE() << records.size() << " record files";
            return {};
        }
        // Skipping the title cannot run past the end, as Records() gives at least one line even
        // for an empty file. The title holds a time, which is why callers compare the rest.
        return Lines(records[0].begin() + 1, records[0].end());
    }

    // The ticket of the last engine request in `lines`, checking its text.
    static std::string Ticket(const Lines& lines, const std::string& levelAndMoves) {
        // A request reads "ticket:level:moves". Cutting at the first colon turns "7:1:h2e2" into
        // the ticket 7 and the text "1:h2e2", and leaves later colons alone.
        const Lines requests = With(lines, "requestXiangqiEngine\t");
        if (requests.empty()) {
            ADD_FAILURE() << "no engine request";
            return "0";
        }
        const std::string& request = requests.back();
        const std::size_t colon = request.find(':');
        EXPECT_EQ(request.substr(colon + 1), levelAndMoves);
        return request.substr(0, colon);
    }

    TemporaryDirectory directory;
};

// Follows one game from the first menu to resignation and checks the record file after the
// important steps. The moves build on one another, so changing one changes the expected text of
// the requests and records after it.
TEST_F(XiangqiPipeTest, LevelAndSideThenCapturesChecksTakeBackAndResignation) {
    SorrelPipe sorrel(Arguments());
    EXPECT_EQ(sorrel.Send({"@advance 1"}), (Lines{"onTableReady", "getXiangqiAudioDirectory"}));
    // Before "resume" the table is not active, so the confirm is dropped without a word.
    EXPECT_EQ(sorrel.Send({"confirm"}), Lines{});
    EXPECT_EQ(
        sorrel.Send({"resume"}),
        (Lines{"speakTable\t欢迎来到象棋。方向键选择，回车确认，Esc打开菜单。请选择难度：入门"}));
    // The level menu wraps round: up from the first entry reaches the last, and down leads back to
    // the first and on to the second. That second level appears as the leading 1 in the engine
    // requests below.
    EXPECT_EQ(sorrel.Send({"up", "down", "down"}),
              (Lines{"speakTable\t最强", "speakTable\t入门", "speakTable\t普通"}));
    EXPECT_EQ(
        sorrel.Send({"confirm", "down", "up"}),
        (Lines{"speakTable\t请选择谁先走：你先走", "speakTable\t电脑先走", "speakTable\t你先走"}));
    EXPECT_EQ(sorrel.Send({"confirm"}), (Lines{"speakTable\t你执红，红方行动，轮到你"}));
    EXPECT_EQ(RecordBody(sorrel), (Lines{"你执红，红方行动，轮到你"}));
    const std::string title = Records()[0][0];
    EXPECT_TRUE(title.ends_with(" · 普通 · 你执红")) << title;

    // The true flag means the player sits on Red's side, where files count from the right and rows
    // from the near edge. Square h2 is thus file 2, row 3, and e2 is file 5, row 3. The fifth line
    // is the engine request, checked by Ticket().
    Lines lines = sorrel.Send(MoveWords("h2e2", true));
    EXPECT_EQ(lines.size(), 5u);
    EXPECT_EQ(Lines(lines.begin(), lines.begin() + 4),
              (Lines{"speakTable\t红炮，2，3", "speakTable\t拿起红炮，2，3",
                     "speakTable\t空位，5，3", "narrateXiangqi\t你，红方炮二平五"}));
    std::string ticket = Ticket(lines, "1:h2e2");
    // The record ends with the current status. It is replaced at the next save, so the earlier
    // "your turn" line is gone once a move stands there.
    EXPECT_EQ(RecordBody(sorrel), (Lines{"你，红方炮二平五", "你执红，黑方行动，电脑思考中"}));

    // Answers that are malformed or carry another ticket change nothing.
    EXPECT_EQ(sorrel.Send({"answer:" + ticket, "answer:x:h7e7", "answer:999:h7e7"}), Lines{});
    // Black's files count from the other side, so h is file 8 and e is file 5 in the spoken move.
    EXPECT_EQ(sorrel.Send({"answer:" + ticket + ":h7e7"}),
              (Lines{"narrateXiangqi\t电脑，黑方炮8平5"}));
    // An accepted answer uses up its ticket; repeating it must not play a second move.
    EXPECT_EQ(sorrel.Send({"answer:" + ticket + ":h7e7"}), Lines{});

    lines = sorrel.Send(MoveWords("b0c2", true));
    EXPECT_EQ(With(lines, "narrateXiangqi\t"), (Lines{"你，红方马八进七"}));
    ticket = Ticket(lines, "1:h2e2 h7e7 b0c2");
    // The cannon jumps its own soldier on e6 to take e3. It then attacks the king on e0 over the
    // red cannon on e2, which makes one move both a capture and a check.
    EXPECT_EQ(sorrel.Send({"answer:" + ticket + ":e7e3"}),
              (Lines{"narrateXiangqi\t电脑，黑方炮5进4，吃红兵，将军"}));
    lines = sorrel.Send(MoveWords("c2e3", true));
    EXPECT_EQ(With(lines, "narrateXiangqi\t"), (Lines{"你，红方马七进五，吃黑炮"}));
    ticket = Ticket(lines, "1:h2e2 h7e7 b0c2 e7e3 c2e3");
    // This answer's words are not compared here, but the record check further down covers the
    // move.
    sorrel.Send({"answer:" + ticket + ":h9g7"});
    // The check comes from the cannon on e2, not from the horse. With the horse gone from e3, the
    // soldier on e6 is the one piece left between cannon and king, and the elephant's reply to e7
    // puts a second one there.
    lines = sorrel.Send(MoveWords("e3f5", true));
    EXPECT_EQ(With(lines, "narrateXiangqi\t"), (Lines{"你，红方马五进四，将军"}));
    ticket = Ticket(lines, "1:h2e2 h7e7 b0c2 e7e3 c2e3 h9g7 e3f5");
    EXPECT_EQ(sorrel.Send({"answer:" + ticket + ":c9e7"}),
              (Lines{"narrateXiangqi\t电脑，黑方象3进5"}));
    const Lines played{"你，红方炮二平五",         "电脑，黑方炮8平5",
                       "你，红方马八进七",         "电脑，黑方炮5进4，吃红兵，将军",
                       "你，红方马七进五，吃黑炮", "电脑，黑方马8进7",
                       "你，红方马五进四，将军",   "电脑，黑方象3进5"};
    EXPECT_EQ(RecordBody(sorrel), Join(played, {"你执红，红方行动，轮到你"}));

    // The take-back removes the player's check and the reply to it.
    EXPECT_EQ(sorrel.Send({"undo"}), (Lines{"cancelXiangqiEngine", "stopTableSpeech",
                                            "speakTable\t已悔棋，你执红，红方行动，轮到你"}));
    // The cursor has gone back to e3 with the horse, which is file 5, row 4 for Red.
    EXPECT_EQ(sorrel.Send({"read"}), (Lines{"speakTable\t红马，5，4"}));
    // Two of the eight moves are gone, so the saved file must shrink too. A save that merely
    // appended would leave the withdrawn moves in it.
    const Lines kept(played.begin(), played.begin() + 6);
    EXPECT_EQ(RecordBody(sorrel), Join(kept, {"你执红，红方行动，轮到你"}));

    // Resigning needs a confirm, so one stray word cannot end the game.
    EXPECT_EQ(sorrel.Send({"resign"}), (Lines{"speakTable\t确定认输吗？回车确认，Esc取消。"}));
    EXPECT_EQ(sorrel.Send({"confirm"}),
              (Lines{"cancelXiangqiEngine", "cancelXiangqiEngine",
                     "narrateXiangqi\t你已认输，你输了。已返回象棋菜单"}));
    // The result takes the place of the status as the last line, and the history list later shows
    // that line beside the title.
    EXPECT_EQ(RecordBody(sorrel), Join(kept, {"你已认输，你输了"}));
    EXPECT_EQ(sorrel.Quit(), 0);
    EXPECT_EQ(sorrel.QuitLines,
              (Lines{"cancelXiangqiEngine", "stopTableSpeech", "stopTableSpeech"}));
    EXPECT_EQ(sorrel.Errors(), "");
}

// The computer opens here, so a request with an empty move list comes first. The board is seen
// from Black's side, and a ruling sent along with a move ends the game.
TEST_F(XiangqiPipeTest, ThePlayerWithBlackAnswersTheComputersOpeningUntilARuling) {
    SorrelPipe sorrel(Arguments());
    sorrel.Send({"resume", "@advance 1"});
    Lines lines = sorrel.Send({"confirm", "down", "confirm"});
    // The request is the last line, so the sentence before it is the second from the end.
    EXPECT_EQ(lines[lines.size() - 2], "speakTable\t你执黑，红方行动，电脑思考中");
    std::string ticket = Ticket(lines, "0:");
    EXPECT_EQ(sorrel.Send({"read"}), (Lines{"speakTable\t黑将，5，1"}));
    EXPECT_EQ(sorrel.Send({"answer:" + ticket + ":h2e2"}),
              (Lines{"narrateXiangqi\t电脑，红方炮二平五"}));
    // With false the words are made for Black's side: h9 is file 8, row 1 there.
    lines = sorrel.Send(MoveWords("h9g7", false));
    EXPECT_EQ(lines.front(), "speakTable\t黑马，8，1");
    EXPECT_EQ(With(lines, "narrateXiangqi\t"), (Lines{"你，黑方马8进7"}));
    ticket = Ticket(lines, "0:h2e2 h9g7");
    // The text after "|" is a ruling on the position that the move leads to. The move is therefore
    // narrated and recorded first, and the result follows it.
    EXPECT_EQ(sorrel.Send({"answer:" + ticket + ":b0c2|draw"}),
              (Lines{"narrateXiangqi\t电脑，红方马八进七", "cancelXiangqiEngine",
                     "narrateXiangqi\t象棋引擎棋规判定和棋。已返回象棋菜单"}));
    EXPECT_EQ(RecordBody(sorrel), (Lines{"电脑，红方炮二平五", "你，黑方马8进7",
                                         "电脑，红方马八进七", "象棋引擎棋规判定和棋"}));
    EXPECT_TRUE(Records()[0][0].ends_with(" · 入门 · 你执黑")) << Records()[0][0];
    // Parked in the end menu.
    EXPECT_EQ(sorrel.Send({"escape"}), (Lines{"speakTable\t重新选择难度"}));
}

TEST_F(XiangqiPipeTest, TheHistoryBrowserReadsTheRecordsBackNewestFirst) {
    SorrelPipe sorrel(Arguments());
    // The first game is resigned before any move. The advance at the end writes its record before
    // a second game begins.
    sorrel.Send(
        {"resume", "@advance 1", "confirm", "confirm", "resign", "confirm", "@advance 0.02"});
    // The end menu's first item starts setup again; this time the computer opens.
    Lines lines = sorrel.Send({"confirm", "confirm", "down", "confirm"});
    sorrel.Send({"answer:" + Ticket(lines, "0:") + ":h2e2", "resign", "confirm", "@advance 0.02"});
    const auto records = Records();
    ASSERT_EQ(records.size(), 2u);
    // The title holds the time of the run, so it is compared with itself and the check is on the
    // lines after it. A game without moves keeps an empty line between title and result.
    EXPECT_EQ(records[0], (Lines{records[0][0], "", "你已认输，你输了"}));
    EXPECT_EQ(records[1], (Lines{records[1][0], "电脑，红方炮二平五", "你已认输，你输了"}));

    // The files are read later, so at first there is just a waiting message; the list comes with
    // the next advance.
    EXPECT_EQ(sorrel.Send({"history"}),
              (Lines{"cancelXiangqiEngine", "stopTableSpeech", "cancelXiangqiEngine",
                     "speakTable\t正在读取对战记录"}));
    EXPECT_EQ(sorrel.Send({"@advance 0.02"}),
              (Lines{"speakTable\t" + records[1][0] + " · 你已认输，你输了"}));
    EXPECT_EQ(sorrel.Send({"down", "down"}),
              (Lines{"speakTable\t" + records[0][0] + " · 你已认输，你输了",
                     "speakTable\t返回象棋菜单"}));
    // Two steps up lead from the return entry to the newest record, which the confirm then opens.
    sorrel.Send({"up", "up", "confirm"});
    EXPECT_EQ(sorrel.Send({"@advance 0.02"}), (Lines{"speakTable\t" + records[1][0]}));
    EXPECT_EQ(sorrel.Send({"down", "down", "down", "down", "down"}),
              (Lines{"speakTable\t电脑，红方炮二平五", "speakTable\t你已认输，你输了",
                     "speakTable\t复盘", "speakTable\t导出棋谱", "speakTable\t返回历史对战记录"}));
    // The return entry leads back to the list on the same record, and Escape from the list leads
    // to the history entry of the menu.
    EXPECT_EQ(sorrel.Send({"confirm", "escape"}),
              (Lines{"cancelXiangqiEngine", "stopTableSpeech",
                     "speakTable\t" + records[1][0] + " · 你已认输，你输了", "cancelXiangqiEngine",
                     "stopTableSpeech", "speakTable\t历史对战记录"}));
}

// Uses the default sound directory. A file that failed to load would be told aloud and logged, as
// the next test shows, so the exact words and the empty error output prove the loading.
TEST_F(XiangqiPipeTest, TheGeneratedSoundsAllLoad) {
    SorrelPipe sorrel(Arguments());
    EXPECT_EQ(
        sorrel.Send({"resume", "@advance 1"}),
        (Lines{"onTableReady",
               "speakTable\t欢迎来到象棋。方向键选择，回车确认，Esc打开菜单。请选择难度：入门",
               "getXiangqiAudioDirectory"}));
    EXPECT_EQ(sorrel.Send({"confirm", "confirm", "@advance 3"}),
              (Lines{"speakTable\t请选择谁先走：你先走", "speakTable\t你执红，红方行动，轮到你"}));
    EXPECT_EQ(sorrel.Quit(), 0);
    EXPECT_EQ(sorrel.Errors(), "");
}

TEST_F(XiangqiPipeTest, AMissingSoundFileIsLoggedAndToldOnce) {
    const auto sounds = directory.Path() / "sounds";
    std::filesystem::create_directories(sounds);
    for (const std::string& cue : XiangqiTable::Sounds) {
        const std::string name = "Xiangqi_" + cue + ".wav";
        // The set is complete but for one file, so the single expected warning can come from
        // nothing else.
        if (cue != "sayCheck") {
            std::filesystem::copy_file(std::filesystem::path(SORREL_XIANGQI_SOUNDS) / name,
                                       sounds / name);
        }
    }
    SorrelPipe sorrel(Arguments({"--xiangqi-audio", sounds.string()}));
    const Lines loading = sorrel.Send({"resume", "@advance 1"});
    // Both replies are joined, as the sentence may come while loading or once the game asks for
    // its first cue. Either way it may be said just once.
    const Lines lines = Join(loading, sorrel.Send({"confirm", "confirm", "@advance 1", "status"}));
    const std::string sentence = "speakTable\t象棋音效资源不完整，请退出后重新打开象棋。";
    EXPECT_EQ(std::count(lines.begin(), lines.end(), sentence), 1) << lines.size();
    // The game goes on without sound: the status is still answered last.
    EXPECT_EQ(lines.back(), "speakTable\t你执红，红方行动，轮到你");
    EXPECT_EQ(sorrel.Quit(), 0);
    EXPECT_EQ(sorrel.Errors(), "warning: Xiangqi audio: cannot open " +
                                   (sounds / "Xiangqi_sayCheck.wav").string() +
                                   ": No such file or directory\n");
}

TEST_F(XiangqiPipeTest, PointerWordsBrowseTheBoard) {
    SorrelPipe sorrel(Arguments());
    sorrel.Send({"resume", "@advance 1", "confirm", "confirm"});
    // One number missing, one not a number, one too many, and last a well-formed point outside the
    // board.
    EXPECT_EQ(sorrel.Send({"point:5000", "point:x:1", "point:5000:5000:0", "point:0:0"}), Lines{});
    // The same point twice is spoken once, as the cursor did not move. Square 0 is a0, the corner
    // chariot on Red's file 9.
    EXPECT_EQ(sorrel.Send({"point:5000:5000", "point:5000:5000", PointAt(0, true)}),
              (Lines{"speakTable\t空位，5，5", "speakTable\t红车，9，1"}));
    // A portrait window: the board is narrower and lies higher than the centre.
    EXPECT_EQ(sorrel.Send({"@screen 720 1280", "point:5000:5000", "point:5000:4700"}),
              (Lines{"speakTable\t空位，5，3", "speakTable\t红兵，5，4"}));
}

TEST_F(XiangqiPipeTest, KeysGoThroughTheKeyMapAndTheHeldKeyFilter) {
    SorrelPipe sorrel(Arguments());
    sorrel.Send({"resume", "@advance 1"});
    // The repeated arrow counts although the key is held, giving two steps. The press with Ctrl is
    // ignored, otherwise a third level would be spoken.
    EXPECT_EQ(sorrel.Send({"@key Down", "@key Down", "@keyup Down", "@key Down ctrl"}),
              (Lines{"speakTable\t普通", "speakTable\t困难"}));
    // D has no meaning at the table and passes silently between the two steps and the confirm.
    EXPECT_EQ(sorrel.Send({"@key Left", "@key Left", "@key D", "@key Keypad Enter"}),
              (Lines{"speakTable\t普通", "speakTable\t入门", "speakTable\t请选择谁先走：你先走"}));
    EXPECT_EQ(sorrel.Send({"@key F1"}), (Lines{"speakTable\t" + XiangqiController::DesktopHelp}));
}

TEST_F(XiangqiPipeTest, OnTheTouchPlatformKeysAreTheHostsBusiness) {
    SorrelPipe sorrel(Arguments({"--touch"}));
    sorrel.Send({"resume", "@advance 1"});
    // The arrow key is ignored while the word "help" still works, so exactly one line is expected.
    EXPECT_EQ(sorrel.Send({"@key Down", "help"}),
              (Lines{"speakTable\t" + XiangqiController::AndroidHelp}));
}

}  // namespace
}  // namespace SorrelDesktop::Testing
