/*
 * Checks ZipReader on archives written to a temporary directory. A file whose structure is
 * unusable must not open at all, while a bad entry in a sound archive must only read as missing
 * and leave its neighbours readable. Damage is made by patching bytes at offsets worked out from
 * the fixed record sizes: 30 for a local header, 46 for a directory record and 22 for the end
 * record, names excluded.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/shared/SoundFiles.h"
#include "platform/shared/ZipReader.h"
#include "support/HeadlessFixture.h"
#include "support/PlantedFiles.h"

namespace SorrelDesktop::Platform::Shared {
namespace {

using namespace Testing;

const Bytes Hello = {'h', 'e', 'l', 'l', 'o'};
const Bytes Beep = SilentWave(8000, 40);

class ZipReaderTest : public ::testing::Test {
  protected:
    // The counter gives each archive its own name, so a later one does not overwrite a file that
    // an earlier reader may still use.
    std::filesystem::path Write(const Bytes& bytes) {
        return WriteFile(directory.Path() / ("archive" + std::to_string(++files) + ".zip"), bytes);
    }

    TemporaryDirectory directory;
    int files = 0;
};

TEST_F(ZipReaderTest, ReadsStoredEntriesByName) {
    const auto reader = ZipReader::Open(
        Write(Zip({{"voices/male/103.wav", Beep}, {"hello.txt", Hello}}, "a comment")));
    ASSERT_TRUE(reader);
    // The names come back sorted, not in the order the entries were written.
    EXPECT_EQ(reader->Names(), (std::vector<std::string>{"hello.txt", "voices/male/103.wav"}));
    EXPECT_TRUE(reader->Contains("hello.txt"));
    EXPECT_EQ(reader->Read("hello.txt"), Hello);
    EXPECT_EQ(reader->Read("voices/male/103.wav"), Beep);
    EXPECT_FALSE(reader->Read("voices/male/104.wav"));
}

TEST_F(ZipReaderTest, FilesThatAreNoReadableZipDoNotOpen) {
    const Bytes good = Zip({{"hello.txt", Hello}});
    Bytes truncated = good;
    truncated.resize(truncated.size() - 4);
    Bytes directoryBeyondEnd = good;
    // Second byte of the directory offset, which sits 6 bytes before the end. It turns 44 into
    // 0x7f2c = 32556, far past the 121 bytes of the file.
    directoryBeyondEnd[directoryBeyondEnd.size() - 5] = 0x7f;
    Bytes zip64 = good;
    // These four bytes are the two entry counts; 0xffff in them marks a zip64 archive.
    zip64[zip64.size() - 14] = 0xff;
    zip64[zip64.size() - 13] = 0xff;
    zip64[zip64.size() - 12] = 0xff;
    zip64[zip64.size() - 11] = 0xff;
    Bytes badRecord = good;
    // Start of the only directory record, found by going back over the end record, the fixed part
    // of the record and the 9 letters of the name.
    badRecord[good.size() - 22 - 46 - 9] = 'X';
    const struct {
        const char* name;
        Bytes file;
    } cases[] = {
        {"empty", {}},
        {"text", Bytes(100, 'x')},
        {"end record cut off", truncated},
        {"directory past its end", directoryBeyondEnd},
        {"zip64 entry count", zip64},
        {"broken directory record", badRecord},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(ZipReader::Open(Write(c.file))) << c.name;
    }
    EXPECT_FALSE(ZipReader::Open(directory.Path() / "missing.zip"));
    EXPECT_FALSE(ZipReader::Open(directory.Path()));
    for (const PlantedFile& planted : PlantedFiles()) {
        const auto path = directory.Path() / ("planted" + std::to_string(++files));
        planted.plant(path);
        EXPECT_FALSE(ZipReader::Open(path)) << planted.what;
    }
}

TEST_F(ZipReaderTest, DamagedOrUnsupportedEntriesReadAsMissing) {
    Bytes flipped = Zip({{"hello.txt", Hello}, {"beep.wav", Beep}});
    // Second data byte of the first entry, after its 30-byte header and 9-byte name. "hello"
    // becomes "hEllo", which no longer matches the stored CRC.
    flipped[30 + 9 + 1] ^= 0x20;
    const auto reader = ZipReader::Open(Write(flipped));
    ASSERT_TRUE(reader);
    EXPECT_FALSE(reader->Read("hello.txt"));
    EXPECT_EQ(reader->Read("beep.wav"), Beep);

    // Method 8 is deflate and flag bit 0 means encrypted; the bytes themselves are plain in both
    // entries.
    const auto unsupported =
        ZipReader::Open(Write(Zip({{"deflated.txt", Hello, 8}, {"encrypted.txt", Hello, 0, 1}})));
    ASSERT_TRUE(unsupported);
    EXPECT_FALSE(unsupported->Read("deflated.txt"));
    EXPECT_FALSE(unsupported->Read("encrypted.txt"));
}

TEST_F(ZipReaderTest, AFileCutShortAfterOpeningReadsAsMissing) {
    const Bytes good = Zip({{"beep.wav", Beep}});
    const auto path = Write(good);
    const auto reader = ZipReader::Open(path);
    ASSERT_TRUE(reader);
    // Forty bytes hold the local header, the 8-byte name and just 2 bytes of data, although the
    // directory read at opening promised 124.
    WriteFile(path, Bytes(good.begin(), good.begin() + 40));
    EXPECT_FALSE(reader->Read("beep.wav"));
}

}  // namespace
}  // namespace SorrelDesktop::Platform::Shared
