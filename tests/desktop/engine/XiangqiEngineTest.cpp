/*
 * Drives the engine adapter against shell scripts that play the engine, so that good, faulty,
 * silent and flooding engines can be produced at will. A request goes in as text, the adapter
 * talks to the script while the harness polls it, and an "answer:" line with the same ticket comes
 * back through the handler. The script's log shows what the engine was told. In each test the
 * script is declared before its adapter, so the adapter is destroyed first and the script's
 * directory outlasts it.
 */
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "EngineHarness.h"
#include "desktop/engine/XiangqiEngine.h"

namespace SorrelDesktop::Desktop {
namespace {

using namespace std::chrono_literals;
using Testing::EngineHarness;
using Testing::FakeEngine;

// Nothing exists at this path, so a test that gets a ruling with it shows that no engine was
// needed.
const std::string Missing = "/nonexistent/sorrel/fairy-stockfish";

bool Contains(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// What the engine is told for a level of the table.
std::string SkillLine(int level) {
    // Taken from the level table, so a change of strength there needs no change here.
    return "setoption name Skill Level value " + std::to_string(EngineLevel::For(level)->Skill);
}
std::string ThinkLine(int level) {
    return "go movetime " + std::to_string(EngineLevel::For(level)->ThinkMs);
}

TEST(XiangqiEngine, AsksTheEngineInItsNotationAndAnswersInOurs) {
    // The table's h2e2 must reach the script as h3e3, and its b10c8 must come back as b9c7. The
    // info line and the ponder move leave no trace in the answer.
    FakeEngine fake("echo 'info depth 1 score cp 3 pv b10c8'; echo 'bestmove b10c8 ponder h1g3'");
    EngineHarness host(fake.Path());
    EXPECT_TRUE(host.Engine.Request("7:0:h2e2"));
    EXPECT_TRUE(host.Engine.Busy());
    EXPECT_EQ(host.Next(), "answer:7:b9c7");
    EXPECT_FALSE(host.Engine.Busy());

    const auto received = fake.Received();
    EXPECT_TRUE(Contains(received, "uci"));
    EXPECT_TRUE(Contains(received, "setoption name UCI_Variant value xiangqi"));
    EXPECT_TRUE(Contains(received, SkillLine(0)));
    EXPECT_TRUE(Contains(received, "position startpos moves h3e3"));
    EXPECT_TRUE(Contains(received, ThinkLine(0)));
}

TEST(XiangqiEngine, SendsEachRequestsMovesAndLevel) {
    // The script gives the same move to both searches. It is legal for Red at the start, but not
    // in the second game.
    FakeEngine fake("echo 'bestmove h1g3'");
    EngineHarness host(fake.Path());
    host.Engine.Request("1:3:");
    EXPECT_EQ(host.Next(), "answer:1:h0g2");
    host.Engine.Request("2:4:b0c2 b9c7 h0g2 h9g7");
    // Red's horse cannot reach g3 here: h1g3 was played already.
    EXPECT_EQ(host.Next(), "answer:2:error 象棋引擎返回的着法无效。");

    const auto received = fake.Received();
    EXPECT_TRUE(Contains(received, "position startpos"));
    EXPECT_TRUE(Contains(received, SkillLine(3)));
    EXPECT_TRUE(Contains(received, ThinkLine(3)));
    EXPECT_TRUE(Contains(received, "position startpos moves b1c3 b10c8 h1g3 h10g8"));
    EXPECT_TRUE(Contains(received, SkillLine(4)));
    EXPECT_TRUE(Contains(received, ThinkLine(4)));
    // One engine serves both requests.
    EXPECT_EQ(std::count(received.begin(), received.end(), "uci"), 1);
}

TEST(XiangqiEngine, AGameFromAPositionIsSetUpFromIt) {
    FakeEngine fake("echo 'bestmove e2d2'");
    EngineHarness host(fake.Path());
    host.Engine.Request("4:2:3k5/9/9/9/9/9/9/9/4R4/4K4 w:");
    // The mate itself is the table's to tell.
    EXPECT_EQ(host.Next(), "answer:4:e1d1");
    // This board has no red king, so the position itself is refused.
    host.Engine.Request("5:2:4k4/9/9/9/9/9/9/9/9/9 w:");
    EXPECT_EQ(host.Next(), "answer:5:error 局面无效。");
    // The request holds only the board and the side to move; the adapter adds the remaining FEN
    // fields.
    EXPECT_TRUE(Contains(fake.Received(), "position fen 3k5/9/9/9/9/9/9/9/4R4/4K4 w - - 0 1"));
}

TEST(XiangqiEngine, AnAnalysisGivesTheBestMoveAndTheLastScore) {
    struct Case {
        const char* OnGo;
        const char* Request;
        const char* Answer;
    };
    // The last score counts: cp 3 at depth 1 gives way to cp -31 at depth 2, and the word
    // "upperbound" is not passed on. Without a score line the answer says cp 0.
    const Case cases[] = {
        {"echo 'info depth 1 score cp 3 pv b10c8'; echo 'info depth 2 seldepth 3 score cp -31 "
         "upperbound nodes 9 pv h10g8'; echo 'bestmove h10g8'",
         "3:300:h2e2", "answer:3:h9g7|cp -31"},
        {"echo 'info depth 3 score mate -2 pv d10e10'; echo 'bestmove d10d9'",
         "4:1000:3k5/9/9/9/9/4R4/9/9/9/4K4 b:", "answer:4:d9d8|mate -2"},
        {"echo 'bestmove b10c8'", "5:300:h2e2", "answer:5:b9c7|cp 0"},
        // A finished game needs no engine; nor does a think time out of range.
        {"echo 'bestmove e2d2'", "6:300:3k5/9/9/9/9/9/9/9/4R4/4K4 w:e1d1", "answer:6:terminal|red"},
        {"echo 'bestmove b10c8'", "7:20000:", "answer:7:error 走棋请求无法识别。"},
    };
    for (const auto& [onGo, request, expected] : cases) {
        FakeEngine fake(onGo);
        EngineHarness host(fake.Path());
        EXPECT_TRUE(host.Engine.Analyse(request));
        EXPECT_EQ(host.Next(), expected) << request;
    }
    FakeEngine fake("echo 'bestmove b10c8'");
    EngineHarness host(fake.Path());
    host.Engine.Analyse("8:300:");
    host.Next();
    // An analysis has no level: the skill is set to 20 and the 300 of the request becomes the
    // think time as it stands.
    EXPECT_TRUE(Contains(fake.Received(), "setoption name Skill Level value 20"));
    EXPECT_TRUE(Contains(fake.Received(), "go movetime 300"));
}

TEST(XiangqiEngine, RulesOnThePositionTheEnginesMoveLeaves) {
    // The horses go out and back twice; Black's return repeats the start a third time.
    FakeEngine fake("echo 'bestmove c8b10'");
    EngineHarness host(fake.Path());
    // Seven plies are sent and the engine's c7b9 is the eighth. The move is still given, with the
    // ruling after the bar.
    host.Engine.Request("4:0:b0c2 b9c7 c2b0 c7b9 b0c2 b9c7 c2b0");
    EXPECT_EQ(host.Next(), "answer:4:c7b9|draw");
}

TEST(XiangqiEngine, GameAlreadyOverIsRuledWithoutTheEngine) {
    struct Case {
        const char* Request;
        const char* Answer;
    };
    // Here the game is over before the engine would move, so "terminal" stands in place of a move.
    // The second case sends all eight plies of the repetition.
    const Case cases[] = {
        {"5:0:h0g2 h9g7 c0e2 f9e8 h2h4 c9e7 b0d1 g6g5 h4a4 b9c7 a4a9 c7b9 b2b9 e7c9 a9c9",
         "answer:5:terminal|red"},
        {"6:1:b0c2 b9c7 c2b0 c7b9 b0c2 b9c7 c2b0 c7b9", "answer:6:terminal|draw"},
    };
    for (const auto& [request, expected] : cases) {
        // No engine is installed: the ruling needs none.
        EngineHarness host(Missing);
        EXPECT_TRUE(host.Engine.Request(request));
        EXPECT_EQ(host.Next(), expected) << request;
    }
}

TEST(XiangqiEngine, UnreadableRequestsAreAnsweredWithoutTheEngine) {
    struct Case {
        const char* Request;
        const char* Answer;
    };
    // Two kinds of error are kept apart. Level 9, a missing field or a double space make the
    // request unreadable, while h2e3 reads well but is no legal move for the cannon on h2.
    const Case cases[] = {
        {"7:9:", "answer:7:error 走棋请求无法识别。"},
        {"7:0", "answer:7:error 走棋请求无法识别。"},
        {"7:0:h2e2  h9g7", "answer:7:error 走棋请求无法识别。"},
        {"7:0:h2e3", "answer:7:error 走棋记录中有不合规则的着法。"},
        // Moves after the mate.
        {"7:0:h0g2 h9g7 c0e2 f9e8 h2h4 c9e7 b0d1 g6g5 h4a4 b9c7 a4a9 c7b9 b2b9 e7c9 a9c9 a9a8",
         "answer:7:error 走棋记录中有不合规则的着法。"},
    };
    for (const auto& [request, expected] : cases) {
        EngineHarness host(Missing);
        EXPECT_TRUE(host.Engine.Request(request));
        EXPECT_EQ(host.Next(), expected) << request;
    }

    EngineHarness host(Missing);
    // Without a ticket there is nothing to address an answer to, so the request is refused by the
    // return value alone.
    EXPECT_FALSE(host.Engine.Request("x:0:h2e2"));
    EXPECT_FALSE(host.Engine.Busy());
    host.Frames(20ms);
    EXPECT_TRUE(host.Answers.empty());
}

TEST(XiangqiEngine, EngineThatCannotRunIsExplainedToThePlayer) {
    EngineHarness missing(Missing);
    missing.Engine.Request("3:0:h2e2");
    EXPECT_EQ(missing.Next(), "answer:3:error 没有找到象棋引擎，请安装fairy-stockfish。");

    FakeEngine fake("echo 'bestmove b10c8'");
    // Written without execute permission: the file exists but cannot be started, which has a
    // message of its own.
    std::ofstream(fake.Dir() + "/plain") << "not a program\n";
    EngineHarness plain(fake.Dir() + "/plain");
    plain.Engine.Request("3:0:h2e2");
    EXPECT_EQ(plain.Next(), "answer:3:error 象棋引擎无法启动。");
}

TEST(XiangqiEngine, FaultyEnginesGiveAnErrorAnswer) {
    struct Case {
        const char* OnGo;
        const char* OnIsReady;
        const char* Answer;
    };
    // The faults come at different points: death in mid-search, a best move that is unreadable,
    // absent or illegal, an explicit "(none)", and an exit before any search has begun.
    const Case cases[] = {
        {"echo 'info depth 1 score cp 3'; kill -9 $$", "echo readyok",
         "answer:2:error 象棋引擎意外退出。"},
        {"echo 'bestmove banana'", "echo readyok", "answer:2:error 象棋引擎返回的着法无效。"},
        {"echo bestmove", "echo readyok", "answer:2:error 象棋引擎返回的着法无效。"},
        // The chariot on a1 is blocked by its own soldier.
        {"echo 'bestmove a1a5'", "echo readyok", "answer:2:error 象棋引擎返回的着法无效。"},
        {"echo 'info depth 0 score mate 0'; echo 'bestmove (none)'", "echo readyok",
         "answer:2:error 象棋引擎没有给出着法。"},
        {"echo 'bestmove b10c8'", "exit 1", "answer:2:error 象棋引擎意外退出。"},
    };
    for (const auto& [onGo, onIsReady, expected] : cases) {
        FakeEngine fake(onGo, onIsReady);
        EngineHarness host(fake.Path());
        host.Engine.Request("2:0:h2e2");
        EXPECT_EQ(host.Next(), expected) << onGo << " / " << onIsReady;
        // A failed request must also end the wait, or the adapter would stay busy for good.
        EXPECT_FALSE(host.Engine.Busy());
    }
}

TEST(XiangqiEngine, SilentEngineIsGivenUp) {
    struct Case {
        const char* OnGo;
        const char* OnIsReady;
        const char* Answer;
    };
    // The message tells which wait ran out, the one for the move or the one for readyok. Sleeping
    // 30 seconds outlasts the 20 seconds of Next, so the answer cannot come from the script ending
    // by itself.
    const Case cases[] = {
        {"exec sleep 30", "echo readyok", "answer:2:error 象棋引擎思考超时。"},
        {"echo 'bestmove b10c8'", "exec sleep 30", "answer:2:error 象棋引擎没有响应。"},
    };
    for (const auto& [onGo, onIsReady, expected] : cases) {
        FakeEngine fake(onGo, onIsReady);
        // A grace of 1000 ms instead of the harness's 5000 keeps the test short.
        EngineHarness host(fake.Path(), 1000ms);
        host.Engine.Request("2:0:h2e2");
        EXPECT_EQ(host.Next(), expected) << onGo << " / " << onIsReady;
        EXPECT_FALSE(host.Engine.Busy());
    }
}

TEST(XiangqiEngine, OverlongGarbageLineIsSkipped) {
    // Sends 200000 characters before the first line break. The line is dropped, and the best move
    // on the line after it must still be read.
    FakeEngine fake("head -c 200000 /dev/zero | tr '\\0' x; echo; echo 'bestmove b10c8'");
    EngineHarness host(fake.Path());
    host.Engine.Request("2:0:h2e2");
    EXPECT_EQ(host.Next(), "answer:2:b9c7");
}

TEST(XiangqiEngine, FloodingEngineIsGivenUpWhileFramesGoOn) {
    struct Case {
        const char* Why;
        const char* OnGo;
        const char* OnIsReady;
    };
    // The last flood never sends a line break, so a limit that counted finished lines alone would
    // miss it.
    const Case cases[] = {
        {"endless lines in its search", "exec yes 'info depth 1 score cp 3 pv b10c8'",
         "echo readyok"},
        {"endless lines instead of readyok", "echo 'bestmove b10c8'", "exec yes"},
        {"one endless line", "exec cat /dev/zero", "echo readyok"},
    };
    for (const auto& [why, onGo, onIsReady] : cases) {
        SCOPED_TRACE(why);
        FakeEngine fake(onGo, onIsReady);
        EngineHarness host(fake.Path());
        host.Engine.Request("2:0:h2e2");
        // Each frame returns while the output still pours in, until the flood is noticed.
        EXPECT_EQ(host.Next(), "answer:2:error 象棋引擎输出过多。");
        EXPECT_FALSE(host.Engine.Busy());
        // Said once: the killed engine owes nothing more.
        host.Frames(100ms);
        EXPECT_TRUE(host.Answers.empty());
    }
}

TEST(XiangqiEngine, EngineIsStartedAgainAfterItDied) {
    // The first engine dies in its search; the second one answers.
    FakeEngine fake(
        "if [ -e \"$0.died\" ]; then echo 'bestmove b10c8'; else touch \"$0.died\"; "
        "kill -9 $$; fi");
    // The marker file lies beside the script and outlives the process. The counter $goes could not
    // serve here, because it starts at 0 again in each new process.
    EngineHarness host(fake.Path());
    host.Engine.Request("1:0:h2e2");
    EXPECT_EQ(host.Next(), "answer:1:error 象棋引擎意外退出。");
    // The failed request is not repeated; it is this new one that brings up a second engine.
    host.Engine.Request("2:0:h2e2");
    EXPECT_EQ(host.Next(), "answer:2:b9c7");
}

// Each search takes a moment; the first answers b9c7, later ones h9g7.
const char* SlowSearch =
    "sleep 0.3; if [ $goes = 1 ]; then echo 'bestmove b10c8'; else echo 'bestmove h10g8'; fi";

TEST(XiangqiEngine, CancelledRequestIsNeverAnswered) {
    FakeEngine fake(SlowSearch);
    EngineHarness host(fake.Path());
    host.Engine.Request("1:0:h2e2");
    // Long enough for the search to be under way, yet well short of its 0.3 seconds.
    host.Frames(50ms);
    host.Engine.Cancel();
    EXPECT_FALSE(host.Engine.Busy());
    // Covers the rest of the search, so its late best move arrives and has to be dropped.
    host.Frames(600ms);
    EXPECT_TRUE(host.Answers.empty());
    // The script reads no input while it sleeps, so "stop" reaches the log only once the search is
    // over.
    EXPECT_TRUE(Contains(fake.Received(), "stop"));

    host.Engine.Request("2:0:h2e2");
    // h9g7 comes only from a process whose $goes is past 1, so the engine that was told to stop is
    // the one still in use.
    EXPECT_EQ(host.Next(), "answer:2:h9g7");
}

TEST(XiangqiEngine, NewRequestWaitsOutTheAbandonedSearch) {
    FakeEngine fake(SlowSearch);
    EngineHarness host(fake.Path());
    host.Engine.Request("1:0:h2e2");
    host.Frames(50ms);
    // Superseded without a cancel: the late b9c7 belongs to ticket 1 and is dropped.
    host.Engine.Request("2:0:h2e2");
    // Getting b9c7 here would mean that the first search's move was taken for the second
    // request's.
    EXPECT_EQ(host.Next(), "answer:2:h9g7");
    host.Frames(50ms);
    EXPECT_TRUE(host.Answers.empty());
}

TEST(XiangqiEngine, CancelDropsAnAnswerNotYetDelivered) {
    EngineHarness host(Missing);
    // The missing engine is an error straight away, but the handler must not be called from within
    // Request; otherwise the answer would be out before Cancel could drop it.
    host.Engine.Request("1:0:h2e2");
    host.Engine.Cancel();
    host.Frames(20ms);
    EXPECT_TRUE(host.Answers.empty());
}

TEST(XiangqiEngine, AnswerHandlerMayCancelAndRequestAgain) {
    FakeEngine fake("echo 'bestmove b10c8'");
    std::vector<std::string> answers;
    // Declared before it is built because the handler calls back into it. It is also destroyed
    // before `answers`, which the handler writes to.
    std::unique_ptr<XiangqiEngine> engine;
    engine = std::make_unique<XiangqiEngine>(
        [&](const std::string& command) {
            answers.push_back(command);
            // The handler runs while an answer is being delivered, so the adapter must have
            // finished with ticket 1 by then. Only the first answer asks again, otherwise the
            // exchange would never end.
            if (answers.size() == 1) {
                engine->Cancel();
                engine->Request("2:0:h2e2");
            }
        },
        XiangqiEngineSettings{fake.Path()});
    engine->Request("1:0:h2e2");
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (answers.size() < 2 && std::chrono::steady_clock::now() < end) {
        engine->Poll();
        std::this_thread::sleep_for(2ms);
    }
    // Cancelling inside the handler neither takes back the first answer nor harms the request made
    // right after it.
    EXPECT_EQ(answers, (std::vector<std::string>{"answer:1:b9c7", "answer:2:b9c7"}));
}

TEST(XiangqiEngine, DestructionStopsAndReapsAnEngineThatIgnoresQuit) {
    // On "quit" the script turns into a sleep of 30 seconds. With exec it keeps its process id, so
    // the number in the pid file stays valid.
    FakeEngine fake("echo 'bestmove b10c8'", "echo readyok", "exec sleep 30");
    pid_t pid = 0;
    {
        // The inner block ends the adapter's life while the script's directory and `pid` remain
        // for the checks below.
        EngineHarness host(fake.Path());
        host.Engine.Request("1:0:h2e2");
        ASSERT_EQ(host.Next(), "answer:1:b9c7");
        std::ifstream(fake.PidFile()) >> pid;
        ASSERT_GT(pid, 0);
        // Signal 0 delivers nothing and only asks whether the process exists.
        ASSERT_EQ(kill(pid, 0), 0);
    }
    // Neither running nor left as a zombie.
    EXPECT_EQ(kill(pid, 0), -1);
    // ESRCH means no such process, as opposed to one that may not be signalled.
    EXPECT_EQ(errno, ESRCH);
}

}  // namespace
}  // namespace SorrelDesktop::Desktop
