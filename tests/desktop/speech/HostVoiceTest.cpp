/*
 * Checks how HostVoice prints each sentence and picks the engine that speaks it. The first tests
 * use engines in memory whose state the test changes between calls, which makes each handover
 * happen at a known moment. The later ones use real EspeakSettings, with the fake script, a path
 * that does not exist, or a speech-dispatcher address that nothing answers. Printed text and
 * spoken text are compared separately, because a sentence must appear once on the screen whichever
 * engine takes it.
 */
#include "desktop/speech/HostVoice.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "FakeEspeak.h"

namespace SorrelDesktop::Desktop {
namespace {

using Testing::FakeEspeak;

// An engine whose readiness, business and loss the test sets.
struct FakeEngine {
    // Sentences in the order the engine accepted them; one refused because the engine was lost is
    // not among them.
    std::vector<std::string> said;
    bool ready = true;
    bool busy = false;
    // Makes starting fail, and also Poll and Say on an output that was started earlier, so a test
    // can lose an engine before or after the handover.
    bool lost = false;
    std::string notice;

    // Refers to the test's FakeEngine instead of copying it, so flags changed later still reach an
    // output already handed over. The engine therefore has to outlive the voice, which is why the
    // tests declare it first.
    struct Output : SpeechOutput {
        Output(FakeEngine& fake, std::string name) : engine(fake), speaker(std::move(name)) {}
        void Say(const std::string& text) override {
            // Polling first lets a lost engine throw before the text is recorded.
            Poll();
            engine.said.push_back(text);
        }
        void Stop() override {}
        void Tune(const SpeechTuning&) override {}
        void Poll() override {
            if (engine.lost) {
                throw SpeechError("lost");
            }
        }
        bool Ready() const override { return engine.ready; }
        bool Busy() const override { return engine.busy; }
        std::string Speaker() const override { return speaker; }
        std::string TakeNotice() override { return std::exchange(engine.notice, {}); }
        FakeEngine& engine;
        std::string speaker;
    };
};

// The two engines as the voice starts them; one that is `lost` at start cannot be started.
SpeechEngines Fakes(FakeEngine& dispatcher, FakeEngine& espeak) {
    // The returned function runs later, when the parameters of start are gone: it keeps its own
    // copy of the name, but a reference to the engine, which belongs to the test.
    auto start = [](FakeEngine& fake, std::string name) {
        return [&fake, name]() -> std::unique_ptr<SpeechOutput> {
            if (fake.lost) {
                throw SpeechError("not there");
            }
            return std::make_unique<FakeEngine::Output>(fake, name);
        };
    };
    return {start(dispatcher, "speech-dispatcher"),
            start(espeak, "espeak-ng的cmn-latn-pinyin语音")};
}

using Said = std::vector<std::string>;

TEST(HostVoiceTest, EspeakSpeaksAtOnceWhileSpeechDispatcherConnectsThenGivesWay) {
    FakeEngine dispatcher;
    FakeEngine espeak;
    dispatcher.ready = false;
    std::ostringstream out;
    HostVoice voice(out, SpeechChoice::SpeechDispatcher, Fakes(dispatcher, espeak));
    voice.Say("欢迎来到斗地主。");
    voice.Poll();
    EXPECT_EQ(espeak.said, Said{"欢迎来到斗地主。"});
    // Connected while espeak-ng still speaks: the next sentence follows it there.
    dispatcher.ready = true;
    // The dispatcher is ready now, but switching while espeak-ng is busy would let two voices talk
    // at once. The second sentence therefore still goes to espeak-ng, and the third, said after it
    // fell silent, goes to the dispatcher.
    espeak.busy = true;
    voice.Say("轮到你叫地主。");
    espeak.busy = false;
    voice.Poll();
    voice.Say("你叫了地主。");
    EXPECT_EQ(espeak.said, (Said{"欢迎来到斗地主。", "轮到你叫地主。"}));
    EXPECT_EQ(dispatcher.said, Said{"你叫了地主。"});
    EXPECT_EQ(out.str(), "欢迎来到斗地主。\n轮到你叫地主。\n你叫了地主。\n");
}

TEST(HostVoiceTest, WhenSpeechDispatcherFailsEspeakSaysOnceInChineseThatItSpeaks) {
    // Covers a dispatcher lost before it ever connected and one lost after it had spoken.
    for (const bool connected : {false, true}) {
        FakeEngine dispatcher;
        FakeEngine espeak;
        dispatcher.ready = connected;
        std::ostringstream out;
        HostVoice voice(out, SpeechChoice::SpeechDispatcher, Fakes(dispatcher, espeak));
        voice.Say("第一句。");
        dispatcher.lost = true;
        // The second Poll must not tell of the loss again.
        voice.Poll();
        voice.Poll();
        voice.Say("第二句。");
        const std::string told =
            "speech-dispatcher无法朗读，改用espeak-ng的cmn-latn-pinyin语音朗读。";
        EXPECT_EQ(out.str(), "第一句。\n" + told + "\n第二句。\n") << connected;
        // A connected dispatcher had already taken the first sentence, so espeak-ng hears just the
        // notice and the second. Otherwise espeak-ng spoke the first one itself while the
        // dispatcher was connecting.
        const Said heard = connected ? Said{told, "第二句。"} : Said{"第一句。", told, "第二句。"};
        EXPECT_EQ(espeak.said, heard) << connected;
    }
}

TEST(HostVoiceTest, AVoiceNoticeIsSaidOnceByTheEngineThatSpeaks) {
    FakeEngine dispatcher;
    FakeEngine espeak;
    dispatcher.notice = "speech-dispatcher没有xiaoyan语音，改用默认的普通话语音。";
    std::ostringstream out;
    HostVoice voice(out, SpeechChoice::SpeechDispatcher, Fakes(dispatcher, espeak));
    voice.Poll();
    voice.Say("第一句。");
    // The notice was fetched by Poll, before the first Say, so it leads. It goes to the dispatcher
    // because that engine is ready and speaks.
    EXPECT_EQ(dispatcher.said,
              (Said{"speech-dispatcher没有xiaoyan语音，改用默认的普通话语音。", "第一句。"}));
    EXPECT_TRUE(espeak.said.empty());
}

TEST(HostVoiceTest, WithNeitherEngineTheSentencesAreOnlyPrinted) {
    FakeEngine dispatcher;
    FakeEngine espeak;
    dispatcher.lost = true;
    espeak.lost = true;
    std::ostringstream out;
    HostVoice voice(out, SpeechChoice::SpeechDispatcher, Fakes(dispatcher, espeak));
    voice.Say("第一句。");
    voice.Poll();
    voice.Say("第二句。");
    // Both losses are told in one line, ahead of the first sentence, and the later Poll adds
    // nothing.
    EXPECT_EQ(out.str(),
              "speech-dispatcher和espeak-ng都无法朗读，只显示文字。\n第一句。\n第二句。\n");
}

// The search resumes one byte after the start of each match, so overlapping matches count too:
// "aa" is found twice in "aaa".
std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

TEST(HostVoiceTest, EverySentenceIsPrintedAsOnePlainLine) {
    std::ostringstream out;
    HostVoice voice(out, SpeechChoice::None);
    voice.Say("欢迎来到斗地主。");
    voice.Say("");
    // A name from another player could carry terminal controls or line breaks.
    voice.Say(
        "玩家\x1b]0;title\x07甲\n乙\r丙\xc2\x9b"
        "2J，出牌。");
    voice.Say("bad \xff byte");
    // The empty sentence prints no line. Each control character becomes one space, including the
    // two bytes C2 9B, which are the single character U+009B. The byte FF is not valid UTF-8 and
    // becomes U+FFFD, written EF BF BD. In the input, "2J" is a literal of its own because the hex
    // escape before it would otherwise swallow the 2.
    EXPECT_EQ(out.str(),
              "欢迎来到斗地主。\n"
              "玩家 ]0;title 甲 乙 丙 2J，出牌。\n"
              "bad \xef\xbf\xbd byte\n");
}

TEST(HostVoiceTest, WithoutEspeakItSaysOnceThatItOnlyPrints) {
    std::ostringstream out;
    EspeakSettings missing;
    missing.Path = "/nonexistent/espeak-ng";
    HostVoice voice(out, SpeechChoice::Espeak, missing);
    voice.Say("第一句。");
    voice.Say("第二句。");
    const std::string printed = out.str();
    EXPECT_EQ(printed, "espeak-ng无法朗读，只显示文字。\n第一句。\n第二句。\n");
}

TEST(HostVoiceTest, UnreachableSpeechDispatcherFallsBackToEspeak) {
    FakeEspeak fake(0);
    EspeakSettings espeak;
    espeak.Path = fake.Program().string();
    ::setenv("SPEECHD_ADDRESS", "unix_socket:/nonexistent/sorrel/speechd.sock", 1);
    std::ostringstream out;
    HostVoice voice(out, SpeechChoice::SpeechDispatcher, espeak);
    voice.Say("轮到你叫地主。");
    const std::string told = "speech-dispatcher无法朗读，改用espeak-ng的cmn-latn-pinyin语音朗读。";
    // The service is looked for in the background, so the address stays until it gave up.
    const bool heard = fake.WaitFor(told, [&] { voice.Poll(); });
    ::unsetenv("SPEECHD_ADDRESS");
    // Asserted after the variable is unset, since a failed ASSERT returns at once and would leave
    // the address set for later tests.
    ASSERT_TRUE(heard) << fake.Spoken();
    EXPECT_EQ(out.str(), "轮到你叫地主。\n" + told + "\n");
    // The first sentence did not wait for the connection to fail: espeak-ng spoke it before the
    // notice.
    EXPECT_EQ(fake.Spoken(),
              "-v|cmn-latn-pinyin|-s|175|-a|100|--stdin|轮到你叫地主。\n-v|cmn-latn-pinyin|-s|175|-"
              "a|100|--stdin|" +
                  told + "\n");
}

TEST(HostVoiceTest, EspeakLostLaterStillPrintsEachSentenceOnce) {
    std::ostringstream out;
    // Held by pointer so that the test can destroy the fake while the voice is still alive.
    auto fake = std::make_unique<FakeEspeak>(0);
    EspeakSettings espeak;
    espeak.Path = fake->Program().string();
    HostVoice voice(out, SpeechChoice::Espeak, espeak);
    // The voice was started with the program in place, so the loss can come to light only once
    // sentences are said.
    fake.reset();
    voice.Say("第一句。");
    voice.Say("第二句。");
    const std::string printed = out.str();
    // Counting leaves open whether the notice is printed before or after the first sentence. Since
    // the output must end with the second sentence, the notice has to come before that one.
    EXPECT_EQ(Count(printed, "第一句。\n"), 1u) << printed;
    EXPECT_EQ(Count(printed, "，只显示文字。\n"), 1u) << printed;
    EXPECT_TRUE(printed.ends_with("第二句。\n")) << printed;
}

}  // namespace
}  // namespace SorrelDesktop::Desktop
