/*
 * Checks WaveDecoder::Decode on WAV files assembled in memory. The accepted files pin down sample
 * scaling, interleaving and freedom of chunk order. The rejected ones are mostly a valid file with
 * a single property spoiled, so that each refusal has one cause.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/shared/SoundFiles.h"
#include "platform/shared/WaveDecoder.h"

namespace SorrelDesktop::Platform::Shared {
namespace {

using namespace Testing;

// Samples are divided by 32768, so the lowest value gives exactly -1 while the highest stays just
// below 1.
TEST(WaveDecoderTest, SixteenBitSamplesAreScaledAndInterleaved) {
    const auto sound = WaveDecoder::Decode(
        Riff({Fmt(1, 2, 22050, 16), Chunk("data", Pcm16({-32768, 16384, 0, 32767}))}));
    ASSERT_TRUE(sound);
    EXPECT_EQ(sound->Channels, 2);
    EXPECT_EQ(sound->Rate, 22050);
    EXPECT_EQ(sound->Samples, (std::vector<float>{-1.0f, 0.5f, 0.0f, 32767.0f / 32768.0f}));
}

// Eight-bit samples centre on 128: 0 gives -1, 128 gives 0 and 255 gives 127/128 = 0.9921875.
TEST(WaveDecoderTest, EightBitSamplesAreUnsigned) {
    const auto sound =
        WaveDecoder::Decode(Riff({Fmt(1, 1, 8000, 8), Chunk("data", {0, 128, 255})}));
    ASSERT_TRUE(sound);
    EXPECT_EQ(sound->Samples, (std::vector<float>{-1.0f, 0.0f, 0.9921875f}));
}

// The 3-byte LIST body is followed by a pad byte that its size leaves out. The data chunk also
// comes before the format, so it cannot be interpreted until the whole file has been walked.
TEST(WaveDecoderTest, OtherChunksAreSkippedWithTheirPadByte) {
    const auto sound = WaveDecoder::Decode(
        Riff({Chunk("LIST", {1, 2, 3}), Chunk("data", Pcm16({100, 200})), Fmt(1, 1, 8000, 16)}));
    ASSERT_TRUE(sound);
    EXPECT_EQ(sound->Samples.size(), 2u);
}

TEST(WaveDecoderTest, AnythingElseIsRejected) {
    const Bytes pcm = Chunk("data", Pcm16({1, 2, 3, 4}));
    Bytes truncated = Riff({Fmt(1, 1, 8000, 16), pcm});
    // The data chunk still announces 8 bytes, but only 6 remain.
    truncated.resize(truncated.size() - 2);
    Bytes notWave = Riff({Fmt(1, 1, 8000, 16), pcm});
    notWave[8] = 'X';
    Bytes badAlign = Riff({Fmt(1, 2, 8000, 16), pcm});
    // Offset 32 is the block align: 12 bytes of RIFF header, 8 of chunk header and 12 into the
    // format body. Its right value here is 4.
    badAlign[12 + 8 + 12] = 3;
    const struct {
        const char* name;
        Bytes file;
    } cases[] = {
        {"empty", {}},
        {"not RIFF", Bytes(44, 'x')},
        {"not WAVE", notWave},
        {"data cut short", truncated},
        {"floating point", Riff({Fmt(3, 1, 8000, 32), pcm})},
        {"24 bits", Riff({Fmt(1, 1, 8000, 24), Chunk("data", Bytes(6, 0))})},
        {"no channels", Riff({Fmt(1, 0, 8000, 16), pcm})},
        {"no rate", Riff({Fmt(1, 1, 0, 16), pcm})},
        {"block align wrong", badAlign},
        {"no data", Riff({Fmt(1, 1, 8000, 16)})},
        {"no format", Riff({pcm})},
        {"two data chunks", Riff({Fmt(1, 1, 8000, 16), pcm, pcm})},
        {"partial frame", Riff({Fmt(1, 2, 8000, 16), Chunk("data", Bytes(6, 0))})},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(WaveDecoder::Decode(c.file)) << c.name;
    }
}

}  // namespace
}  // namespace SorrelDesktop::Platform::Shared
