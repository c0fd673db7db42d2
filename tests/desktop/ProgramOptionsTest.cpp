/*
 * Checks how a command line becomes a set of options, and which command lines are refused. The
 * tests pass argument lists straight to the parser and read the result's fields, or expect
 * std::invalid_argument. Some options are only accepted beside a certain front end or speech
 * engine, so the lists name that partner where the value is what is being tested. A plain decimal
 * parser for seconds is checked at the end.
 */
#include "desktop/ProgramOptions.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>

#include "desktop/stdio/StdioRelay.h"

namespace SorrelDesktop::Desktop {
namespace {

TEST(ProgramOptionsTest, EveryOptionIsRead) {
    // Where a default is checked further down, the value here differs from it, so an option that
    // was parsed but not stored would show.
    const ProgramOptions options = ParseOptions({"--host",
                                                 "stdio",
                                                 "--xiangqi",
                                                 "--clock",
                                                 "real",
                                                 "--audio-bundle",
                                                 "/a/b.zip",
                                                 "--xiangqi-audio",
                                                 "/a/x",
                                                 "--data-dir",
                                                 "/d",
                                                 "--seed",
                                                 "-12",
                                                 "--touch",
                                                 "--screen",
                                                 "720",
                                                 "1280",
                                                 "--coins",
                                                 "embedded",
                                                 "--engine",
                                                 "fairy-stockfish",
                                                 "--nickname",
                                                 " 小林 "});
    EXPECT_EQ(options.host, FrontEnd::Stdio);
    EXPECT_TRUE(options.xiangqi);
    EXPECT_EQ(options.clock, Platform::Shared::ClockMode::Real);
    EXPECT_EQ(options.audioBundle, "/a/b.zip");
    EXPECT_EQ(options.xiangqiAudio, "/a/x");
    EXPECT_EQ(options.dataDirectory, std::filesystem::path("/d"));
    EXPECT_EQ(options.seed, -12);
    EXPECT_TRUE(options.touch);
    EXPECT_EQ(options.width, 720);
    EXPECT_EQ(options.height, 1280);
    EXPECT_EQ(options.coins, CoinAnswers::Embedded);
    EXPECT_EQ(options.engine, EngineAnswers::FairyStockfish);
    // The nickname goes through cleaning on the way in: the spaces around it are gone.
    EXPECT_EQ(options.nickname, std::optional<std::string>("小林"));
}

TEST(ProgramOptionsTest, TheRateAndVolumesAreForThisRunOnly) {
    const ProgramOptions options =
        ParseOptions({"--host", "terminal", "--speech-rate", "7", "--volume-speech", "0",
                      "--volume-voices", "30", "--volume-effects", "100", "--volume-music", "50"});
    // The slots hold rate, speech, voices, effects and music in that order. The 0 is a chosen
    // level and must not be taken for an option left out.
    EXPECT_EQ(options.levels,
              (std::array<std::optional<int>, SoundSettings::Count>{7, 0, 30, 100, 50}));
    // Left-out options stay empty instead of holding a default, so a caller can tell them from a
    // chosen level.
    EXPECT_EQ(ParseOptions({"--host", "terminal"}).levels,
              (std::array<std::optional<int>, SoundSettings::Count>{}));
}

TEST(ProgramOptionsTest, APositionFileOpensTheChessTable) {
    const ProgramOptions options =
        ParseOptions({"--host", "stdio", "--position", "/a/end game.txt"});
    // No --xiangqi was given; the position option alone switches the table on.
    EXPECT_TRUE(options.xiangqi);
    EXPECT_EQ(options.positionFile, std::filesystem::path("/a/end game.txt"));
    EXPECT_FALSE(ParseOptions({"--host", "stdio"}).positionFile.has_value());
    EXPECT_THROW(ParseOptions({"--position"}), std::invalid_argument);
}

TEST(ProgramOptionsTest, TheVoiceAndModuleAreForTheEngineThatSpeaks) {
    // No --speech here, so Speech Dispatcher is the engine these two apply to by default.
    const ProgramOptions dispatcher =
        ParseOptions({"--speech-voice", "xiaoyan", "--speech-module", "rhvoice"});
    EXPECT_EQ(dispatcher.speech, SpeechChoice::SpeechDispatcher);
    EXPECT_EQ(dispatcher.speechVoice, "xiaoyan");
    EXPECT_EQ(dispatcher.speechModule, "rhvoice");
    EXPECT_EQ(ParseOptions({"--speech", "espeak", "--speech-voice", "cmn"}).speechVoice, "cmn");
    // espeak takes a voice but no module, and with no speech or the stdio front end a voice has
    // nothing to apply to. The last list lacks its value.
    const std::vector<std::vector<std::string>> refused = {
        {"--speech", "espeak", "--speech-module", "rhvoice"},
        {"--speech", "none", "--speech-voice", "cmn"},
        {"--host", "stdio", "--speech-voice", "cmn"},
        {"--speech-voice"},
    };
    for (const auto& arguments : refused) {
        EXPECT_THROW(ParseOptions(arguments), std::invalid_argument) << arguments[1];
    }
}

TEST(ProgramOptionsTest, DefaultsFollowTheProtocol) {
    // With stdio the clock is manual, and coin and engine answers come through the pipe, unless
    // told otherwise.
    const ProgramOptions options = ParseOptions({"--host", "stdio"});
    EXPECT_FALSE(options.xiangqi);
    EXPECT_EQ(options.clock, Platform::Shared::ClockMode::Manual);
    EXPECT_EQ(options.width, 1280);
    EXPECT_EQ(options.height, 720);
    EXPECT_EQ(options.coins, CoinAnswers::Pipe);
    EXPECT_EQ(options.engine, EngineAnswers::Pipe);
    EXPECT_FALSE(options.seed.has_value());
    EXPECT_FALSE(options.touch);
    EXPECT_FALSE(options.nickname.has_value());
}

TEST(ProgramOptionsTest, BadCommandLinesAreRefused) {
    // The twenty-digit seed is beyond any 64-bit integer. Volumes go in steps of ten up to 100, so
    // 55 and 110 both fail, while the music volume of 50 is fine in itself but not with stdio.
    const std::vector<std::vector<std::string>> cases = {
        {"--host"},
        {"--host", "web"},
        // Options of the stdio pipe alone come with it, so that only their
        // values can be what is refused.
        {"--host", "stdio", "--clock", "fast"},
        {"--seed", "1.5"},
        {"--seed", "99999999999999999999"},
        {"--host", "stdio", "--screen", "0", "720"},
        {"--host", "stdio", "--screen", "1280"},
        {"--host", "stdio", "--screen", "a", "b"},
        {"--host", "stdio", "--screen", "8193", "720"},
        {"--host", "stdio", "--screen", "720", "65535"},
        {"--coins", "remote"},
        {"--host", "stdio", "--engine", "uci"},
        {"--volume"},
        {"--nickname"},
        {"--nickname", " \u3000"},
        {"--host", "terminal", "--speech-rate", "0"},
        {"--host", "terminal", "--speech-rate", "8"},
        {"--host", "terminal", "--volume-music", "110"},
        {"--host", "terminal", "--volume-effects", "55"},
        {"--host", "terminal", "--volume-speech", "-10"},
        {"--host", "terminal", "--volume-voices", "loud"},
        {"--host", "stdio", "--volume-music", "50"},
        {"stdio"},
    };
    for (const auto& arguments : cases) {
        EXPECT_THROW(ParseOptions(arguments), std::invalid_argument) << arguments[0];
    }
    // The largest side is itself allowed; 8193 above is one too many.
    const ProgramOptions largest = ParseOptions({"--host", "stdio", "--screen", "8192", "8192"});
    EXPECT_EQ(largest.width, 8192);
    EXPECT_EQ(largest.height, 8192);
}

TEST(ProgramOptionsTest, SecondsAreDecimal) {
    EXPECT_EQ(ParseSeconds("2"), 2.0);
    EXPECT_EQ(ParseSeconds("0.25"), 0.25);
    EXPECT_EQ(ParseSeconds(".5"), 0.5);
    // Only digits and one point count: signs, exponents, inf, nan, a decimal comma and a leading
    // space are refused, as is a point without digits.
    for (const char* text : {"", ".", "-1", "+1", "1e3", "inf", "nan", "1.2.3", "1,5", " 1"}) {
        EXPECT_EQ(ParseSeconds(text), std::nullopt) << text;
    }
}

}  // namespace
}  // namespace SorrelDesktop::Desktop
