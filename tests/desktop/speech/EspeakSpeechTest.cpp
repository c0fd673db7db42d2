/*
 * Runs EspeakSpeech against a shell script that takes the place of espeak-ng and logs its
 * arguments, joined by bars, followed by the text it reads from standard input. Comparing that log
 * checks order, options and text in one go. Speaking goes on in another process, so the tests call
 * Poll in a loop until the log or Busy shows the state they need, with a time limit so that a hang
 * becomes a failure.
 */
#include "desktop/speech/EspeakSpeech.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "FakeEspeak.h"

namespace SorrelDesktop::Desktop {
namespace {

using Testing::FakeEspeak;

// Sets the path alone, so the -s 175 and -a 100 in the logs below come from the defaults. The path
// leads into the fake's directory, so the fake is declared before the speech that uses it and
// outlives it.
EspeakSettings Settings(const FakeEspeak& fake) {
    EspeakSettings settings;
    settings.Path = fake.Program().string();
    return settings;
}

TEST(EspeakSpeechTest, SentencesAreSpokenOneAfterAnotherInMandarinFromStandardInput) {
    // A tenth of a second of speaking makes it likely that the later Say calls arrive while the
    // first sentence still runs, so they have to queue.
    FakeEspeak fake(0.1);
    EspeakSpeech speech(Settings(fake));
    speech.Say("轮到你出牌。");
    // A new rate and volume hold from the next sentence on.
    speech.Tune({.Rate = 6, .Volume = 50});
    speech.Say("下家小棠，出一张3。");
    // Words that a shell or an option parser would act on are only text.
    speech.Say("--help; rm -rf / $(id)");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (speech.Busy() && std::chrono::steady_clock::now() < deadline) {
        speech.Poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_FALSE(speech.Busy());
    // Rate 6 arrives as -s 260, while volume 50 is passed on unchanged. The first sentence keeps
    // 175 and 100, since Tune came after it. The script adds no line break, so the one after each
    // text came in through standard input.
    EXPECT_EQ(fake.Spoken(),
              "-v|cmn-latn-pinyin|-s|175|-a|100|--stdin|轮到你出牌。\n"
              "-v|cmn-latn-pinyin|-s|260|-a|50|--stdin|下家小棠，出一张3。\n"
              "-v|cmn-latn-pinyin|-s|260|-a|50|--stdin|--help; rm -rf / $(id)\n");
}

TEST(EspeakSpeechTest, StopCutsOffTheSentenceSpeakingAndDropsTheWaitingOnes) {
    // Thirty seconds is longer than the ten that WaitFor allows, so the third sentence can be
    // logged in time only if Stop really ended the first.
    FakeEspeak fake(30);
    EspeakSpeech speech(Settings(fake));
    speech.Say("第一句。");
    speech.Say("第二句。");
    // The script logs its text before it sleeps, so a match here means that the first sentence is
    // being spoken and the second still waits.
    ASSERT_TRUE(fake.WaitFor("第一句。\n", [&] { speech.Poll(); }));
    speech.Stop();
    EXPECT_FALSE(speech.Busy());
    speech.Say("第三句。");
    ASSERT_TRUE(fake.WaitFor("第三句。\n", [&] { speech.Poll(); }));
    EXPECT_EQ(fake.Spoken(),
              "-v|cmn-latn-pinyin|-s|175|-a|100|--stdin|第一句。\n"
              "-v|cmn-latn-pinyin|-s|175|-a|100|--stdin|第三句。\n");
}

TEST(EspeakSpeechTest, AVoiceThatIsNotThereGivesWayToMandarinAndIsToldOnce) {
    const std::string onlyPlainMandarin =
        "Pty Language Age/Gender VoiceName File Other Languages\n"
        " 5  cmn --/M Chinese_(Mandarin,_latin_as_English) sit/cmn (zh-cmn 5)(zh 5)\n";
    // An empty voice means that no -v option is expected; an empty notice means that the voice
    // asked for was found.
    struct Case {
        std::string asked;
        std::string listing;
        std::string voice;
        std::string notice;
    };
    const std::vector<Case> cases = {
        {"cmn-latn-pinyin", Testing::kChineseVoices, "cmn-latn-pinyin", ""},
        // Named by its file, in another case, with a variant.
        {"sit/CMN-Latn-pinyin+f3", Testing::kChineseVoices, "sit/CMN-Latn-pinyin+f3", ""},
        {"yue", Testing::kChineseVoices, "yue", ""},
        {"klingon", Testing::kChineseVoices, "cmn-latn-pinyin",
         "espeak-ng没有klingon语音，改用espeak-ng的cmn-latn-pinyin语音。"},
        {"cmn-latn-pinyin", onlyPlainMandarin, "cmn",
         "espeak-ng没有cmn-latn-pinyin语音，改用espeak-ng的cmn语音。"},
        {"cmn-latn-pinyin", "Pty Language Age/Gender VoiceName File Other Languages\n", "",
         "espeak-ng没有cmn-latn-pinyin语音，改用espeak-ng的默认语音。"},
    };
    for (const Case& c : cases) {
        FakeEspeak fake(0, c.listing);
        EspeakSettings settings = Settings(fake);
        settings.Voice = c.asked;
        EspeakSpeech speech(settings);
        EXPECT_EQ(speech.Voice(), c.voice) << c.asked;
        EXPECT_EQ(speech.TakeNotice(), c.notice) << c.asked;
        // Taking the notice clears it, so a caller may ask again and again without telling the
        // player twice.
        EXPECT_EQ(speech.TakeNotice(), "") << c.asked;
        speech.Say("你好。");
        const std::string option = c.voice.empty() ? "" : "-v|" + c.voice + "|";
        ASSERT_TRUE(fake.WaitFor(option + "-s|175|-a|100|--stdin|你好。\n", [&] { speech.Poll(); }))
            << fake.Spoken();
    }
}

TEST(EspeakSpeechTest, AMissingProgramIsRefusedAtOnce) {
    EspeakSettings settings;
    settings.Path = "/nonexistent/espeak-ng";
    // The constructor itself has to throw; no sentence is given that could bring the failure out
    // later.
    EXPECT_THROW(EspeakSpeech{settings}, SpeechError);
}

}  // namespace
}  // namespace SorrelDesktop::Desktop
