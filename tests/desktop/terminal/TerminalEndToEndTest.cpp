/*
 * Drives whole runs of the program through a terminal session: keys are typed as the bytes a
 * terminal would send, and the tests wait for the sentences that the program prints. Speech and
 * audio are turned off, so the printed text is what gets checked, along with the exit code, the
 * settings file and the state of the terminal. Most steps wait for an answer before the next key
 * is typed, because the program runs at its own pace. The sessions of one test share a data
 * directory, which lets a test check what one run leaves for the next.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "TerminalSession.h"
#include "support/HeadlessFixture.h"

namespace SorrelDesktop::Testing {
namespace {

using namespace std::chrono_literals;

// What the keys send in an xterm-like terminal.
const std::string kUp = "\x1b[A";
const std::string kDown = "\x1b[B";
const std::string kRight = "\x1b[C";
const std::string kLeft = "\x1b[D";
const std::string kHome = "\x1b[H";
const std::string kEnd = "\x1b[F";
const std::string kEnter = "\r";
const std::string kBackspace = "\x7f";
const std::string kEsc = "\x1b";

// The complete first announcement, with the mode 人机对战 selected. Tests wait for it before typing,
// as the sign that the table is up and takes keys.
const std::string kWelcome =
    "欢迎来到斗地主。按Esc可以打开菜单查看操作说明。请选择对战方式。人机对战。\n";

// Joins the repeats into one string, so they are typed in one go; a count of zero gives an empty
// string.
std::string Times(const std::string& key, int count) {
    std::string keys;
    for (int i = 0; i < count; ++i) {
        keys += key;
    }
    return keys;
}

// Overlapping matches count as well, since the search resumes one byte after the start of the last
// match.
std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

class TerminalEndToEndTest : public ::testing::Test {
  protected:
    // Starts a session with speech and audio off and its data kept inside the fixture's directory.
    // Calling it again within a test reuses that data, as a player's next start would.
    std::unique_ptr<TerminalSession> Start(std::vector<std::string> extra = {}) {
        std::vector<std::string> arguments{"--speech",   "none",
                                           "--audio",    "none",
                                           "--data-dir", (directory.Path() / "data").string()};
        // Added after the fixed options, so a test can add to them without repeating them.
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        return std::make_unique<TerminalSession>(arguments);
    }

    // GoogleTest makes a new fixture for each test, so settings do not carry over from one test to
    // another. As a member it also outlives the sessions, which are local to the test bodies.
    TemporaryDirectory directory;
};

TEST_F(TerminalEndToEndTest, TheCardTableWelcomesAndBackspaceLeavesWithTheTerminalRestored) {
    auto sorrel = Start();
    ASSERT_TRUE(sorrel->WaitFor(kWelcome)) << sorrel->Output();
    // Shows that the program did change the terminal; without this, the check after the exit would
    // prove nothing.
    EXPECT_FALSE(sorrel->TerminalRestored());
    sorrel->Type(kDown);
    EXPECT_TRUE(sorrel->WaitFor("联网对战。\n"));
    sorrel->Type(kBackspace);
    EXPECT_EQ(sorrel->Wait(), 0);
    EXPECT_TRUE(sorrel->TerminalRestored());
    // Only the table's sentences: no key echo, no banner.
    EXPECT_EQ(sorrel->Output(), kWelcome + "联网对战。\n");
}

TEST_F(TerminalEndToEndTest, SignalsEndTheProgramWithTheTerminalRestored) {
    // When Typed is set, the signal has to come from the terminal's own interrupt key; otherwise
    // it is sent to the program directly.
    struct Case {
        int Signal;
        std::string Typed;
    };
    for (const Case& c : {Case{SIGINT, "\x03"}, Case{SIGTERM, ""}, Case{SIGHUP, ""}}) {
        auto sorrel = Start();
        ASSERT_TRUE(sorrel->WaitFor(kWelcome)) << sorrel->Output();
        if (c.Typed.empty()) {
            sorrel->Signal(c.Signal);
        } else {
            sorrel->Type(c.Typed);
        }
        // Follows the shell's convention for a program ended by a signal: SIGINT is 2, so Ctrl+C
        // gives 130, while SIGTERM gives 143 and SIGHUP 129.
        EXPECT_EQ(sorrel->Wait(), 128 + c.Signal);
        EXPECT_TRUE(sorrel->TerminalRestored()) << c.Signal;
    }
}

TEST_F(TerminalEndToEndTest, TheHostMenuIsSpokenMovedChosenAndClosed) {
    auto sorrel = Start();
    ASSERT_TRUE(sorrel->WaitFor(kWelcome)) << sorrel->Output();
    sorrel->Type(kEsc);
    ASSERT_TRUE(sorrel->WaitFor("主菜单，继续\n")) << sorrel->Output();
    sorrel->Type(kDown);
    ASSERT_TRUE(sorrel->WaitFor("操作说明\n"));
    sorrel->Type(kEnter);
    // The table resumes, then opens its help pages.
    ASSERT_TRUE(sorrel->WaitFor("请选择对战方式。人机对战。\n电脑版斗地主。")) << sorrel->Output();
    // The previous wait matched only the beginning of the help page; this one lets its line come
    // to an end before the next key.
    ASSERT_TRUE(sorrel->WaitFor("\n"));

    // Esc in the help pages is the table's menu key again; Esc closes the menu.
    sorrel->Type(kEsc);
    ASSERT_TRUE(sorrel->WaitFor("主菜单，继续\n"));
    // The menu wraps around: from its first entry, the first Up lands on the last one, 退出游戏, and
    // the second on 联网昵称.
    sorrel->Type(kUp + kUp);
    ASSERT_TRUE(sorrel->WaitFor("退出游戏\n联网昵称\n")) << sorrel->Output();
    // The online name is typed at the terminal, Chinese included, and kept.
    sorrel->Type(kEnter);
    ASSERT_TRUE(sorrel->WaitFor("输入新昵称，回车保存，Esc返回菜单。\n")) << sorrel->Output();
    sorrel->Type("小林");
    // Each character is answered on a line of its own, so the name arrives as two lines.
    ASSERT_TRUE(sorrel->WaitFor("小\n林\n")) << sorrel->Output();
    sorrel->Type(kEnter);
    ASSERT_TRUE(sorrel->WaitFor("联网昵称已改为小林。\n")) << sorrel->Output();
    // Saving closes the menu, and the help page that was open beneath it speaks again.
    ASSERT_TRUE(sorrel->WaitFor("电脑版斗地主。")) << sorrel->Output();
    // Read while the program is still running, so the name has to be written when it is saved, not
    // at exit.
    std::ifstream settings(directory.Path() / "data" / "settings.conf");
    const std::string kept((std::istreambuf_iterator<char>(settings)), {});
    EXPECT_NE(kept.find("sorrel.online.nickname=小林\n"), std::string::npos) << kept;

    // Shift+F10 opens it too; its last entry leaves.
    sorrel->Type("\x1b[21;2~");
    ASSERT_TRUE(sorrel->WaitFor("主菜单，继续\n"));
    // End goes straight to the last entry, the one that two Ups had passed on the way to the
    // nickname.
    sorrel->Type(kEnd);
    ASSERT_TRUE(sorrel->WaitFor("退出游戏\n"));
    sorrel->Type(kEnter);
    EXPECT_EQ(sorrel->Wait(), 0);
    EXPECT_TRUE(sorrel->TerminalRestored());
}

TEST_F(TerminalEndToEndTest, TheSpeechHistoryIsSteppedRepeatedAndPrintedWithoutTouchingTheTable) {
    // Without speech (--speech none) the history is kept all the same.
    auto sorrel = Start();
    ASSERT_TRUE(sorrel->WaitFor(kWelcome)) << sorrel->Output();
    sorrel->Type(kDown);
    ASSERT_TRUE(sorrel->WaitFor("联网对战。\n"));
    // [ and ] step, { and } (Shift with them) go to either end, \ repeats.
    sorrel->Type("[");
    // The history holds two sentences so far, the welcome and 联网对战, so one step back is already
    // the oldest and the next one runs into the end.
    ASSERT_TRUE(sorrel->WaitFor(kWelcome)) << sorrel->Output();
    sorrel->Type("[");
    ASSERT_TRUE(sorrel->WaitFor("没有更早的了。\n")) << sorrel->Output();
    sorrel->Type("}");
    ASSERT_TRUE(sorrel->WaitFor("联网对战。\n")) << sorrel->Output();
    sorrel->Type("]");
    ASSERT_TRUE(sorrel->WaitFor("没有更新的了。\n")) << sorrel->Output();
    sorrel->Type("{");
    ASSERT_TRUE(sorrel->WaitFor(kWelcome)) << sorrel->Output();
    // The position is at the welcome now, yet the repeat gives 联网对战, the last sentence the table
    // said.
    sorrel->Type("\\");
    ASSERT_TRUE(sorrel->WaitFor("联网对战。\n")) << sorrel->Output();

    // The table stayed where it was; its next sentence is the newest again.
    sorrel->Type(kUp);
    ASSERT_TRUE(sorrel->WaitFor("人机对战。\n")) << sorrel->Output();
    // The table's 人机对战 became the third sentence and took the position with it, so one step back
    // gives 联网对战. Had the position stayed at the welcome, this would have run into the end.
    sorrel->Type("[");
    ASSERT_TRUE(sorrel->WaitFor("联网对战。\n")) << sorrel->Output();

    // In the host menu too; the repeat is the table's sentence, not the menu's.
    sorrel->Type(kEsc);
    ASSERT_TRUE(sorrel->WaitFor("主菜单，继续\n"));
    // Opening the menu added its first entry as the fourth sentence, and the one before that is
    // the table's 人机对战.
    sorrel->Type("[");
    ASSERT_TRUE(sorrel->WaitFor("人机对战。\n")) << sorrel->Output();
    sorrel->Type("\\");
    ASSERT_TRUE(sorrel->WaitFor("人机对战。\n")) << sorrel->Output();
    sorrel->Type(kDown);
    ASSERT_TRUE(sorrel->WaitFor("操作说明\n")) << sorrel->Output();

    sorrel->Type("|");
    ASSERT_TRUE(sorrel->WaitFor("历史记录共5句，已全部显示。\n")) << sorrel->Output();
    const std::string printed = sorrel->Output();
    // Five entries in all, although many more lines were printed: sentences replayed from the
    // history and the messages at its ends are not recorded again. The welcome brings its own line
    // break, so the next number follows it directly.
    EXPECT_NE(printed.find("1. " + kWelcome +
                           "2. 联网对战。\n3. 人机对战。\n4. 主菜单，继续\n"
                           "5. 操作说明\n历史记录共5句"),
              std::string::npos)
        << printed;
}

TEST_F(TerminalEndToEndTest, TheSpeechRateIsKeptForTheNextRunAndTheCommandLineSetsItForOne) {
    // Eight steps down from the first menu entry lead to the speech rate. A new entry placed above
    // it in the menu changes this count.
    const std::string kRateEntry = Times(kDown, 8);
    // Modifier 7 is one plus Alt 2 plus Ctrl 4.
    const std::string kCtrlAltUp = "\x1b[1;7A";
    // Opens the file anew on each call, so it shows what is on disk at that moment; a missing file
    // gives an empty string.
    auto settingsFile = [this] {
        std::ifstream in(directory.Path() / "data" / "settings.conf");
        return std::string((std::istreambuf_iterator<char>(in)), {});
    };
    // Closes the menu and waits for the table to speak before Backspace, so that the key reaches
    // the table and not the menu. A failed ASSERT in here leaves the lambda but not the test that
    // called it.
    auto leave = [](TerminalSession& sorrel) {
        sorrel.Type(kEsc);
        ASSERT_TRUE(sorrel.WaitFor("请选择对战方式。")) << sorrel.Output();
        sorrel.Type(kBackspace);
        EXPECT_EQ(sorrel.Wait(), 0);
    };
    {
        auto sorrel = Start();
        ASSERT_TRUE(sorrel->WaitFor(kWelcome)) << sorrel->Output();
        sorrel->Type(kEsc);
        ASSERT_TRUE(sorrel->WaitFor("主菜单，继续\n")) << sorrel->Output();
        sorrel->Type(kRateEntry);
        ASSERT_TRUE(sorrel->WaitFor("语速4\n")) << sorrel->Output();
        sorrel->Type(kRight);
        ASSERT_TRUE(sorrel->WaitFor("语速5\n")) << sorrel->Output();
        // Ctrl+Alt+Up and Down work in the menu as at the tables.
        sorrel->Type(kCtrlAltUp);
        ASSERT_TRUE(sorrel->WaitFor("语速6\n")) << sorrel->Output();
        leave(*sorrel);
    }
    // The default 4 went up by one with Right and by one more with Ctrl+Alt+Up, giving 6.
    EXPECT_NE(settingsFile().find("sorrel.speech.rate=6\n"), std::string::npos) << settingsFile();
    {
        auto sorrel = Start({"--speech-rate", "2"});
        ASSERT_TRUE(sorrel->WaitFor(kWelcome)) << sorrel->Output();
        sorrel->Type(kEsc);
        ASSERT_TRUE(sorrel->WaitFor("主菜单，继续\n")) << sorrel->Output();
        sorrel->Type(kRateEntry);
        ASSERT_TRUE(sorrel->WaitFor("语速2\n")) << sorrel->Output();
        leave(*sorrel);
    }
    // The run with rate 2 must leave the stored 6 alone: the command line holds for that run and
    // is not saved.
    EXPECT_NE(settingsFile().find("sorrel.speech.rate=6\n"), std::string::npos) << settingsFile();
    {
        auto sorrel = Start();
        ASSERT_TRUE(sorrel->WaitFor(kWelcome)) << sorrel->Output();
        sorrel->Type(kCtrlAltUp);
        ASSERT_TRUE(sorrel->WaitFor("语速7\n")) << sorrel->Output();
        // The first press went from the stored 6 to 7. The second is answered with 7 again, which
        // is the upper limit, so the key still speaks when it can go no further.
        sorrel->Type(kCtrlAltUp);
        ASSERT_TRUE(sorrel->WaitFor("语速7\n")) << sorrel->Output();
        // The table did not take the keys.
        sorrel->Type(kDown);
        ASSERT_TRUE(sorrel->WaitFor("联网对战。\n")) << sorrel->Output();
        sorrel->Type(kBackspace);
        EXPECT_EQ(sorrel->Wait(), 0);
    }
}

TEST_F(TerminalEndToEndTest, BadStoredValuesKeepTheirDefaultsAndTheOtherSettings) {
    std::filesystem::create_directories(directory.Path() / "data");
    // One number out of range, one value that is no number, and one good entry that has to survive
    // its neighbours. The temporary stream is closed at the end of the statement, so the file is
    // complete before the program starts.
    std::ofstream(directory.Path() / "data" / "settings.conf")
        << "sorrel.speech.rate=99\nsorrel.volume.music=loud\nsorrel.online.nickname=小林\n";
    auto sorrel = Start();
    ASSERT_TRUE(sorrel->WaitFor(kWelcome)) << sorrel->Output();
    sorrel->Type(kEsc);
    ASSERT_TRUE(sorrel->WaitFor("主菜单，继续\n")) << sorrel->Output();
    sorrel->Type(Times(kDown, 8));
    ASSERT_TRUE(sorrel->WaitFor("语速4\n")) << sorrel->Output();
    // Counts on from the speech rate: four entries further is the music volume, and two more lead
    // to the nickname.
    sorrel->Type(Times(kDown, 4));
    ASSERT_TRUE(sorrel->WaitFor("音乐音量100\n")) << sorrel->Output();
    sorrel->Type(kDown + kDown + kEnter);
    ASSERT_TRUE(sorrel->WaitFor("联网昵称，现在是小林。")) << sorrel->Output();
    // One warning in the log, nothing at the table.
    EXPECT_EQ(Count(sorrel->Output(), "sorrel.speech.rate, sorrel.volume.music; their defaults"),
              1u)
        << sorrel->Output();
}

TEST_F(TerminalEndToEndTest, ARoundAgainstTheComputerFromTheModeScreenToTheResult) {
    auto sorrel = Start();
    ASSERT_TRUE(sorrel->WaitFor(kWelcome)) << sorrel->Output();
    sorrel->Type(kEnter);  // 人机对战

    // Stays empty until a line announces the end of the round, and so also serves as the loop's
    // condition.
    std::string result;
    // Alt+D is sent on the first turn to play only; one answer is enough for the check on 底牌
    // below.
    bool askedBottom = false;
    // A round takes as many turns as the cards dealt demand, so the limit is generous. It is there
    // to turn a stuck game into a failure.
    const auto deadline = std::chrono::steady_clock::now() + 240s;
    while (result.empty() && std::chrono::steady_clock::now() < deadline) {
        // The lines are taken in batches and each one is looked at, since several players may have
        // spoken since the last turn of the loop.
        const std::vector<std::string> lines = sorrel->TakeLines();
        if (lines.empty()) {
            std::this_thread::sleep_for(20ms);
            continue;
        }
        for (const std::string& line : lines) {
            // These are matched at the start because the coins and the balance follow, while the
            // prompts below are matched at the end because other words may come before them.
            if (line.starts_with("你赢了。") || line.starts_with("你输了。")) {
                result = line;
            } else if (line.ends_with("轮到你叫地主，不叫地主。") ||
                       line.ends_with("轮到你选择加倍，不加倍。")) {
                sorrel->Type(kEnter);  // the first option: no bid, no double
            } else if (line.ends_with("轮到你出牌。")) {
                if (!askedBottom) {
                    sorrel->Type(
                        "\x1b"
                        "d");  // Alt+D
                    askedBottom = true;
                }
                // Put down what is lifted, lift the lowest card and play it;
                // when it cannot beat the table, pass.
                sorrel->Type(kDown + kHome + kUp + kEnter + "p");
            }
        }
    }
    ASSERT_FALSE(result.empty()) << sorrel->Output();
    // The line break in front ties the answer to Alt+D to the start of a line, so the same word
    // inside another sentence does not count.
    EXPECT_NE(sorrel->Output().find("\n底牌："), std::string::npos) << sorrel->Output();
    EXPECT_EQ(sorrel->Output().find("金币响应无效"), std::string::npos);
    std::smatch parts;
    ASSERT_TRUE(std::regex_match(
        result, parts,
        std::regex("你(赢了|输了)。(扣除|获得)(\\d+)金币，余额(\\d+)金币。回车再来一局。")))
        << result;
    // The pattern alone would also accept a win with coins taken away. This ties the two together:
    // 赢了 has to go with 获得, and 输了 with 扣除.
    EXPECT_EQ(parts[1] == "赢了", parts[2] == "获得") << result;

    sorrel->Type(kBackspace);
    EXPECT_EQ(sorrel->Wait(), 0);
}

// Looks for an executable at one fixed path; an engine installed elsewhere counts as absent, and
// the chess game is then skipped.
bool EngineInstalled() {
    return access("/usr/games/fairy-stockfish", X_OK) == 0;
}

TEST_F(TerminalEndToEndTest, AChessGameAgainstTheEngineWithACancelledRequest) {
    if (!EngineInstalled()) {
        GTEST_SKIP() << "fairy-stockfish is not installed";
    }
    auto sorrel = Start({"--xiangqi"});
    ASSERT_TRUE(sorrel->WaitFor("入门\n")) << sorrel->Output();
    sorrel->Type(kEnter);
    ASSERT_TRUE(sorrel->WaitFor("你先走\n"));
    sorrel->Type(kEnter);
    ASSERT_TRUE(sorrel->WaitFor("你执红，红方行动，轮到你\n"));

    // From the king at e0 to the cannon at h2, and across to e2.
    sorrel->Type(Times(kRight, 3) + Times(kUp, 2) + kEnter);
    ASSERT_TRUE(sorrel->WaitFor("拿起红炮")) << sorrel->Output();
    sorrel->Type(Times(kLeft, 3) + kEnter);
    // Red counts files from its own right, so h is the second and e the fifth: the move h2 to e2
    // is read as 炮二平五.
    ASSERT_TRUE(sorrel->WaitFor("你，红方炮二平五\n")) << sorrel->Output();
    ASSERT_TRUE(sorrel->WaitFor("电脑，黑方", 20s)) << sorrel->Output();
    // Lets the computer's line finish, so that the rest of it is not taken for a new answer
    // further down.
    ASSERT_TRUE(sorrel->WaitFor("\n"));

    // The edge pawn at a3 one step on; Esc at once opens the menu, which
    // abandons the request the move sent.
    sorrel->Type(Times(kLeft, 4) + kUp + kEnter + kUp + kEnter + kEsc);
    ASSERT_TRUE(sorrel->WaitFor("你，红方兵九进一\n")) << sorrel->Output();
    ASSERT_TRUE(sorrel->WaitFor("象棋菜单，继续游戏\n")) << sorrel->Output();
    // Gives a late answer time to show up. Checking at once would pass even if the abandoned
    // request were still played.
    std::this_thread::sleep_for(1500ms);
    EXPECT_EQ(Count(sorrel->Unread(), "电脑，"), 0u) << sorrel->Output();

    // Closing the menu asks again, and that answer is played, once.
    sorrel->Type(kEsc);
    ASSERT_TRUE(sorrel->WaitFor("电脑，黑方", 20s)) << sorrel->Output();
    std::this_thread::sleep_for(1500ms);
    // One answer to the cannon and one to the pawn. A third would mean that the abandoned request
    // was played as well, so this too waits a moment before it counts.
    EXPECT_EQ(Count(sorrel->Output(), "电脑，黑方"), 2u) << sorrel->Output();

    sorrel->Type(kBackspace);
    EXPECT_EQ(sorrel->Wait(), 0);
    EXPECT_TRUE(sorrel->TerminalRestored());
}

TEST_F(TerminalEndToEndTest, AMissingEngineProgramIsToldAndTheGameKept) {
    // The path leads into the fixture's directory, where no such file was made, so the test does
    // not depend on whether an engine is installed.
    auto sorrel = Start({"--xiangqi", "--engine-path", (directory.Path() / "nothing").string()});
    ASSERT_TRUE(sorrel->WaitFor("入门\n")) << sorrel->Output();
    // Enter takes the first level, Down and Enter the second choice of who begins. As the computer
    // is to move first, the engine is needed without any move by the player.
    sorrel->Type(kEnter + kDown + kEnter);  // the computer moves first
    EXPECT_TRUE(
        sorrel->WaitFor("象棋引擎未能完成本次思考。棋局已保留，回车重试或退格退出。"
                        "没有找到象棋引擎，请安装fairy-stockfish。\n"))
        << sorrel->Output();
    // The kept game must still take keys: Backspace leaves it, and the exit code is 0 in spite of
    // the failed engine.
    sorrel->Type(kBackspace);
    EXPECT_EQ(sorrel->Wait(), 0);
}

}  // namespace
}  // namespace SorrelDesktop::Testing
