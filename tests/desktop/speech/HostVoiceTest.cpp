#include "desktop/speech/HostVoice.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "FakeEspeak.h"

namespace SorrelDesktop::Desktop {
namespace {

using Testing::FakeEspeak;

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
    EXPECT_EQ(Count(printed, "无法运行espeak-ng"), 1u) << printed;
    EXPECT_EQ(Count(printed, "，只显示文字。\n"), 1u) << printed;
    EXPECT_NE(printed.find("，只显示文字。\n第一句。\n第二句。\n"), std::string::npos) << printed;
}

TEST(HostVoiceTest, UnreachableSpeechDispatcherFallsBackToEspeak) {
    FakeEspeak fake(0);
    EspeakSettings espeak;
    espeak.Path = fake.Program().string();
    ::setenv("SPEECHD_ADDRESS", "unix_socket:/nonexistent/sorrel/speechd.sock", 1);
    std::ostringstream out;
    HostVoice voice(out, SpeechChoice::SpeechDispatcher, espeak);
    ::unsetenv("SPEECHD_ADDRESS");
    voice.Say("轮到你叫地主。");
    ASSERT_TRUE(fake.WaitFor("轮到你叫地主。\n", [&] { voice.Poll(); }));
    const std::string printed = out.str();
    EXPECT_EQ(printed.rfind("无法连接speech-dispatcher", 0), 0u) << printed;
    EXPECT_NE(printed.find("，改用espeak-ng朗读。\n轮到你叫地主。\n"), std::string::npos)
        << printed;
}

TEST(HostVoiceTest, EspeakLostLaterStillPrintsEachSentenceOnce) {
    std::ostringstream out;
    auto fake = std::make_unique<FakeEspeak>(0);
    EspeakSettings espeak;
    espeak.Path = fake->Program().string();
    HostVoice voice(out, SpeechChoice::Espeak, espeak);
    fake.reset();
    voice.Say("第一句。");
    voice.Say("第二句。");
    const std::string printed = out.str();
    EXPECT_EQ(Count(printed, "第一句。\n"), 1u) << printed;
    EXPECT_EQ(Count(printed, "，只显示文字。\n"), 1u) << printed;
    EXPECT_TRUE(printed.ends_with("第二句。\n")) << printed;
}

}  // namespace
}  // namespace SorrelDesktop::Desktop
