/*
 * Drives each HostSpeech operation against a host that prints the calls it receives, and compares
 * the printed text whole, so the host method name, the argument and its escaping are pinned
 * together. The table-driven test covers one call at a time, and the next one covers repeated
 * disposal. A second host that throws from its calls shows that HostSpeech lets host errors
 * through to its caller.
 */
#include "host/HostSpeech.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <stdexcept>

#include "platform/headless/PrintingHostActivity.h"

namespace SorrelDesktop {
namespace {

TEST(HostSpeechTest, EveryOperationIsItsNamedHostCall) {
    // Pairs an operation with the complete output it must produce, including the tab before an
    // argument and the closing newline.
    struct Case {
        std::function<void(HostSpeech&)> operation;
        const char* line;
    };
    const Case cases[] = {
        {[](HostSpeech& s) { s.Connect(); }, "onTableReady\n"},
        {[](HostSpeech& s) { s.Speak("请选择对战方式。"); }, "speakTable\t请选择对战方式。\n"},
        {[](HostSpeech& s) { s.Speak(""); }, "speakTable\t\n"},
        {[](HostSpeech& s) { s.Speak("  two\nlines "); }, "speakTable\t  two\\nlines \n"},
        {[](HostSpeech& s) { s.Narrate("炮二平五"); }, "narrateXiangqi\t炮二平五\n"},
        {[](HostSpeech& s) { s.Engine("3:0:h2e2"); }, "requestXiangqiEngine\t3:0:h2e2\n"},
        {[](HostSpeech& s) { s.Analyse("4:1000:h2e2"); }, "requestXiangqiAnalysis\t4:1000:h2e2\n"},
        {[](HostSpeech& s) { s.CancelEngine(); }, "cancelXiangqiEngine\n"},
        {[](HostSpeech& s) { s.Menu(); }, "showTableMenu\n"},
        {[](HostSpeech& s) { s.Coins(R"({"kind":"start"})"); },
         "requestTableCoins\t{\"kind\":\"start\"}\n"},
        {[](HostSpeech& s) { s.VisualMode(true); }, "setTableVisualMode\ttrue\n"},
        {[](HostSpeech& s) { s.CardBrowsing(false); }, "setTableCardBrowsing\tfalse\n"},
        {[](HostSpeech& s) { s.Stop(); }, "stopTableSpeech\n"},
        {[](HostSpeech& s) { s.HelpMode(false); }, "setTableHelpMode\tfalse\n"},
        {[](HostSpeech& s) { s.Exit(); }, "leaveTable\n"},
        {[](HostSpeech& s) { s.Dispose(); }, "stopTableSpeech\n"},
    };
    for (const Case& c : cases) {
        // A new stream, host and speech object for each case means the expected line is everything
        // printed, so an extra call or one made by the constructor would fail the comparison.
        std::ostringstream out;
        Platform::Headless::PrintingHostActivity host(out, {});
        HostSpeech speech(host, false);
        c.operation(speech);
        EXPECT_EQ(out.str(), c.line);
    }
}

TEST(HostSpeechTest, DisposeTellsTheHostEachTimeAndLeavesTheBridgeUsable) {
    std::ostringstream out;
    Platform::Headless::PrintingHostActivity host(out, {});
    HostSpeech speech(host, true);
    // Neither call is dropped as a duplicate: two disposals give two stop lines, and the later
    // Speak still gets through.
    speech.Dispose();
    speech.Dispose();
    speech.Speak("还在");
    EXPECT_EQ(out.str(), "stopTableSpeech\nstopTableSpeech\nspeakTable\t还在\n");
}

// A host whose every method fails.
class FailingHost : public Platform::HostActivity {
  public:
    void Call(const std::string& method, const std::vector<Platform::HostArgument>&) override {
        // Counted before the throw, so a failed call is still counted.
        ++calls;
        throw Platform::HostError("host lost during " + method);
    }
    std::string Query(const std::string& method) override {
        throw Platform::HostError("host lost during " + method);
    }
    // Returns the caller's default instead of throwing.
    bool LaunchExtra(const std::string&, bool fallback) override { return fallback; }
    int calls = 0;
};

TEST(HostSpeechTest, HostFailuresReachTheCaller) {
    FailingHost host;
    HostSpeech speech(host, false);
    try {
        speech.Speak("x");
        // Reached only if Speak returns normally; FAIL records the failure and leaves the test.
        FAIL() << "the failure was swallowed";
    } catch (const Platform::HostError& error) {
        EXPECT_STREQ(error.what(), "host lost during speakTable");
    }
    EXPECT_THROW(speech.Dispose(), Platform::HostError);
    EXPECT_THROW(speech.CardBrowsing(true), Platform::HostError);
    // One attempt each for Speak, Dispose and CardBrowsing, so a failed call is not retried.
    EXPECT_EQ(host.calls, 3);
}

}  // namespace
}  // namespace SorrelDesktop
