/*
 * Builds small WAV files in memory, writes them to a temporary directory and reads them back
 * through XiangqiWave::Read, so each check goes through the real file path. Malformed bytes must
 * give an exact XiangqiWaveError message, accepted bytes must give exact channels, rate and float
 * samples, and file system failures must surface as FileError. The fixture turns a rejection into
 * a string, which lets one table cover the refusals.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "WaveBytes.h"
#include "base/Files.h"
#include "support/HeadlessFixture.h"
#include "support/PlantedFiles.h"
#include "xiangqi/table/XiangqiWave.h"

namespace SorrelDesktop::Testing {
namespace {

class XiangqiWaveTest : public ::testing::Test {
  protected:
    XiangqiWave ReadBytes(const std::string& bytes) {
        const auto path = directory.Path() / "cue.wav";
        WriteFile(path, bytes);
        return XiangqiWave::Read(path.string());
    }

    // The message the reader rejects the bytes with, or "accepted".
    std::string Rejection(const std::string& bytes) {
        // Only XiangqiWaveError becomes a string; a FileError or anything else escapes and fails
        // the test instead of passing as a rejection.
        try {
            ReadBytes(bytes);
        } catch (const XiangqiWaveError& error) {
            return error.what();
        }
        return "accepted";
    }

    TemporaryDirectory directory;
};

// The third field overrides the size written in the chunk header; nullopt leaves it matching the
// body.
const Chunk kOneSample{"data", Pcm16({0}), std::nullopt};

struct RejectionCase {
    const char* name;
    std::string bytes;
    const char* message;
};

TEST_F(XiangqiWaveTest, RejectsEveryFileOutsideTheAcceptedForm) {
    const std::string minimal = Riff({Fmt(1, 8000, 16), {"data", "", std::nullopt}});
    // 12 bytes of RIFF header, 24 of fmt chunk and 8 of data header make 44. The boundary cases
    // depend on this, so a mismatch stops the test.
    ASSERT_EQ(minimal.size(), 44u);
    std::string riffx = Riff({Fmt(1, 8000, 16), kOneSample});
    // Changing one letter of the tag keeps the length and sizes right, so nothing else can cause
    // the rejection.
    riffx[3] = 'X';
    // Each case should break one rule and still pass the earlier checks. The 14-byte fmt file is
    // 12 + 22 + 10 = 44 bytes, just long enough to reach the format check, and the 20-byte junk
    // chunk likewise keeps the file without fmt above the minimum. The oversized file is 3999958 +
    // 44 = 4000002 bytes. Stereo 16-bit frames take 4 bytes, so 6 bytes of data leave half a
    // frame.
    const std::vector<RejectionCase> cases{
        {"44 bytes, empty data", minimal, "象棋音效内容无效"},
        {"43 bytes", minimal.substr(0, 43), "象棋音效格式无效"},
        {"over 4000000 bytes",
         Riff({Fmt(1, 8000, 16), {"data", std::string(3999958, '\0'), std::nullopt}}),
         "象棋音效格式无效"},
        {"not RIFF", riffx, "象棋音效格式无效"},
        {"RIFF size one too large", Riff({Fmt(1, 8000, 16), kOneSample}, 1), "象棋音效长度无效"},
        {"RIFF size one too small", Riff({Fmt(1, 8000, 16), kOneSample}, -1), "象棋音效长度无效"},
        {"not WAVE", Riff({Fmt(1, 8000, 16), kOneSample}, 0, "WAVX"), "象棋音效长度无效"},
        {"data runs past the end", Riff({Fmt(1, 8000, 16), {"data", Pcm16({1, 2}), 6u}}),
         "象棋音效不完整"},
        {"other chunk runs past the end",
         Riff({Fmt(1, 8000, 16), kOneSample, {"LIST", "abcd", 5u}}), "象棋音效不完整"},
        {"fmt of 14 bytes",
         Riff({{"fmt ", FmtBody(1, 1, 8000, 2, 16).substr(0, 14), std::nullopt}, kOneSample}),
         "象棋音效不是PCM"},
        {"floating point", Riff({{"fmt ", FmtBody(3, 1, 8000, 4, 32), std::nullopt}, kOneSample}),
         "象棋音效不是PCM"},
        {"24 bits", Riff({Fmt(1, 8000, 24), kOneSample}), "象棋音效参数无效"},
        {"three channels", Riff({Fmt(3, 8000, 16), kOneSample}), "象棋音效参数无效"},
        {"no channel", Riff({Fmt(0, 8000, 16), kOneSample}), "象棋音效参数无效"},
        {"rate 7999", Riff({Fmt(1, 7999, 16), kOneSample}), "象棋音效参数无效"},
        {"rate 48001", Riff({Fmt(1, 48001, 16), kOneSample}), "象棋音效参数无效"},
        {"block align off", Riff({{"fmt ", FmtBody(1, 2, 8000, 2, 16), std::nullopt}, kOneSample}),
         "象棋音效参数无效"},
        {"two data chunks", Riff({Fmt(1, 8000, 16), kOneSample, kOneSample}), "象棋音效重复内容"},
        {"stereo 16-bit data of 6 bytes",
         Riff({Fmt(2, 8000, 16), {"data", Pcm16({1, 2, 3}), std::nullopt}}), "象棋音效内容无效"},
        {"no fmt", Riff({{"junk", std::string(20, 'j'), std::nullopt}, kOneSample}),
         "象棋音效内容无效"},
        {"no data", Riff({Fmt(1, 8000, 16), {"junk", "12345678", std::nullopt}}),
         "象棋音效内容无效"},
    };
    for (const RejectionCase& c : cases) {
        EXPECT_EQ(Rejection(c.bytes), c.message) << c.name;
    }
}

// A byte b becomes (b - 128) / 128, so 255 gives 127 / 128 = 0.9921875. The three-byte data also
// has an odd length.
TEST_F(XiangqiWaveTest, EightBitSamplesAreUnsignedAroundTheMiddle) {
    const XiangqiWave wave =
        ReadBytes(Riff({Fmt(1, 8000, 8), {"data", std::string{'\x00', '\x80', '\xff'}, {}}}));
    EXPECT_EQ(wave.Channels, 1);
    EXPECT_EQ(wave.Rate, 8000);
    EXPECT_EQ(wave.Samples, (std::vector<float>{-1.0f, 0.0f, 0.9921875f}));
}

TEST_F(XiangqiWaveTest, SixteenBitStereoKeepsItsInterleavedOrder) {
    const XiangqiWave wave =
        ReadBytes(Riff({Fmt(2, 48000, 16), {"data", Pcm16({-32768, 32767, 0, 1}), {}}}));
    EXPECT_EQ(wave.Channels, 2);
    EXPECT_EQ(wave.Rate, 48000);
    // Dividing by 32768, a power of two, is exact in float for 16-bit values, so plain equality
    // works without a tolerance.
    EXPECT_EQ(wave.Samples, (std::vector<float>{-1.0f, 0.999969482421875f, 0.0f, 1.0f / 32768}));
}

// The data sits between the two fmt chunks, so samples can be decoded only after the last format
// is known. Its 4 bytes are two stereo 16-bit samples, but would be four under the first format.
TEST_F(XiangqiWaveTest, SkipsOtherChunksWithTheirPadByteAndTakesTheLastFormat) {
    // The odd LIST chunk's pad byte must not be read as the next chunk's id;
    // the second fmt (stereo 16-bit) replaces the first (mono 8-bit).
    const XiangqiWave wave = ReadBytes(Riff({Fmt(1, 8000, 8),
                                             {"LIST", "odd", std::nullopt},
                                             {"data", Pcm16({100, -100}), std::nullopt},
                                             {"fmt ", FmtBody(1, 2, 22050, 4, 16, 2), {}}}));
    EXPECT_EQ(wave.Channels, 2);
    EXPECT_EQ(wave.Rate, 22050);
    EXPECT_EQ(wave.Samples, (std::vector<float>{100.0f / 32768, -100.0f / 32768}));
}

TEST_F(XiangqiWaveTest, TheLargestAcceptedFileIsRead) {
    const std::string bytes =
        Riff({Fmt(1, 8000, 16), {"data", std::string(3999956, '\0'), std::nullopt}});
    ASSERT_EQ(bytes.size(), 4000000u);
    // 3999956 data bytes at 2 bytes per sample give 1999978 samples.
    EXPECT_EQ(ReadBytes(bytes).Samples.size(), 1999978u);
}

TEST_F(XiangqiWaveTest, FileSystemErrorsPassThrough) {
    EXPECT_THROW(XiangqiWave::Read((directory.Path() / "missing.wav").string()), FileError);
    EXPECT_THROW(XiangqiWave::Read(directory.Path().string()), FileError);
    int planting = 0;
    for (const PlantedFile& planted : PlantedFiles()) {
        // The counter gives each planted entry its own path, so none lands on an earlier one.
        const auto path = directory.Path() / ("planted" + std::to_string(++planting) + ".wav");
        planted.plant(path);
        EXPECT_THROW(XiangqiWave::Read(path.string()), FileError) << planted.what;
    }
}

}  // namespace
}  // namespace SorrelDesktop::Testing
